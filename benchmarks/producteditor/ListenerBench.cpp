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

namespace orvan {
namespace {

// One step of a knob drag as the listener handles it: the host report of the knob's parameter
// and the whole record applied to the engine. Every mouse move of a drag costs this.
void BM_KnobMoveThroughTheListener(benchmark::State& state)
{
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvan-listener-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string content = (config / "content").string() + "/";
    test::makeContentFolder(content); // the editor opens on its screens, with no drive search
    test::setContentPathSetting(config.string(), content);
    test::TestHost host;
    auto synth = std::make_unique<Synth>(&test::TestHost::callback);
    auto* editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
    synth->attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    editor->open(nullptr);
    Control* knob = editor->findControl("Delay.mix");
    if (!knob) {
        state.SkipWithError("no Delay.mix knob");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        knob->setValue(float(step++ % 128) / 127.0f);
        knob->listener()->valueChanged(knob);
        if (host.automation.size() > 4096)
            host.automation.clear();
    }
    editor->close();
    synth.reset();
    std::filesystem::remove_all(config);
}
BENCHMARK(BM_KnobMoveThroughTheListener)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvan
