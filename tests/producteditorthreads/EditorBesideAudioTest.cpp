#include "editor/SynthEditor.h"
#include "tests/producteditor/EditorSession.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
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
    test::EditorSession session("editor-threads");
    Synth* synth = session.synth;
    SynthEditor* editor = session.editor;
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
}

} // namespace
} // namespace orvan
