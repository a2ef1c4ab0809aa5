/*
 * Guards the look of the controls by drawing the sheets again and comparing them, pixel by pixel,
 * with the pictures stored beside the tests.
 */
#include "gui/PngReader.h"
#include "tools/gui-control-goldens/ControlGoldens.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orvan {
namespace {

// Every control sheet drawn now equals the picture orvan-control-goldens wrote.
TEST(ControlGoldens, EverySheetMatchesItsPicture)
{
    goldens::Sprites sprites;
    ASSERT_TRUE(sprites.load());
    for (const goldens::Sheet& sheet : goldens::sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::string path = std::string(ORVAN_SOURCE_DIR) + "/tests/guicontrols/data/" + sheet.name + ".png";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        PngImage golden;
        ASSERT_TRUE(readPng(file.data(), file.size(), golden));
        const std::vector<uint8_t> drawn = goldens::render(sheet, sprites);
        ASSERT_EQ(golden.width, sheet.cellWidth * sheet.states);
        ASSERT_EQ(golden.height, sheet.cellHeight);
        // The loop below reads the picture at offsets taken from the drawing, so differing sizes
        // must stop the test here.
        ASSERT_EQ(drawn.size(), size_t(golden.width) * size_t(golden.height) * 4);
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); i += 4) {
            const uint8_t* g = golden.pixels.get() + i; // B, G, R, A
            // The drawing is R, G, B, A, so the first and third bytes are compared crosswise.
            // Pixels are counted to give one failure per sheet.
            if (drawn[i] != g[2] || drawn[i + 1] != g[1] || drawn[i + 2] != g[0] || drawn[i + 3] != g[3])
                ++differing;
        }
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
} // namespace orvan
