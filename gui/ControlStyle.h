#pragma once

#include "gui/Color.h"

#include <cstddef>
#include <cstdint>

namespace orvan {

// A skin colour attribute: the normal colour and the one shown while the mouse is over.
struct ColorPair {
    Color normal;
    Color highlight;
    Color pick(bool hovered) const { return hovered ? highlight : normal; }
};

constexpr ColorPair kWhitePair{{255, 255, 255, 255}, {255, 255, 255, 255}};
constexpr ColorPair kBlackPair{{0, 0, 0, 255}, {0, 0, 0, 255}};

// The draw context's packed font colour: R in the low byte, A in the high one.
constexpr uint32_t packColor(Color c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// A skin font selection as DrawContext::setFont takes it.
struct FontStyle {
    int32_t index = 0;
    float size = 12.0f;
    float weight = 0.0f;
    float interval = 0.0f;
    float width = 1.0f;
};

// Copies at most capacity - 1 bytes of text (or of text's first length bytes) into
// out, never ending inside a UTF-8 sequence, and terminates it. Returns the bytes kept.
size_t copyTextCut(char* out, size_t capacity, const char* text, size_t length = SIZE_MAX);

} // namespace orvan
