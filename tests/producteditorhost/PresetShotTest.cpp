#include "gui/PngReader.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

PngImage decode(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string png = bytes.str();
    PngImage image;
    EXPECT_TRUE(readPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image)) << path;
    return image;
}

// Pixels whose red, green or blue differ (the window's alpha is always opaque).
size_t differingPixels(const PngImage& a, const PngImage& b)
{
    if (a.width != b.width || a.height != b.height || !a.pixels || !b.pixels)
        return size_t(-1);
    size_t differing = 0;
    for (size_t i = 0; i < size_t(a.width) * size_t(a.height) * 4; i += 4)
        differing += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
    return differing;
}

// A preset saved by the built plug-in after some knobs moved opens the same Main layout in a
// host's X11 window as in the headless editor, pixel for pixel.
TEST(PresetShot, TheHostWindowShowsWhatTheHeadlessEditorDraws)
{
    test::XvfbServer server;
    const fs::path root = fs::temp_directory_path() / ("orvan-preset-shot-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // a content folder of its own, as the headless shots have: without one the editor shows
    // only the content search
    const std::string content = (root / "content").string() + "/";
    test::makeContentFolder(content);
    ASSERT_TRUE(test::setContentPathSetting(root.string(), content));
    // HOME keeps the settings these runs write out of the user's own
    const std::string env = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' ";
    const std::string host = "'" ORVAN_BINARY_DIR "/tools/testhost/orvan-host' ";
    const std::string plugin = "'" ORVAN_BINARY_DIR "/Orvan.so' ";
    const std::string shot = "'" ORVAN_BINARY_DIR "/tools/editorshot/orvan-editorshot' ";
    const std::string quiet = " > '" + (root / "out.txt").string() + "'";
    const fs::path chunk = root / "moved.preset";

    ASSERT_EQ(std::system((env + host + "render " + plugin + "--seconds 0.05 --param 0=1 --param 1=0.2 --param 3=0.9 "
                           "--param 8=0.1 --param 13=0.95 --param 16=0.3 --param 21=0.8 --save-chunks '" +
                           (root / "moved").string() + "'" + quiet)
                              .c_str()),
              0);
    ASSERT_TRUE(fs::exists(chunk));
    ASSERT_EQ(std::system((env + host + "edit " + plugin + "--chunk '" + chunk.string() + "' --screenshot '" +
                           (root / "window.png").string() + "'" + quiet)
                              .c_str()),
              0);
    ASSERT_EQ(std::system((env + shot + "'" + (root / "headless.png").string() + "' '" + (root / "back.png").string() +
                           "' --chunk '" + chunk.string() + "'" + quiet)
                              .c_str()),
              0);
    ASSERT_EQ(std::system((env + shot + "'" + (root / "initial.png").string() + "' '" + (root / "back.png").string() +
                           "'" + quiet)
                              .c_str()),
              0);

    const PngImage window = decode(root / "window.png");
    const PngImage headless = decode(root / "headless.png");
    EXPECT_EQ(window.width, 1180);
    EXPECT_EQ(window.height, 640);
    EXPECT_EQ(differingPixels(window, headless), size_t(0));
    // the loaded preset shows: its moved knobs differ from the initial preset's
    EXPECT_GT(differingPixels(headless, decode(root / "initial.png")), size_t(100));
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
