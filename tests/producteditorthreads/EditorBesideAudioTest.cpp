#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// The synth renders on an audio thread that also automates parameters and lights the MIDI
// lamp, while the GUI thread drives the open editor through its screens and idles it: what
// the audio thread hands the editor is atomic, so the race detector stays quiet.
TEST(EditorBesideAudio, AutomationAndLampsWaitForTheGuiThread)
{
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvan-editor-threads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1); // the editor writes its settings back
    const std::string content = (config / "content").string() + "/";
    test::makeContentFolder(content); // the editor opens on its screens, with no drive search
    test::setContentPathSetting(config.string(), content);
    auto synth = std::make_unique<Synth>(nullptr);
    synth->setSampleRate(44100.0f);
    synth->setBlockSize(512);
    synth->resume();
    auto* editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
    synth->attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    ASSERT_TRUE(editor->open(nullptr));
    synth->presetRecord().bank.analyser[0] = 0;

    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    ProductEditor* product = editor;
    std::thread audio([&] {
        for (int block = 0; !stop.load(); ++block) {
            synth->processReplacing(nullptr, outputs, 64 + (block % 7) * 64);
            synth->setParameter(block % synth->parameterCount(), float(block % 11) / 10.0f);
            product->setMidiActivity(block % 16, float(block % 2));
            rendered.fetch_add(1);
        }
    });
    for (int step = 0; step < 200 || rendered.load() < 200; ++step) {
        if (step % 20 == 0)
            editor->switchScreen((step / 20) % SynthEditor::kScreenCount);
        editor->idle();
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    editor->idle();
    Control* lamp = editor->findControl("MIDI.receiveLED");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->getValue(), float((rendered.load() - 1) % 2)); // the last call wins
    editor->close();
    synth.reset();
    std::filesystem::remove_all(config);
}

} // namespace
} // namespace orvan
