#pragma once

#include <cstdint>

namespace orvan {

// The modulation destination drop lists show the destinations grouped by module; this maps an
// item's position in the skin's list to the destination number the matrix slot stores. Positions
// 0 to 126 hold each destination 0 (none) to 126 once; the last entry is 0.
inline constexpr int kModDestinationPositions = 128;
inline constexpr uint8_t kModDestinationOrder[kModDestinationPositions] = {
    0,   1,   2,   3,   102, 123, 124, 125, 126, 6,   31,  7,   8,   9,   10,  11,  12,  29,  30,  32,  33,  80,
    81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  115, 116, 117, 118, 119, 120, 121, 122, 13,  92,  14,
    15,  16,  93,  4,   5,   17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  66,  60,  62,  40,  64,
    34,  35,  39,  36,  37,  38,  41,  42,  43,  44,  45,  94,  95,  96,  97,  103, 104, 105, 106, 107, 113, 46,
    47,  67,  61,  63,  48,  65,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  98,  99,  100, 101, 108,
    109, 110, 111, 112, 114, 68,  70,  69,  71,  73,  72,  74,  76,  75,  77,  79,  78,  0,
};

} // namespace orvan
