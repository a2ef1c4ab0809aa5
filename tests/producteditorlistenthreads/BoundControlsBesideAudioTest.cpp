#include "editor/SynthEditor.h"
#include "gui/BoundVariable.h"
#include "tests/producteditor/EditorSession.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// The Main layout's controls that show and write a variable (text fields aside).
std::vector<Control*> boundControls(SynthEditor& editor)
{
    std::vector<Control*> controls;
    for (const auto& layout : editor.skin().tables().layouts) {
        if (strcasecmp(layout->name.c_str(), "Main") != 0)
            continue;
        for (const auto& group : layout->groups)
            for (const auto& widget : group->widgets)
                if (Control* c = widget->control.get(); c && c->getBoundVariable() && c->boundType() != BindType::text)
                    controls.push_back(c);
    }
    return controls;
}

// What a control's variable holds, in the control's integer terms.
int32_t storedValue(const Control& c)
{
    const void* variable = c.getBoundVariable();
    switch (c.boundType()) {
    case BindType::int8: return loadBound<int8_t>(variable);
    case BindType::int16: return loadBound<int16_t>(variable);
    case BindType::int32: return loadBound<int32_t>(variable);
    case BindType::flag: return loadBound<uint8_t>(variable) ? c.maximum() : c.minimum();
    default: return INT32_MIN;
    }
}

// A held chord renders on an audio thread, through the arpeggiator, the trance gate, both insert
// slots and every master module, while the user gives every bound control of the Main layout a
// new value, a few rounds over, each change applied to the engine at once. The race detector stays
// quiet, and each variable ends with the last value a control gave it.
TEST(ListenerBesideAudio, EveryBoundControlChangesWhileItRenders)
{
    test::EditorSession session("bound-threads");
    Synth* synth = session.synth;
    SynthEditor* editor = session.editor;
    PresetRecord& record = synth->presetRecord();
    for (int8_t* on : {&record.arpeggiator[32], &record.tranceGate[32], &record.masterInsert[0].header[0],
                       &record.masterInsert[1].header[0], &record.masterFilter[0], &record.masterDelay[0],
                       &record.reverb[0], &record.filterModifier[0], &record.ampModifier[0]})
        *on = 1;
    for (EqBandSection& band : record.outputEq)
        band.bytes[0] = 1;
    std::memset(record.tranceGate + 41, 0x55, 8); // both channels' masks: every other step open
    synth->applyPreset();
    ASSERT_TRUE(editor->open(nullptr));
    const std::vector<Control*> controls = boundControls(*editor);
    ASSERT_GT(controls.size(), 300u);

    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::atomic<int> audible{0};
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    synth->processReplacing(nullptr, outputs, 64); // the arpeggiator starts, clearing the notes
    for (int key : {48, 55, 60, 64})
        synth->noteOn(0, key, 100, 0);
    std::thread audio([&] {
        for (int block = 0; !stop.load(); ++block) {
            synth->processReplacing(nullptr, outputs, 64 + (block % 7) * 64);
            rendered.fetch_add(1);
            if (std::any_of(left.begin(), left.end(), [](float x) { return x != 0.0f; }))
                audible.fetch_add(1);
        }
    });
    // The edits may well silence the chord, so it must sound before they begin (on a loaded
    // machine the audio thread may start late).
    while (audible.load() == 0 && rendered.load() < 1000)
        std::this_thread::yield();
    const int audibleBeforeEdits = audible.load();
    // The last value each variable was given, by the last control given one.
    std::map<const void*, std::pair<const Control*, int32_t>> last;
    for (int round = 0; round < 3 || rendered.load() < 100; ++round) {
        for (size_t i = 0; i < controls.size(); ++i) {
            Control* c = controls[i];
            // Switches keep their state, so that the code behind them runs; the rest step through their range.
            const bool isSwitch = strcasestr(c->fullName(), "enabled") != nullptr;
            c->setValue(isSwitch ? c->getValue() : float((i + size_t(round) * 5) % 9) / 8.0f);
            last[c->getBoundVariable()] = {c, c->getIntValue()};
            c->listener()->valueChanged(c);
        }
        editor->idle();
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(audibleBeforeEdits, 0); // the master chain runs only on a sounding output
    for (const auto& [variable, change] : last)
        EXPECT_EQ(storedValue(*change.first), change.second) << change.first->fullName();
}

} // namespace
} // namespace orvan
