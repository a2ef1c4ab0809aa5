#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "plugin/model/PresetRecord.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/xvfb/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// A knob of each module panel the Main layout always shows, and its byte of the record.
struct SectionKnob {
    const char* name;
    int8_t (*byte)(const PresetRecord&);
};

const SectionKnob kSectionKnobs[] = {
    {"Delay.mix", [](const PresetRecord& r) { return r.masterDelay[2]; }},
    {"Reverb.mix", [](const PresetRecord& r) { return r.reverb[2]; }},
    {"Filter.cutoff", [](const PresetRecord& r) { return r.masterFilter[2]; }},
    {"FilterModifier.cutoff", [](const PresetRecord& r) { return r.filterModifier[2]; }},
    {"AmpModifier.pan", [](const PresetRecord& r) { return r.ampModifier[1]; }},
    {"Output.volume", [](const PresetRecord& r) { return r.prop.outputVolume; }},
};

// Where a knob of the built-in skin's Main layout sits, from the editor in a headless window,
// the host parameter it edits, its value and its byte in the initial preset.
struct Placed {
    Rect size;
    int32_t parameter = -1;
    float value = 0.0f;
    int8_t byte = 0;
};

std::vector<Placed> placeKnobs()
{
    test::TestHost host;
    Synth synth(&test::TestHost::callback);
    auto* editor = new SynthEditor(&synth, synth.parameterNames(), synth.skinPath());
    synth.attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    std::vector<Placed> placed(std::size(kSectionKnobs));
    if (editor->open(nullptr))
        for (size_t i = 0; i < placed.size(); ++i)
            if (Control* control = editor->findControl(kSectionKnobs[i].name)) {
                control->getViewSize(placed[i].size);
                placed[i].parameter = control->getTag();
                placed[i].value = control->getValue();
                placed[i].byte = kSectionKnobs[i].byte(synth.presetRecord());
            }
    editor->close();
    return placed;
}

// The record a preset chunk holds, read back by the plug-in.
PresetRecord readBack(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chunk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    test::TestHost host;
    Synth synth(&test::TestHost::callback);
    EXPECT_FALSE(chunk.empty()) << file;
    synth.setChunk(chunk.data(), int32_t(chunk.size()), true);
    return synth.presetRecord();
}

struct HostLine {
    std::string what;
    int index = 0;
    double value = 0.0;
};

// What the host printed for each drag, in order ("drag X Y DY" starts one).
std::vector<std::vector<HostLine>> readDrags(const fs::path& file)
{
    std::vector<std::vector<HostLine>> drags;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        HostLine l;
        if (!(words >> l.what >> l.index))
            continue;
        words >> l.value;
        if (l.what == "drag")
            drags.emplace_back();
        else if (!drags.empty())
            drags.back().push_back(l);
    }
    return drags;
}

// A DAW opens Orvan's editor in a real X server; the user drags a knob of each module panel,
// towards the far end of its range. The host hears each edit begin, the automation of each
// step and the edit's end, the plug-in's parameter ends at the last value the host was told,
// and the preset chunk the host reads afterwards holds each knob's new byte.
TEST(KnobDrag, TheHostHearsTheEditAndItsAutomation)
{
    const fs::path root = fs::temp_directory_path() / ("orvan-knob-drag-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    // a content folder of its own: without one the editor shows only the content search
    const std::string content = (root / "content").string() + "/";
    test::makeContentFolder(content);
    ASSERT_TRUE(test::setContentPathSetting(root.string(), content));
    const std::vector<Placed> placed = placeKnobs();
    std::string drags;
    std::vector<int> directions; // -1 turns down, 1 up
    for (size_t i = 0; i < placed.size(); ++i) {
        const Rect& knob = placed[i].size;
        ASSERT_GT(knob.width(), 0) << kSectionKnobs[i].name;
        directions.push_back(placed[i].value > 0.5f ? -1 : 1);
        drags += " --drag " + std::to_string((knob.left + knob.right) / 2) + "," +
                 std::to_string((knob.top + knob.bottom) / 2) + "," + std::to_string(-60 * directions.back());
    }
    ASSERT_GE(placed[0].parameter, 0); // the delay's mix is a host parameter

    test::XvfbServer server;
    ASSERT_TRUE(server.running());
    const fs::path out = root / "out.txt";
    const std::string command = "HOME='" + root.string() + "' XDG_CONFIG_HOME='" + root.string() + "' '" ORVAN_BINARY_DIR
                                "/tools/testhost/orvan-host' edit '" ORVAN_BINARY_DIR "/Orvan.so' --idles 2" + drags +
                                " --save-chunks '" + (root / "dragged").string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream text(out);
    std::stringstream told;
    told << text.rdbuf();
    SCOPED_TRACE("the host was told:\n" + told.str());
    const std::vector<std::vector<HostLine>> lines = readDrags(out);
    ASSERT_EQ(lines.size(), placed.size());
    const PresetRecord dragged = readBack(root / "dragged.preset");
    for (size_t k = 0; k < placed.size(); ++k) {
        SCOPED_TRACE(kSectionKnobs[k].name);
        const int direction = directions[k];
        // the knob's byte of the record moved the way the knob turned
        EXPECT_GT(direction * (kSectionKnobs[k].byte(dragged) - placed[k].byte), 0)
            << int(placed[k].byte) << " -> " << int(kSectionKnobs[k].byte(dragged));
        const int mix = placed[k].parameter;
        if (mix < 0)
            continue;
        // what the host was told, in order: begin, the automation of each step, end
        const std::string m = std::to_string(mix);
        std::vector<std::string> sequence;
        std::vector<double> automated;
        double parameter = -1.0;
        for (const HostLine& l : lines[k]) {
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
            EXPECT_GT(direction * (automated[i] - automated[i - 1]), 0.0) << i; // one report a change
        EXPECT_NEAR(parameter, automated.back(), 1e-6);
    }
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
