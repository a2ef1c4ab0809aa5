#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// Where a control of the built-in skin's Main layout sits, from the editor in a headless window,
// and the host parameter it edits.
struct Placed {
    Rect size;
    int32_t parameter = -1;
};

Placed placeOf(const char* name)
{
    test::TestHost host;
    Synth synth(&test::TestHost::callback);
    auto* editor = new SynthEditor(&synth, synth.parameterNames(), synth.skinPath());
    synth.attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    Placed placed;
    if (editor->open(nullptr))
        if (Control* control = editor->findControl(name)) {
            control->getViewSize(placed.size);
            placed.parameter = control->getTag();
        }
    editor->close();
    return placed;
}

struct HostLine {
    std::string what;
    int index = 0;
    double value = 0.0;
};

std::vector<HostLine> readLines(const fs::path& file)
{
    std::vector<HostLine> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        HostLine l;
        if (words >> l.what >> l.index) {
            words >> l.value;
            lines.push_back(l);
        }
    }
    return lines;
}

// A DAW opens Orvan's editor in a real X server; the user drags the delay's mix knob upwards.
// The host hears the edit begin, the automation of each step and the edit's end, and the
// plug-in's parameter ends at the last value the host was told.
TEST(KnobDrag, TheHostHearsTheEditAndItsAutomation)
{
    const fs::path root = fs::temp_directory_path() / ("orvan-knob-drag-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    // a content folder of its own: without one the editor shows only the content search
    const std::string content = (root / "content").string() + "/";
    test::makeContentFolder(content);
    ASSERT_TRUE(test::setContentPathSetting(root.string(), content));
    const Placed placed = placeOf("Delay.mix");
    const Rect& knob = placed.size;
    const int mix = placed.parameter;
    ASSERT_GT(knob.width(), 0);
    ASSERT_GE(mix, 0);
    const int x = (knob.left + knob.right) / 2, y = (knob.top + knob.bottom) / 2;

    test::XvfbServer server;
    ASSERT_TRUE(server.running());
    const fs::path out = root / "out.txt";
    const std::string command = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' '" ORVAN_BINARY_DIR
                                "/tools/testhost/orvan-host' edit '" ORVAN_BINARY_DIR "/Orvan.so' --idles 2 --drag " +
                                std::to_string(x) + "," + std::to_string(y) + ",-60 > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<HostLine> lines = readLines(out);
    std::ifstream text(out);
    std::stringstream told;
    told << text.rdbuf();
    SCOPED_TRACE("the host was told:\n" + told.str());
    // what the host was told, in order: begin, the automation of each step, end
    const std::string m = std::to_string(mix);
    std::vector<std::string> sequence;
    std::vector<double> automated;
    double parameter = -1.0;
    for (const HostLine& l : lines) {
        if (l.what == "beginEdit" || l.what == "endEdit")
            sequence.push_back(l.what + " " + std::to_string(l.index));
        if (l.what == "automate") {
            EXPECT_EQ(l.index, mix);
            if (sequence.empty() || sequence.back() != "automate")
                sequence.push_back("automate");
            automated.push_back(l.value);
        }
        if (l.what == "parameter" && l.index == mix)
            parameter = l.value;
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"beginEdit " + m, "automate", "endEdit " + m}));
    ASSERT_GE(automated.size(), 2u); // one report for each step of the drag
    for (size_t i = 1; i < automated.size(); ++i)
        EXPECT_GT(automated[i], automated[i - 1]) << i; // upwards turns it up, one report a change
    EXPECT_NEAR(parameter, automated.back(), 1e-6);
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
