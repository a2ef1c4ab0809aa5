/*
 * Scales coverage through one table per weight, widens each scanline by two sub-pixels on either
 * side and stores the nonzero runs as spans.
 */
#include "gui/LcdGlyphStorage.h"

#include <cmath>

namespace orvan {

LcdGlyphStorage::LcdGlyphStorage(double primary, double secondary, double tertiary)
{
    // The outer weights count twice because each is applied on both sides. Weights 4, 1, 1 give a
    // norm of 8, so coverage 80 becomes 40 in the middle and four shares of 10.
    const double norm = primary + 2.0 * (secondary + tertiary);
    for (int c = 0; c < 256; ++c) {
        primary_[c] = uint8_t(std::floor(primary / norm * c));
        secondary_[c] = uint8_t(std::floor(secondary / norm * c));
        tertiary_[c] = uint8_t(std::floor(tertiary / norm * c));
    }
}

void LcdGlyphStorage::spreadAndStore(int first, int y)
{
    // spread_[i] is sub-pixel first - 2 + i; the weights sum to at most 254, so no byte
    // overflows.
    const size_t length = covers_.size();
    spread_.assign(length + 4, 0);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = covers_[i];
        if (!c)
            continue;
        spread_[i] += tertiary_[c];
        spread_[i + 1] += secondary_[c];
        spread_[i + 2] += primary_[c];
        spread_[i + 3] += secondary_[c];
        spread_[i + 4] += tertiary_[c];
    }
    const int origin = first - 2;
    line_.reset(origin, origin + int(spread_.size()));
    bool any = false;
    // Zeros split the line into spans: with origin 10, the values 0 5 9 0 3 give one span at 11 of
    // length 2 and one at 14 of length 1.
    for (size_t i = 0; i < spread_.size();) {
        if (!spread_[i]) {
            ++i;
            continue;
        }
        size_t run = i;
        while (run < spread_.size() && spread_[run])
            ++run;
        line_.add_cells(origin + int(i), unsigned(run - i), &spread_[i]);
        any = true;
        i = run;
    }
    if (!any)
        return;
    line_.finalize(y);
    storage_.render(line_);
}

} // namespace orvan
