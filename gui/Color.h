#pragma once

#include <cstdint>

namespace orvan {

// A colour as the kit stores it: four bytes R, G, B, A (straight alpha).
struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Color&) const = default;
};

} // namespace orvan
