/*
 * Draws a fixed scene in memory, saves it as a PNG and checks that independent decoders and a
 * stored reference image agree with the buffer byte for byte. The fixture repeats the drawing and
 * saving for each test, in a temporary directory that it removes afterwards. Decoder output comes
 * in through a pipe, and both sides are brought to R, G, B, A order before they are compared.
 */
#include "gui/PngWriter.h"
#include "tools/gui-scene/TestScene.h"

#include "PngFixtures.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

// Everything a command writes to its standard output.
std::vector<uint8_t> runCommand(const std::string& command)
{
    std::vector<uint8_t> out;
    // The shell starts even if the program is missing, and the exit status is not looked at. A
    // failed command therefore shows up as empty or short output, which the size checks in the
    // tests catch.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    pclose(pipe);
    return out;
}

// The R, G, B, A samples of a PAM file with depth 4 and maxval 255, or nothing.
std::vector<uint8_t> pamSamples(const std::vector<uint8_t>& pam, int width, int height)
{
    const std::string text(pam.begin(), pam.end());
    const size_t end = text.find("ENDHDR\n");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    if (text.rfind("P7\n", 0) != 0 || end == std::string::npos)
        return {};
    const std::string header = text.substr(0, end);
    const std::string expected[] = {"WIDTH " + std::to_string(width), "HEIGHT " + std::to_string(height),
        "DEPTH 4", "MAXVAL 255"};
    // The added newline makes the whole number match: "WIDTH 32" must not be found in "WIDTH 320".
    for (const std::string& line : expected)
        if (header.find(line + "\n") == std::string::npos)
            return {};
    // 7 is the length of "ENDHDR\n"; the samples start right after it.
    return std::vector<uint8_t>(pam.begin() + long(end + 7), pam.end());
}

// The buffer's B, G, R, A bytes as R, G, B, A, the order the PNG file stores.
std::vector<uint8_t> asRgba(const PixelView& view)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) {
            const uint8_t* p = view.at(x, y);
            rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
        }
    return rgba;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends the set-up, and the test body is then skipped.
        ASSERT_TRUE(assets.load()) << scene::kFontPath;
        scene::drawTestScene(context, assets);
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        directory = std::filesystem::temp_directory_path() / ("orvan-scene-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        path = (directory / "scene.png").string();
        ASSERT_TRUE(writePng(path.c_str(), context.backView()));
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    scene::Assets assets;
    DrawContext context{Rect{0, 0, scene::kSceneWidth, scene::kSceneHeight}, nullptr};
    std::filesystem::path directory;
    std::string path;
};

TEST_F(SceneTest, DebianToolsReadBackTheSamePixels)
{
    const std::vector<uint8_t> drawn = asRgba(context.backView());
    const std::vector<uint8_t> netpbm =
        pamSamples(runCommand("pngtopam -alphapam '" + path + "'"), scene::kSceneWidth, scene::kSceneHeight);
    ASSERT_EQ(netpbm.size(), drawn.size()) << "pngtopam (netpbm) must be installed";
    EXPECT_TRUE(netpbm == drawn);

    const std::vector<uint8_t> magick = runCommand("/usr/bin/convert '" + path + "' -depth 8 rgba:-");
    ASSERT_EQ(magick.size(), drawn.size()) << "convert (imagemagick) must be installed";
    EXPECT_TRUE(magick == drawn);
}

TEST_F(SceneTest, MatchesTheGoldenImage)
{
    // Made by our own build with tools/gui-scene (orvan-gui-scene tests/gui/data/scene.png).
    const std::vector<uint8_t> golden = pamSamples(
        runCommand("pngtopam -alphapam '" + test::dataPath("scene.png") + "'"), scene::kSceneWidth, scene::kSceneHeight);
    const std::vector<uint8_t> drawn = asRgba(context.backView());
    ASSERT_EQ(golden.size(), drawn.size());
    // Counts differing bytes, not pixels, so one wrong pixel can add up to four.
    int differing = 0, largest = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int d = std::abs(int(drawn[i]) - int(golden[i]));
        differing += d != 0;
        largest = std::max(largest, d);
    }
    EXPECT_EQ(differing, 0) << "largest difference " << largest;
}

TEST_F(SceneTest, EveryRegionOfTheSceneIsDrawn)
{
    // A cheap guard against a scene that silently draws nothing in one of its parts.
    const PixelView view = context.backView();
    struct Probe {
        const char* what;
        int x, y;
    };
    // The glow is probed at x = 4 + 252 + 10 = 266, y = 152.
    const Probe probes[] = {{"filled rounded rectangle", 30, 24}, {"copied panel", 40, 80},
        {"knob frame", 96, 68}, {"plus glow", 4 + 12 * 21 + 10, 140 + 12}};
    for (const Probe& p : probes) {
        const uint8_t* px = view.at(p.x, p.y);
        // The sum leaves out alpha, so an untouched opaque black pixel gives 0 and fails.
        EXPECT_GT(px[0] + px[1] + px[2], 60) << p.what;
    }
}

} // namespace
} // namespace orvan
