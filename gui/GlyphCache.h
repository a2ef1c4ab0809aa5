#pragma once

#include <agg_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvan {

class FontEngine;

struct CachedGlyph {
    unsigned index = 0;
    std::vector<agg::int8u> data; // serialised scanlines
    agg::rect_i bounds{0, 0, 0, 0};
    double advanceX = 0.0;
    double advanceY = 0.0;
};

// Keeps every glyph prepared by the engine, per font variant (the engine's signature),
// for up to maxFonts variants; the oldest variant is dropped for a new one. Glyphs are
// keyed by the full code point.
class GlyphCache {
public:
    GlyphCache(FontEngine& engine, size_t maxFonts);

    // The glyph of the code point in the engine's current variant, prepared on a miss;
    // null when the face has none.
    const CachedGlyph* glyph(uint32_t code);
    size_t fontCount() const { return fonts_.size(); }

private:
    struct Font {
        std::string signature;
        std::unordered_map<uint32_t, CachedGlyph> glyphs;
    };

    void synchronise();

    FontEngine& engine_;
    size_t maxFonts_;
    std::vector<std::unique_ptr<Font>> fonts_; // oldest first
    Font* current_ = nullptr;
    int changeStamp_ = -1;
};

} // namespace orvan
