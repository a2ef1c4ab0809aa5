#pragma once

#include "gui/GlyphOutlinePipeline.h"
#include "gui/LcdGlyphStorage.h"

#include <agg_basics.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

// Turns characters of a TrueType face at a pixel size into sub-pixel (LCD) glyph
// scanlines, with faux bold, extra letter spacing and a horizontal stretch. Faces are
// loaded from memory (the caller keeps the bytes alive while the face is loaded).
class FontEngine {
public:
    static constexpr int kRenderingLcd = 2;
    static constexpr int kHintingNone = 0;
    static constexpr int kHintingNative = 1;
    static constexpr int kHintingAuto = 2;
    static constexpr double kOversampling = 5.0;
    static constexpr double kSubpixelScale = kOversampling * 3.0; // face width / height

    explicit FontEngine(int maxFaces);
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // Makes the named face current, opening it from data (or from the file of that name
    // when data is null) unless a face of that name is loaded already.
    bool loadFont(const char* name, int faceIndex, int renderingType, const uint8_t* data, size_t size);

    void setHeight(double pixels);
    void setWidth(double pixels);
    void setHinting(int mode);
    void setFlipY(bool flip);
    void setWeight(double pixels);
    void setInterval(double pixels);
    void setWidthScale(double scale);

    double height() const { return height26_ / 64.0; }
    double width() const { return width26_ / 64.0; }
    bool flipY() const { return flip_; }
    int lastError() const { return lastError_; }
    int faceCount() const { return int(faces_.size()); }
    FT_Face currentFace() const { return current_; }
    double ascender() const;

    // Glyph-cache interface: the variant's signature with a stamp that counts changes,
    // and the glyph prepared last.
    const std::string& signature() const { return signature_; }
    int changeStamp() const { return changeStamp_; }
    bool prepareGlyph(uint32_t code);
    unsigned glyphIndex() const { return glyphIndex_; }
    unsigned dataSize() const { return dataSize_; }
    const agg::rect_i& bounds() const { return bounds_; }
    double advanceX() const { return advanceX_; }
    double advanceY() const { return advanceY_; }
    void writeGlyph(agg::int8u* destination);
    bool addKerning(unsigned first, unsigned second, double* x, double* y) const;

private:
    struct LoadedFace {
        FT_Face face;
        std::string name;
    };

    void updateCharSize();
    void updateSignature();
    void decomposeOutline(const FT_Outline& outline);

    FT_Library library_ = nullptr;
    bool initialised_ = false;
    size_t maxFaces_;
    std::vector<LoadedFace> faces_; // oldest first
    FT_Face current_ = nullptr;
    std::string currentName_;
    int faceIndex_ = 0;
    int lastError_ = 0;
    unsigned height26_ = 0;
    unsigned width26_ = 0;
    FT_Face sizedFace_ = nullptr; // the face and 26.6 size last given to FreeType
    unsigned sizedHeight26_ = 0;
    unsigned sizedWidth26_ = 0;
    int hinting_ = kHintingAuto;
    bool flip_ = false;
    int rendering_ = kRenderingLcd;
    agg::trans_affine matrix_;
    double weight_ = 0.0;
    double interval_ = 0.0;
    double widthScale_ = 1.0;
    std::string signature_;
    int changeStamp_ = 0;

    unsigned glyphIndex_ = 0;
    unsigned dataSize_ = 0;
    agg::rect_i bounds_{0, 0, 0, 0};
    double advanceX_ = 0.0;
    double advanceY_ = 0.0;

    agg::path_storage path_;
    GlyphOutlinePipeline pipeline_;
    LcdGlyphStorage storage_;
    agg::rasterizer_scanline_aa<> rasterizer_;
    agg::scanline_u8 scanline_;
};

} // namespace orvan
