#include "gui/PngReader.h"
#include "tools/testskin/TestSkin.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The test host opens and closes the editor of a plug-in built on the kit 100 times in a real
// X server, opens it once more and saves what its window shows (under ASan a leak fails it).
TEST(EditCommand, TheHostShowsTheSkinnedEditor)
{
    test::XvfbServer server;
    const fs::path root = fs::temp_directory_path() / ("orvan-edit-" + std::to_string(::getpid()));
    ASSERT_TRUE(testskin::write((root / "skin").string()));
    const std::string shot = (root / "shot.png").string();
    const std::string command = "ORVAN_TEST_SKIN='" + (root / "skin").string() + "' '" ORVAN_BINARY_DIR
                                "/tools/testhost/orvan-host' edit '" ORVAN_SKIN_TEST_PLUGIN "' --screenshot '" +
                                shot + "' --cycles 100 > '" + (root / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(shot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string png = bytes.str();
    PngImage image;
    ASSERT_TRUE(readPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image));
    ASSERT_EQ(image.width, 400); // the skin's first layout
    ASSERT_EQ(image.height, 300);
    // left of every group and layer the background picture shows as it is: B = x*255/200,
    // G = y*255/100, R = 128
    const uint8_t* p = &image.pixels[(size_t(50) * 400 + 2) * 4];
    EXPECT_NEAR(p[0], 2, 2);
    EXPECT_NEAR(p[1], 127, 2);
    EXPECT_NEAR(p[2], 128, 2);
    // below the background the frame is empty
    const uint8_t* below = &image.pixels[(size_t(290) * 400 + 2) * 4];
    EXPECT_NE(std::vector<uint8_t>(p, p + 3), std::vector<uint8_t>(below, below + 3));
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
