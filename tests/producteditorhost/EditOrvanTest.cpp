#include "gui/PngReader.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The test host opens and closes Orvan's editor 100 times in a real X server as a DAW does,
// then once more, and saves what the window shows: the built-in skin's Main layout (under
// ASan a leak or a stray access in any round fails the run).
TEST(EditOrvan, TheHostShowsTheBuiltInSkin)
{
    test::XvfbServer server;
    const fs::path root = fs::temp_directory_path() / ("orvan-edit-orvan-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // a content folder of its own: without one the editor shows only the content search
    const std::string content = (root / "content").string() + "/";
    test::makeContentFolder(content);
    ASSERT_TRUE(test::setContentPathSetting(root.string(), content));
    const std::string shot = (root / "main.png").string();
    // HOME keeps the settings this run writes out of the user's own
    const std::string command = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' '" ORVAN_BINARY_DIR "/tools/testhost/orvan-host' edit '" ORVAN_BINARY_DIR
                                "/Orvan.so' --screenshot '" + shot + "' --cycles 100 > '" + (root / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(shot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string png = bytes.str();
    PngImage image;
    ASSERT_TRUE(readPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image));
    EXPECT_EQ(image.width, 1180); // the Main layout's size
    EXPECT_EQ(image.height, 640);
    // not blank: the skin's panels, texts and logo give many colours
    std::set<uint32_t> colours;
    ASSERT_NE(image.pixels, nullptr);
    for (size_t i = 0; i < size_t(image.width) * size_t(image.height) * 4; i += 4)
        colours.insert(uint32_t(image.pixels[i]) << 16 | uint32_t(image.pixels[i + 1]) << 8 | image.pixels[i + 2]);
    EXPECT_GT(colours.size(), size_t(50));
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
