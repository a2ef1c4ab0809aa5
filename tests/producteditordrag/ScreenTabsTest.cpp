#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The centres of a radio group's members on the built-in skin's Main layout with the given
// screen shown, from the editor in a headless window.
std::vector<Point> memberCentres(const char* group, int screen)
{
    test::TestHost host;
    Synth synth(&test::TestHost::callback);
    auto* editor = new SynthEditor(&synth, synth.parameterNames(), synth.skinPath());
    synth.attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    std::vector<Point> centres;
    if (editor->open(nullptr)) {
        editor->switchScreen(screen); // a group takes its place in the window as it is shown
        if (GroupInstance* instance = editor->layouts().findGroup(group))
            for (const auto& widget : instance->widgets) {
                Rect size;
                widget->control->getViewSize(size);
                centres.push_back({(size.left + size.right) / 2, (size.top + size.bottom) / 2});
            }
    }
    editor->close();
    return centres;
}

std::string click(Point at) { return " --drag " + std::to_string(at.x) + "," + std::to_string(at.y) + ",0"; }

// A DAW opens Orvan's editor in a real X server and the user clicks through every screen tab,
// then back to the modulation screen and its second page. The editor survives every screen,
// and the bank the host saves afterwards holds the screen and the page the user left it on.
TEST(ScreenTabs, EveryScreenOpensAndTheLastOneIsSaved)
{
    const fs::path root = fs::temp_directory_path() / ("orvan-screen-tabs-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    const std::string content = (root / "content").string() + "/";
    test::makeContentFolder(content);
    ASSERT_TRUE(test::setContentPathSetting(root.string(), content));
    const std::vector<Point> tabs = memberCentres("ScreenSelector", SynthEditor::kLibrary);
    const std::vector<Point> pages = memberCentres("ModSelector", SynthEditor::kModulation);
    ASSERT_GE(tabs.size(), size_t(SynthEditor::kSystem + 1));
    ASSERT_EQ(pages.size(), 2u);
    std::string clicks;
    for (int screen = 0; screen <= SynthEditor::kSystem; ++screen)
        clicks += click(tabs[size_t(screen)]);
    clicks += click(tabs[SynthEditor::kModulation]) + click(pages[1]);

    test::XvfbServer server;
    ASSERT_TRUE(server.running());
    const std::string command = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' '" ORVAN_BINARY_DIR
                                "/tools/testhost/orvan-host' edit '" ORVAN_BINARY_DIR "/Orvan.so' --idles 2" + clicks +
                                " --save-chunks '" + (root / "clicked").string() + "' > '" + (root / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(root / "clicked.bank", std::ios::binary);
    std::vector<char> chunk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(chunk.empty());
    test::TestHost host;
    Synth synth(&test::TestHost::callback);
    synth.setChunk(chunk.data(), int32_t(chunk.size()), false);
    const int8_t* editorBytes = synth.presetRecord().bank.editorState;
    EXPECT_EQ(editorBytes[0], SynthEditor::kModulation); // the screen
    EXPECT_EQ(editorBytes[2], 1);                        // the modulation page: the LFOs
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
