#pragma once

#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>

#include <cstdint>
#include <vector>

namespace orvan {

// Scanline storage for sub-pixel glyphs: every sub-pixel's coverage is spread over its
// two neighbours on each side (primary, secondary, tertiary weights, normalised to a
// sum of 1) before it is stored, which keeps colour fringes low on an LCD.
class LcdGlyphStorage {
public:
    LcdGlyphStorage(double primary, double secondary, double tertiary);

    void prepare() { storage_.prepare(); }

    template <class Scanline>
    void render(const Scanline& scanline)
    {
        const int first = scanline.begin()->x;
        int end = first;
        auto span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n; --n, ++span)
            end = span->x + span->len;
        const int length = end - first;
        covers_.assign(size_t(length), 0);
        span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n; --n, ++span)
            for (int i = 0; i < span->len; ++i)
                covers_[size_t(span->x - first + i)] = span->covers[i];
        spreadAndStore(first, scanline.y());
    }

    int minX() const { return storage_.min_x(); }
    int minY() const { return storage_.min_y(); }
    int maxX() const { return storage_.max_x(); }
    int maxY() const { return storage_.max_y(); }
    unsigned byteSize() { return storage_.byte_size(); }
    void serialize(agg::int8u* data) { storage_.serialize(data); }

private:
    void spreadAndStore(int first, int y);

    uint8_t primary_[256];
    uint8_t secondary_[256];
    uint8_t tertiary_[256];
    std::vector<uint8_t> covers_;
    std::vector<uint8_t> spread_;
    agg::scanline_u8 line_;
    agg::scanline_storage_aa8 storage_;
};

} // namespace orvan
