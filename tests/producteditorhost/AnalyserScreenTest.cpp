#include "gui/PngReader.h"
#include "tools/skingen/SkinElements.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A DAW's project state: the bank chunk the plug-in saved, with the editor's bank bytes set to
// show the spectrum on the analyser screen.
bool writeSpectrumProject(const fs::path& bank)
{
    std::string chunk = readAll(bank);
    const char key[12] = "BANK_PROP";
    const size_t at = chunk.find(std::string(key, sizeof key));
    if (at == std::string::npos || at + 16 + 290 > chunk.size())
        return false;
    char* data = chunk.data() + at + 16; // after the key and the entry's size
    data[9] = 0;   // spectrum
    data[13] = 1;  // filled
    data[282] = 4; // the analyser screen
    std::ofstream(bank, std::ios::binary).write(chunk.data(), std::streamsize(chunk.size()));
    return true;
}

struct Screenshot {
    PngImage image;
    std::string png;
};

// The test host opens the editor on the project in a real X server, renders the held notes
// between its idle calls, and saves what the window shows.
bool shoot(const fs::path& root, const fs::path& project, const std::string& notes, const char* name, Screenshot& out)
{
    const fs::path shot = root / name;
    const std::string command = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' '" ORVAN_BINARY_DIR
                                "/tools/testhost/orvan-host' edit '" ORVAN_BINARY_DIR "/Orvan.so' --chunk '" +
                                project.string() + "' --bank " + notes + " --idles 40 --screenshot '" + shot.string() +
                                "' > '" + (root / "out.txt").string() + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    out.png = readAll(shot);
    return readPng(reinterpret_cast<const uint8_t*>(out.png.data()), out.png.size(), out.image) && out.image.pixels;
}

// The analyser screen in a real window: in silence the spectrum lies on its baseline under
// the grid; with a chord sounding its area fills.
TEST(AnalyserScreen, TheSpectrumFillsWhileNotesSound)
{
    test::XvfbServer server;
    const fs::path root = fs::temp_directory_path() / ("orvan-analyser-screen-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // a content folder of its own: without one the editor shows only the content search
    const std::string content = (root / "content").string() + "/";
    test::makeContentFolder(content);
    ASSERT_TRUE(test::setContentPathSetting(root.string(), content));
    const std::string save = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' '" ORVAN_BINARY_DIR
                             "/tools/testhost/orvan-host' render '" ORVAN_BINARY_DIR "/Orvan.so' --seconds 0.05 --save-chunks '" +
                             (root / "project").string() + "' > '" + (root / "render.txt").string() + "'";
    ASSERT_EQ(std::system(save.c_str()), 0);
    const fs::path project = root / "project.bank";
    ASSERT_TRUE(writeSpectrumProject(project));

    Screenshot silent, sounding;
    ASSERT_TRUE(shoot(root, project, "", "silent.png", silent));
    ASSERT_TRUE(shoot(root, project, "--note 45:127 --note 57:127 --note 64:127", "sounding.png", sounding));
    ASSERT_EQ(silent.image.width, sounding.image.width);
    ASSERT_EQ(silent.image.height, sounding.image.height);

    // Within the screen area only the spectrum moves with the sound.
    int changed = 0;
    std::set<uint32_t> silentColours;
    const int width = silent.image.width;
    for (int y = skin::kScreenY; y < skin::kScreenY + skin::kScreenH; ++y)
        for (int x = skin::kScreenX; x < skin::kScreenX + skin::kScreenW; ++x) {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
            const uint8_t* a = silent.image.pixels.get() + i;
            const uint8_t* b = sounding.image.pixels.get() + i;
            silentColours.insert(uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | a[2]);
            changed += std::memcmp(a, b, 3) != 0 ? 1 : 0;
        }
    EXPECT_GT(silentColours.size(), size_t(10)); // the screen, its controls and the grid are drawn
    EXPECT_GT(changed, 5000) << "pixels of the spectrum area that the sound changed";
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
