/*
 * Holds the expected samples of small 4 x 3 test images in several pixel formats, with helpers
 * that locate a test data file and read it whole.
 */
#pragma once

// The pattern behind tests/gui/data/*.png (tools/gui-fixtures/make_png_fixtures.sh).

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvan::test {

struct Rgba {
    int r, g, b, a;
};

inline constexpr int kFixtureWidth = 4;
inline constexpr int kFixtureHeight = 3;

inline constexpr std::array<Rgba, 12> kFixtureRgba = {{
    {200, 100, 50, 128}, {255, 255, 255, 255}, {0, 0, 0, 0}, {10, 20, 30, 255},
    {255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 64}, {128, 128, 128, 255},
    {1, 2, 3, 1}, {250, 128, 7, 254}, {60, 70, 80, 255}, {255, 255, 0, 0},
}};
inline constexpr std::array<int, 12> kFixtureGrey = {0, 85, 170, 255, 17, 34, 51, 68, 200, 201, 202, 203};
inline constexpr std::array<int, 12> kFixtureGreyAlpha = {255, 128, 0, 64, 1, 254, 255, 255, 100, 0, 200, 255};
// Values stay within 0 to 3, the range of a two-bit sample.
inline constexpr std::array<int, 12> kFixtureGrey2 = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};

inline std::string dataPath(const std::string& name)
{
    // ORVAN_SOURCE_DIR must be defined by the build as a string, the root of the source tree.
    return std::string(ORVAN_SOURCE_DIR) + "/tests/gui/data/" + name;
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error, so callers have to check
    // for that.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace orvan::test
