/*
 * Measures each pointer position against the last one kept and, once either axis has moved
 * threshold_ units, adds a letter for the larger movement.
 */
#include "gui/GestureRecorder.h"

#include <cstdlib>

namespace orvan {

void GestureRecorder::reset()
{
    threshold_ = kThreshold;
    lastX_ = -1;
    lastY_ = -1;
    length_ = 0;
    letters_[0] = '\0';
}

void GestureRecorder::track(int32_t x, int32_t y)
{
    if (lastX_ == -1 && lastY_ == -1) {
        lastX_ = x;
        lastY_ = y;
        return;
    }
    const int64_t dx = std::llabs(int64_t(x) - lastX_);
    const int64_t dy = std::llabs(int64_t(y) - lastY_);
    if (dx < threshold_ && dy < threshold_)
        return;
    char letter;
    if (dy != 0 && dx < dy) // dx / dy < 1; no vertical movement counts as horizontal
        letter = y < lastY_ ? 'U' : 'D';
    else
        letter = x < lastX_ ? 'L' : 'R';
    if (length_ < kMaxLetters && (length_ == 0 || letters_[length_ - 1] != letter)) {
        letters_[length_++] = letter;
        letters_[length_] = '\0';
    }
    // The reference moves even when the letter repeats or the word is full; shorter steps return
    // earlier and leave it, so slow movement adds up.
    lastX_ = x;
    lastY_ = y;
}

} // namespace orvan
