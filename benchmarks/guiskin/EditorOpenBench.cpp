// The editor opened on the test skin folder (full load, frame, first layout, first paint) and
// closed again, on a headless window.
#include "gui/editorbase/GuiEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "tools/testskin/TestSkin.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace orvan;

// Times the open and close cycle of one editor that is built once and reused. Each pass opens with
// a null parent, picks layout 0, sets the open flag and calls idle() to paint before closing. The
// host callback answers 0 to every request.
intptr_t silentHost(vst::AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

void editorOpenAndClose(benchmark::State& state)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("orvan-editorbench-" + std::to_string(::getpid()));
    testskin::write(folder.string());
    vst::AudioEffectX effect(silentHost, 1, 8);
    auto* editor = new GuiEditor(&effect, nullptr, nullptr, folder.c_str(), nullptr, 0, nullptr);
    editor->setControlFactory([](const char*) { return new Control(Rect{}, nullptr, nullptr); });
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    for (auto _ : state) {
        editor->open(nullptr);
        editor->switchLayout(0);
        editor->setOpenFlag(true);
        editor->idle();
        editor->close();
    }
    fs::remove_all(folder);
}
BENCHMARK(editorOpenAndClose)->Unit(benchmark::kMillisecond);

} // namespace
