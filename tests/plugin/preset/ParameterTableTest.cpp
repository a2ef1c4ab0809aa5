// The parameter operations of the synth base in-process, and the display kinds the product's
// table does not use.

#include "plugin/ParameterTable.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace orvan {
namespace {

// Several rows give an integer and a value that disagree, to pin which one a kind reads: YesNo
// with 0 and 1.0 says "no", so it follows the integer, while Percent with 0 and 0.5 says "50%". An
// unknown kind gives an empty text.
TEST(ParameterTableTest, DisplayKinds)
{
    using K = ParameterDisplayKind;
    struct Case {
        K kind;
        int32_t integer;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {K::Integer, -127, 0.0f, "-127"}, {K::TrueFalse, 1, 1.0f, "true"},   {K::TrueFalse, 0, 0.0f, "false"},
        {K::YesNo, -3, 0.0f, "yes"},      {K::YesNo, 0, 1.0f, "no"},         {K::EnabledBypass, 1, 0.0f, "enabled"},
        {K::EnabledBypass, 0, 1.0f, "bypass"}, {K::Empty, 5, 0.5f, ""},      {K::Percent, 0, 1.0f, "100%"},
        {K::Percent, 0, 0.5f, "50%"},     {K::Percent, 0, 0.0f, "0%"},       {K::Fraction, 0, 0.25f, "0.25"},
        {K::Fraction, 0, 1.0f, "1.00"},   {K(99), 1, 1.0f, ""},
    };
    for (const Case& c : cases) {
        char text[16];
        // The filler makes a missing terminator visible, and the Empty kind pass only if it really
        // writes one.
        std::memset(text, 'x', sizeof(text));
        formatParameterValue(c.kind, c.integer, c.value, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << int(c.kind) << " " << c.integer << " " << c.value;
    }
    char small[4];
    formatParameterValue(K::EnabledBypass, 1, 1.0f, small, sizeof(small));
    EXPECT_STREQ(small, "ena"); // bounded by the buffer
}

// Expected results are the nearest integer with exact halves going down: 0.5 of 127 is 63.5 and
// gives 63, while 0.999 of 127 is about 126.87 and gives 127. Values outside 0..1 end at the
// limits.
TEST(ParameterTableTest, Quantiser)
{
    struct Case {
        float value;
        float range;
        int32_t minimum;
        int32_t integer;
    };
    const Case cases[] = {
        {0.5f, 127, 0, 63},   {1.0f, 127, 0, 127}, {0.0f, 127, 0, 0},      {0.999f, 127, 0, 127},
        {0.0f, 254, -127, -127}, {0.5f, 254, -127, 0}, {1.0f, 254, -127, 127}, {0.5f, 1, 0, 0},
        {0.51f, 1, 0, 1},     {2.0f, 127, 0, 127}, {-1.0f, 127, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantizeParameter(c.value, c.range, c.minimum), c.integer) << c.value << " " << c.range;
    EXPECT_EQ(normalizeParameter(5, 0.0f, 5), 0.0f); // an empty range divides nothing
    // Every integer of 0..127 survives the trip through its normalised value.
    for (int32_t i = 0; i <= 127; ++i)
        ASSERT_EQ(quantizeParameter(normalizeParameter(i, 127, 0), 127, 0), i);
    // The same trip over a signed range: 254 steps from -127, so -127 normalises to 0 and 127 to
    // 1.
    for (int32_t i = -127; i <= 127; ++i)
        ASSERT_EQ(quantizeParameter(normalizeParameter(i, 254, -127), 254, -127), i);
}

// What the host callback received.
struct Captured {
    std::vector<vst::VstMidiEvent> events;
    std::vector<std::pair<int32_t, float>> automation;
};
// The host callback is a plain function and cannot carry state, so it finds the current fixture's
// capture here. It is null outside a test of that fixture.
Captured* captured = nullptr;

intptr_t capturingHost(vst::AEffect*, int32_t opcode, int32_t index, intptr_t, void* ptr, float opt)
{
    // Without a capture the version query is still answered and the rest is ignored.
    if (!captured)
        return opcode == vst::audioMasterVersion ? 2400 : 0;
    if (opcode == vst::audioMasterProcessEvents) {
        auto* list = static_cast<vst::VstEvents*>(ptr);
        // Each event is copied by value, so the tests can inspect it after the sender's list is
        // gone. The cast takes every event as MIDI; the tests check the type field afterwards.
        for (int32_t i = 0; i < list->numEvents; ++i)
            captured->events.push_back(*reinterpret_cast<vst::VstMidiEvent*>(list->events[i]));
        return 1;
    }
    if (opcode == vst::audioMasterAutomate)
        captured->automation.emplace_back(index, opt);
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

struct SynthParameters : ::testing::Test {
    Captured host;
    std::unique_ptr<Synth> synth;
    void SetUp() override
    {
        // The capture is set before the synth exists so that calls made during construction have a
        // target. Clearing host afterwards drops them, and the pointer stays valid because only
        // the contents are replaced.
        captured = &host;
        synth = std::make_unique<Synth>(&capturingHost);
        host = {};
    }
    void TearDown() override
    {
        // The synth goes first, while a callback from its destructor can still reach the capture.
        synth.reset();
        captured = nullptr;
    }
};

// One synth serves all rows, so each row sets its own resumed or suspended state first.
TEST_F(SynthParameters, AutomatedChangesSendTheControllerOnlyWhileResumed)
{
    struct Case {
        bool resumed;
        int32_t index;
        float value;
        int controller; // -1: nothing goes out
        int data2;
    };
    const Case cases[] = {
        {true, 1, 1.0f, 74, 127}, {true, 1, 0.5f, 74, 63}, {true, 14, 0.0f, 44, 0},
        {true, 4, 0.7f, -1, 0},   // "Delay.modulation" has no controller
        {true, 36, 1.0f, -1, 0},  // no such parameter
        {true, 1, 3.0f, 74, 127}, // clamped before it goes out
        {false, 1, 1.0f, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.value << (c.resumed ? " resumed" : " suspended"));
        if (c.resumed)
            synth->resume();
        else
            synth->suspend();
        // Cleared after the state change, so only what setParameterAutomated sends is counted.
        host = {};
        synth->setParameterAutomated(c.index, c.value);
        if (c.controller < 0) {
            EXPECT_TRUE(host.events.empty());
            continue;
        }
        // A fatal check, because the next line indexes the first event.
        ASSERT_EQ(host.events.size(), 1u);
        const vst::VstMidiEvent& e = host.events[0];
        EXPECT_EQ(e.type, vst::kVstMidiType);
        EXPECT_EQ(e.byteSize, 24);
        EXPECT_EQ(e.deltaFrames, 0);
        // midiData holds chars, and where char is signed 0xB0 would compare as a negative number
        // without the cast.
        EXPECT_EQ(uint8_t(e.midiData[0]), 0xB0);
        EXPECT_EQ(e.midiData[1], c.controller);
        EXPECT_EQ(e.midiData[2], c.data2);
        EXPECT_EQ(e.flags | e.noteLength | e.noteOffset | e.detune, 0);
        ASSERT_EQ(host.automation.size(), 1u);
        EXPECT_EQ(host.automation[0].first, c.index);
    }
}

TEST_F(SynthParameters, BoundBytesAndStoredValues)
{
    // A reference to the live record, so bytes written through it are the ones the bound
    // parameters read.
    PresetRecord& r = synth->presetRecord();
    synth->setParameter(1, 0.5f);
    EXPECT_EQ(r.masterFilter[2], 63);
    // A byte changed behind the parameter's back: getParameter follows it, the display shows
    // the value stored last until then.
    r.masterFilter[2] = 127;
    char text[16];
    // The display has to be read before getParameter, since that call refreshes the stored value
    // from the byte.
    synth->getParameterDisplay(1, text);
    EXPECT_STREQ(text, "63");
    EXPECT_FLOAT_EQ(synth->getParameter(1), 1.0f);
    synth->getParameterDisplay(1, text);
    EXPECT_STREQ(text, "127");
    // An out-of-range byte reads as a value within 0..1.
    r.masterFilter[0] = 5;
    EXPECT_FLOAT_EQ(synth->getParameter(0), 1.0f);
    r.masterFilter[2] = -20;
    EXPECT_FLOAT_EQ(synth->getParameter(1), 0.0f);
    // The automation sources are bound to nothing.
    synth->setParameter(30, 0.25f);
    // The value comes back unquantised: a step of 1/127 would have turned 0.25 into 32/127, about
    // 0.252.
    EXPECT_FLOAT_EQ(synth->getParameter(30), 0.25f);
}

// Names are built printf style and must match as a whole, ignoring case; a miss gives -1.
// Automation 3 is index 30, and 8 is 35.
TEST_F(SynthParameters, LookupsByName)
{
    struct Case {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {{"Filter.cutoff", 1}, {"filter.CUTOFF", 1}, {"Internal.Automation8", 35},
                          {"Filter", -1},       {"", -1},             {"Filter.cutoffX", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(synth->findParameter("%s", c.name), c.index) << c.name;
    EXPECT_EQ(synth->findParameter("Internal.Automation%d", 3), 30);

    // With the range cut to 0..10, 0.5 displays as 5.
    synth->setParameterRange("Output.%s", 0, 10, "volume");
    synth->setParameter(13, 0.5f);
    char text[16];
    synth->getParameterDisplay(13, text);
    EXPECT_STREQ(text, "5");
    synth->setParameterRange("No.such", 0, 10); // ignored
    int8_t spare = 0;
    synth->bindParameter("No.such", &spare, ParameterStorage::Int8); // ignored
    EXPECT_EQ(spare, 0);

    // Binding reads the variable and reports it to the host.
    int16_t wide = 100;
    host = {};
    // The trailing 1 fills the %d and selects index 28. The variable's 100 is read over the range
    // of 127, and a later setParameter writes back through the same pointer.
    synth->bindParameter("Internal.Automation%d", &wide, ParameterStorage::Int16, 1);
    EXPECT_FLOAT_EQ(synth->getParameter(28), 100.0f / 127.0f);
    ASSERT_EQ(host.automation.size(), 1u);
    EXPECT_EQ(host.automation[0].first, 28);
    synth->setParameter(28, 1.0f);
    EXPECT_EQ(wide, 127);
}

} // namespace
} // namespace orvan
