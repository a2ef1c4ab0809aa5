#include "editor/SynthEditor.h"
#include "tests/producteditor/EditorSession.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// The synth plays notes on an audio thread, feeding the analysers, the output meters, the
// load figure and the voice count, while the GUI thread idles the editor on the analyser
// screen and turns its controls: page, zoom, source, freeze and clear. Everything the two
// threads share is atomic, so the race detector stays quiet.
TEST(AnalyserPanelBesideAudio, TheEditorIdlesWhileARenderThreadFeedsIt)
{
    test::EditorSession session("analyser-threads");
    Synth* synth = session.synth;
    SynthEditor* editor = session.editor;
    ASSERT_TRUE(editor->open(nullptr));
    int8_t* analyser = synth->presetRecord().bank.analyser;
    analyser[0] = 0;
    editor->switchScreen(SynthEditor::kFrequency);

    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::thread audio([&] {
        std::vector<float> left(512), right(512);
        float* outputs[2] = {left.data(), right.data()};
        for (int block = 0; !stop.load(); ++block) {
            if (block % 8 == 0) {
                vst::VstMidiEvent event{};
                event.type = vst::kVstMidiType;
                event.byteSize = sizeof event;
                const bool on = block % 16 == 0;
                event.midiData[0] = char(on ? 0x90 : 0x80);
                event.midiData[1] = char(48 + block % 24);
                event.midiData[2] = char(on ? 110 : 0);
                vst::VstEvents events{};
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
                synth->processEvents(&events);
            }
            synth->processReplacing(nullptr, outputs, 64 + (block % 8) * 64);
            rendered.fetch_add(1);
        }
    });
    Control* clear = editor->findControl("Frequency.clear");
    ASSERT_NE(clear, nullptr);
    for (int step = 0; step < 100 || rendered.load() < 100; ++step) {
        if (step % 10 == 0) {
            analyser[0] = int8_t((step / 10) % 2);
            editor->onFrequencyControl("type", editor->findControl("Frequency.type"));
        }
        if (step % 4 == 0) {
            analyser[1] = int8_t(step % 128);
            analyser[2] = int8_t((step * 7) % 128);
            analyser[3] = int8_t((step / 4) % 3);
            editor->applyAnalyserZoom();
        }
        if (step % 15 == 0)
            editor->setAnalyserFreeze(!editor->analyserFrozen());
        if (step % 7 == 0)
            editor->onFrequencyControl("clear", clear);
        editor->idle();
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    editor->idle();
    editor->close();
    EXPECT_EQ(synth->analyserFeed().page(), AnalyserPage::None);
}

} // namespace
} // namespace orvan
