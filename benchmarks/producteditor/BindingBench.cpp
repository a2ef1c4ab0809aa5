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

// The product editor open on the built-in skin in a headless window.
struct BoundEditor {
    BoundEditor()
    {
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string content = (config / "content").string() + "/";
        test::makeContentFolder(content); // the editor opens on its screens, with no drive search
        test::setContentPathSetting(config.string(), content);
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
        editor->open(nullptr);
        editor->idle();
    }
    ~BoundEditor()
    {
        editor->close();
        synth.reset();
        std::filesystem::remove_all(config);
    }
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvan-binding-bench-" + std::to_string(::getpid()));
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
};

// A knob writes its byte and the whole record goes to the engine, as after every change.
void BM_ApplyPresetAfterAKnobMove(benchmark::State& state)
{
    BoundEditor e;
    Control* knob = e.editor->findControl("Filter.cutoff");
    if (!knob) {
        state.SkipWithError("no Filter.cutoff");
        return;
    }
    int32_t value = 0;
    for (auto _ : state) {
        knob->setIntValue(value = (value + 17) % 128);
        knob->writeVariable();
        e.synth->applyPreset();
    }
}
BENCHMARK(BM_ApplyPresetAfterAKnobMove)->Unit(benchmark::kMicrosecond);

// Every control of the Main layout bound again to a freshly loaded preset.
void BM_UpdateControlsAfterAPresetLoad(benchmark::State& state)
{
    BoundEditor e;
    void* data = nullptr;
    const int32_t size = e.synth->getChunk(&data, true);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    e.synth->setChunk(chunk.data(), size, true);
    for (auto _ : state)
        e.editor->updateControls(true);
}
BENCHMARK(BM_UpdateControlsAfterAPresetLoad)->Unit(benchmark::kMicrosecond);

// The whole host chunk load with the open editor following it (the chunk reader, sample sets,
// the engine, the parameters and the controls).
void BM_PresetLoadWithTheEditorOpen(benchmark::State& state)
{
    BoundEditor e;
    void* data = nullptr;
    const int32_t size = e.synth->getChunk(&data, true);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    for (auto _ : state)
        e.synth->setChunk(chunk.data(), size, true);
}
BENCHMARK(BM_PresetLoadWithTheEditorOpen)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvan
