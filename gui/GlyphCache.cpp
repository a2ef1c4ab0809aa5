/*
 * Serves glyphs from one map per font signature and fills it from the engine on a miss. Each
 * lookup first brings current_ in line with the engine's present variant.
 */
#include "gui/GlyphCache.h"

#include "gui/FontEngine.h"

namespace orvan {

GlyphCache::GlyphCache(FontEngine& engine, size_t maxFonts)
    : engine_(engine), maxFonts_(maxFonts > 0 ? maxFonts : 1)
{
}

void GlyphCache::synchronise()
{
    if (engine_.changeStamp() == changeStamp_ && current_)
        return;
    changeStamp_ = engine_.changeStamp();
    const std::string& signature = engine_.signature();
    for (const auto& font : fonts_) {
        if (font->signature == signature) {
            current_ = font.get();
            return;
        }
    }
    // The front is the variant created first, not the one least used. Erasing it frees its glyphs,
    // so pointers returned for that variant end here.
    if (fonts_.size() >= maxFonts_)
        fonts_.erase(fonts_.begin());
    fonts_.push_back(std::make_unique<Font>());
    fonts_.back()->signature = signature;
    current_ = fonts_.back().get();
}

const CachedGlyph* GlyphCache::glyph(uint32_t code)
{
    if (!engine_.currentFace())
        return nullptr;
    synchronise();
    const auto found = current_->glyphs.find(code);
    if (found != current_->glyphs.end())
        return &found->second;
    if (!engine_.prepareGlyph(code))
        return nullptr;
    // Elements of an unordered_map stay in place when it grows, so pointers returned earlier
    // survive this insertion.
    CachedGlyph& glyph = current_->glyphs[code];
    glyph.index = engine_.glyphIndex();
    glyph.data.resize(engine_.dataSize());
    engine_.writeGlyph(glyph.data.data());
    glyph.bounds = engine_.bounds();
    glyph.advanceX = engine_.advanceX();
    glyph.advanceY = engine_.advanceY();
    return &glyph;
}

} // namespace orvan
