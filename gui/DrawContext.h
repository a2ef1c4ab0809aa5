#pragma once

#include "gui/Canvas.h"
#include "gui/Color.h"
#include "gui/PixelView.h"
#include "gui/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvan {

class Bitmap;
class BlitTarget;

// The drawing object every view draws with. It owns a buffer twice the frame's height:
// the front half is what the window shows, the back half is where the canvas draws.
// Drawing collects a dirty area; a flush copies it to the front half and blits it.
class DrawContext {
public:
    static constexpr int kFontSlots = 16;
    static constexpr int kMaxFontName = 31;
    static constexpr int kMaxPolygonPoints = 4096;
    static constexpr int kCornerTopLeft = 1, kCornerTopRight = 2, kCornerBottomRight = 4, kCornerBottomLeft = 8;
    static constexpr int kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2;

    // frameSize gives the buffer size; target (may be null) receives the blits.
    DrawContext(const Rect& frameSize, BlitTarget* target);
    virtual ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    bool hasCanvas() const { return canvas_ != nullptr; }
    Canvas* canvas() { return canvas_.get(); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint8_t* getPixels() { return buffer_.get(); }
    PixelView frontView() const;
    PixelView backView() const;

    // The frame's zoom (window pixels per frame pixel) and smoothing flag drive the blit.
    void setZoom(float zoom) { zoom_ = zoom; }
    void setSmoothing(bool smooth) { smoothing_ = smooth; }

    void setBlendMode(int op);
    void setLineWidth(float width);
    void setClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void setClip(const Rect& rect) { setClipRect(rect.left, rect.top, rect.right, rect.bottom); }
    void clipToFrame();
    const Rect& clipRect() const { return clip_; }

    void setDrawColor(Color color) { drawColor_ = color; }
    Color drawColor() const { return drawColor_; }
    // Bytes R, G, B, A from the low byte up.
    void setFontColor(uint32_t packed);
    Color fontColor() const { return fontColor_; }

    // The font bytes stay owned by the caller. False for a slot outside 0..15.
    bool registerFont(int slot, const char* name, const uint8_t* data, size_t size);
    // A slot outside 0..15 (a skin without its default font) selects slot 0.
    void setFont(int slot, float size, float weight, float interval, float width);
    int textWidth(const char* text);
    int fontHeight() const;
    void drawText(const char* text, const Rect& rect, int alignment, bool roundOff);

    void drawBitmap(const Bitmap* bitmap, const RectF& destination, const Rect& source, float alpha, float contrast);
    void drawBitmapAt(const Bitmap* bitmap, const Rect& destination, float alpha, float contrast, Point offset);

    void drawLine(float x1, float y1, float x2, float y2);
    void frameRect(float x1, float y1, float x2, float y2, float radius, int corners);
    void fillRect(float x1, float y1, float x2, float y2, float radius, int corners);
    void fillRectI(const Rect& rect, float radius, int corners);
    void fillRectR(const RectF& rect, float radius, int corners);
    // points: count pairs x, y, moved by (x, y).
    void framePolygon(const float* points, int count, float x, float y);
    void fillPolygon(const float* points, int count, float x, float y);
    void fillRingSector(float cx, float cy, float outerRx, float outerRy, float innerRx, float innerRy,
        float start, float sweep);

    void addDirtyRect(const Rect& rect);
    void addDirtyRectF(const RectF& rect);
    const Rect& dirtyArea() const { return dirty_; }
    void flush(bool blit);
    void blit(const Rect& rect);

    // The window rectangle a frame rectangle is stretched to at the current zoom, with
    // the frame rectangle widened to whole steps of the zoom's ratio.
    struct StretchGeometry {
        Rect source;
        Rect window;
    };
    StretchGeometry stretchGeometry(const Rect& rect) const;

private:
    struct FontSlot {
        char name[kMaxFontName + 1] = {};
        const uint8_t* data = nullptr;
        size_t size = 0;
    };

    void selectFont();
    void shape(float x1, float y1, float x2, float y2, float radius, int corners, bool filled);
    void polygon(const float* points, int count, float x, float y, bool filled);

    BlitTarget* target_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    std::unique_ptr<Canvas> canvas_;
    float zoom_ = 1.0f;
    bool smoothing_ = false;

    FontSlot fonts_[kFontSlots];
    int fontSlot_ = 0;
    float fontSize_ = 10.0f;
    float fontWeight_ = 0.0f;
    float fontInterval_ = 0.0f;
    float fontWidth_ = 1.0f;
    Color fontColor_{0, 0, 0, 255};
    Color drawColor_{255, 255, 255, 255};
    Rect clip_;
    Rect dirty_{10000, 10000, -10000, -10000};
    bool drawn_ = false;
    bool flushed_ = false;
    std::vector<float> points_;
};

} // namespace orvan
