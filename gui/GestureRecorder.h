#pragma once

#include <cstdint>

namespace orvan {

// Turns the pointer's path while the right button is held into a short word of
// direction letters (U, D, L, R), each change of direction one letter.
class GestureRecorder {
public:
    static constexpr int kThreshold = 8;
    static constexpr int kMaxLetters = 7;

    GestureRecorder() { reset(); }

    void reset();
    void track(int32_t x, int32_t y);

    const char* letters() const { return letters_; }
    int length() const { return length_; }

private:
    int threshold_ = kThreshold;
    int32_t lastX_ = -1;
    int32_t lastY_ = -1;
    char letters_[kMaxLetters + 1] = {};
    int length_ = 0;
};

} // namespace orvan
