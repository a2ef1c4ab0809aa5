#include "editor/SynthEditor.h"
#include "tests/producteditor/EditorSession.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// The synth renders a held chord on an audio thread while the user works the editor: module
// switches, type advances, the trance gate's pattern, the feature matrix and a knob bound to a
// host parameter, each change applied to the engine at once. Both sides share the record's
// bytes, the voice filters' modes and the master delay's aux flag through relaxed atomics, so
// the race detector stays quiet, and the record ends as the changes left it.
TEST(ListenerBesideAudio, ChangesReachTheRecordWhileItRenders)
{
    test::EditorSession session("listener-threads");
    Synth* synth = session.synth;
    SynthEditor* editor = session.editor;
    ASSERT_TRUE(editor->open(nullptr));
    PresetRecord& record = synth->presetRecord();
    record.tranceGate[32] = 1; // the global trance gate reads its masks at every step
    record.masterDelay[0] = 0;
    auto* gate = dynamic_cast<GatePatternView*>(editor->findControl("TranceGate.pattern"));
    auto* matrix = dynamic_cast<FeatureMatrixView*>(editor->findControl("FeaturesOsc.featureMatrix"));
    Control* mix = editor->findControl("Delay.mix");
    ASSERT_TRUE(gate && matrix && mix);
    auto press = [&](const char* name) {
        Control* c = editor->findControl(name);
        ASSERT_NE(c, nullptr) << name;
        c->setValue(1.0f);
        c->listener()->valueChanged(c);
    };

    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    for (int key : {48, 55, 60})
        synth->noteOn(0, key, 100, 0);
    std::thread audio([&] {
        for (int block = 0; !stop.load(); ++block) {
            synth->processReplacing(nullptr, outputs, 64 + (block % 7) * 64);
            rendered.fetch_add(1);
        }
    });
    const int reverbType = record.reverb[1];
    int step = 0;
    for (; step < 120 || rendered.load() < 100; ++step) {
        press("Delay.enabledToggle");
        press("Reverb.typeAdvance");
        press("Filter.typeAdvance");
        const uint8_t masks[4] = {uint8_t(step), 0x55, 0xAA, uint8_t(~step)};
        gate->setMasks(masks, masks);
        gate->listener()->valueChanged(gate);
        uint8_t selection[28] = {};
        selection[step % 28] = 1;
        matrix->setSelection(selection);
        matrix->listener()->valueChanged(matrix);
        mix->setValue(float(step % 128) / 127.0f);
        mix->listener()->valueChanged(mix);
        editor->idle();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(record.masterDelay[0], step % 2);
    EXPECT_EQ(record.reverb[1], (reverbType + step) % 3);
    EXPECT_EQ(uint8_t(record.tranceGate[41]), uint8_t(step - 1));
    const int last = (step - 1) % 28; // the last selection: one cell
    EXPECT_EQ(record.featureMatrix[last / 7][last % 7], 1);
}

} // namespace
} // namespace orvan
