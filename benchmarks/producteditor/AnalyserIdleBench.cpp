#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/testhost/ContentFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

constexpr int32_t kBlock = 2048; // one spectrum window a block

// The editor open on the analyser screen of a synth that plays a chord.
struct SoundingAnalyser {
    explicit SoundingAnalyser(int8_t page)
    {
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string content = (config / "content").string() + "/";
        test::makeContentFolder(content); // the editor opens on its screens, with no drive search
        test::setContentPathSetting(config.string(), content);
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        synth->setSampleRate(44100.0f);
        synth->setBlockSize(kBlock);
        synth->resume();
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
        editor->open(nullptr);
        synth->presetRecord().bank.analyser[0] = page;
        editor->switchScreen(SynthEditor::kFrequency);
        for (int key : {45, 57, 64}) {
            vst::VstMidiEvent event{};
            event.type = vst::kVstMidiType;
            event.byteSize = sizeof event;
            event.midiData[0] = char(0x90);
            event.midiData[1] = char(key);
            event.midiData[2] = 110;
            vst::VstEvents events{};
            events.numEvents = 1;
            events.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
            synth->processEvents(&events);
        }
        render();
        editor->idle();
    }
    ~SoundingAnalyser()
    {
        editor->close();
        synth.reset();
        std::filesystem::remove_all(config);
    }
    void render() { synth->processReplacing(nullptr, outputs, kBlock); }

    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvan-analyser-bench-" + std::to_string(::getpid()));
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
    float* outputs[2] = {left.data(), right.data()};
};

// The editor's idle after each block: the new window taken, meters and displays updated and
// the analyser view drawn (the block's rendering is not timed).
void BM_IdleDrawingTheAnalyser(benchmark::State& state)
{
    SoundingAnalyser a(int8_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        a.render();
        state.ResumeTiming();
        a.editor->idle();
    }
    state.SetLabel(state.range(0) == 0 ? "spectrum" : "oscilloscope");
}
BENCHMARK(BM_IdleDrawingTheAnalyser)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvan
