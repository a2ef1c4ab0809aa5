#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace orvan {
namespace {

// The product editor on the built-in skin in a headless window, its settings in a scratch folder.
struct OpenEditor {
    OpenEditor()
    {
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string content = (config / "content").string() + "/";
        test::makeContentFolder(content); // opens on the screens, with no drive search
        test::setContentPathSetting(config.string(), content);
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    }
    ~OpenEditor()
    {
        editor->close();
        synth.reset();
        std::filesystem::remove_all(config);
    }
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvan-editor-bench-" + std::to_string(::getpid()));
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
};

// One idle step with nothing to draw (after the first paint).
void BM_IdleWithNothingToDraw(benchmark::State& state)
{
    OpenEditor e;
    e.editor->open(nullptr);
    e.editor->idle();
    for (auto _ : state)
        e.editor->idle();
}
BENCHMARK(BM_IdleWithNothingToDraw)->Unit(benchmark::kMicrosecond);

// Open (built-in skin from the linked package, frame, layout, screens, first paint) and close.
void BM_OpenAndClose(benchmark::State& state)
{
    OpenEditor e;
    for (auto _ : state) {
        e.editor->open(nullptr);
        e.editor->idle();
        e.editor->close();
    }
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond);

// A screen switch and the idle that draws it.
void BM_SwitchScreenAndDraw(benchmark::State& state)
{
    OpenEditor e;
    e.editor->open(nullptr);
    int screen = 0;
    for (auto _ : state) {
        e.editor->switchScreen(screen++ % 8);
        e.editor->idle();
    }
}
BENCHMARK(BM_SwitchScreenAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvan
