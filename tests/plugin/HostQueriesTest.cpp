/*
 * Puts to a created plug-in the questions and settings a host sends through the dispatcher, and
 * checks both the answers and the state they leave in the Synth. An Instance opens the effect and
 * closes it again when the test ends, and text() fetches string answers. Two tests work without
 * it: one calls vendorVersionOf directly, the other builds a Synth for each host product name. The
 * later tests follow block size, sample rate and the on/off switch into buffers, counters and
 * callbacks.
 */
#include "tools/testhost/InProcessHost.h"

#include "plugin/PluginConstants.h"
#include "plugin/entry/PluginEntry.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvan;
using namespace orvan::test;

namespace {

// The host is declared before the effect because creating the effect already calls back into it.
// Members are destroyed after the destructor body has run, so the host is also still there during
// effClose.
struct Instance {
    TestHost host;
    vst::AEffect* effect = VSTPluginMain(&TestHost::callback);
    ~Instance()
    {
        if (effect)
            dispatch(effect, vst::effClose);
    }
    // Needs a non-null effect, since the cast goes through the object behind the record.
    Synth& synth() { return *static_cast<Synth*>(vst::AudioEffect::fromAeffect(effect)); }
};

std::string text(vst::AEffect* e, int32_t opcode, int32_t index = 0)
{
    // Starts zeroed, so a query that writes nothing yields an empty string instead of stray bytes.
    char buffer[256] = {};
    dispatch(e, opcode, index, 0, buffer);
    return buffer;
}

} // namespace

TEST(HostQueries, RecordAndNames)
{
    Instance i;
    ASSERT_NE(i.effect, nullptr);
    vst::AEffect* e = i.effect;
    EXPECT_EQ(e->magic, vst::kEffectMagic);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, i.synth().parameterCount());
    EXPECT_EQ(e->uniqueID, vst::fourCharCode("ORVA"));
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->flags & (vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsIsSynth),
              vst::effFlagsCanReplacing | vst::effFlagsProgramChunks | vst::effFlagsIsSynth);
    EXPECT_NE(e->flags & vst::effFlagsHasEditor, 0);
    EXPECT_EQ(text(e, vst::effGetEffectName), "Vemo Orvan");
    EXPECT_EQ(text(e, vst::effGetVendorString), "Vemo");
    EXPECT_EQ(text(e, vst::effGetProductString), "Orvan");
    EXPECT_EQ(dispatch(e, vst::effGetVendorVersion), 2200);
    EXPECT_EQ(dispatch(e, vst::effGetPlugCategory), vst::kPlugCategSynth);
    EXPECT_EQ(dispatch(e, vst::effGetVstVersion), 2400);
    EXPECT_STREQ(i.synth().getVersionText(), "2.2.0");
    EXPECT_STREQ(i.synth().getPluginKind(), "VST");
}

TEST(HostQueries, CanDo)
{
    Instance i;
    // The match is exact: a different capital, a trailing blank or an empty string counts as
    // unknown and gives 0, while -1 is a definite no.
    const struct {
        const char* what;
        intptr_t answer;
    } cases[] = {
        {"receiveVstEvents", 1},  {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
        {"sendVstMidiEvent", 1},  {"midiProgramNames", -1},   {"sendVstEvents", 0},
        {"ReceiveVstEvents", 0},  {"receiveVstEvents ", 0},   {"", 0},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", c.what);
        EXPECT_EQ(dispatch(i.effect, vst::effCanDo, 0, 0, buffer), c.answer) << c.what;
    }
}

TEST(HostQueries, VendorVersionLimitsPatchAndBuild)
{
    // The four bytes weigh 1000, 100, 10 and 1, and the lower two stop at 9 so they can't spill
    // into the next digit. 0x02020C00 has 12 in the third byte: 2000 + 200 + 90 = 2290. 0x01000203
    // gives 1000 + 0 + 20 + 3 = 1023.
    const struct {
        uint32_t packed;
        int32_t version;
    } cases[] = {{0x02020000u, 2200}, {0x02020C00u, 2290}, {0x0202000Fu, 2209}, {0x01000203u, 1023}};
    for (const auto& c : cases)
        EXPECT_EQ(vendorVersionOf(c.packed), c.version) << std::hex << c.packed;
}

TEST(HostQueries, OutputPins)
{
    Instance i;
    // One more than the plug-in has outputs, so index 2 shows the refusal of a pin that does not
    // exist.
    vst::VstPinProperties pins[3] = {};
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_EQ(dispatch(i.effect, vst::effGetOutputProperties, n, 0, &pins[n]), n < 2 ? 1 : 0);
    for (int32_t n = 0; n < 2; ++n) {
        EXPECT_STREQ(pins[n].label, "Orvan");
        EXPECT_STREQ(pins[n].shortLabel, "Orvan");
        EXPECT_EQ(pins[n].flags, 7);
        EXPECT_EQ(pins[n].arrangementType, vst::kSpeakerArrStereo);
    }
    vst::VstPinProperties input{};
    EXPECT_EQ(dispatch(i.effect, vst::effGetInputProperties, 0, 0, &input), 0);
}

TEST(HostQueries, ProgramNameKeepsTwentyThreeCharacters)
{
    Instance i;
    char name[32] = "abcdefghijklmnopqrstuvwxyz1234";
    dispatch(i.effect, vst::effSetProgramName, 0, 0, name);
    char back[64];
    // Filling with 'x' shows that the zero at index 23 was written by the plug-in and was not
    // there before. The name has 30 characters, of which 23 and the terminator come back.
    std::memset(back, 'x', sizeof back);
    dispatch(i.effect, vst::effGetProgramName, 0, 0, back);
    EXPECT_STREQ(back, "abcdefghijklmnopqrstuvw");
    for (int n = 23; n < 24; ++n)
        EXPECT_EQ(back[n], 0);
}

TEST(HostQueries, PluginKindFromHostProduct)
{
    // Letter case is ignored and text after the match is allowed, but a name one letter short,
    // such as "Vemo AUVS", falls back to "VST".
    const struct {
        const char* product;
        const char* kind;
    } cases[] = {
        {"Orvan Test Host", "VST"}, {"vemo auvst wrapper", "AU"}, {"Vemo AUVS", "VST"},
        {"VEMO RTASVST", "RTAS"},   {"Vemo RTASVS", "VST"},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.product = c.product;
        Synth synth(&TestHost::callback);
        EXPECT_STREQ(synth.getPluginKind(), c.kind) << c.product;
    }
}

TEST(HostQueries, BlockSizeGivesStrideAndKeepsBuffers)
{
    Instance i;
    // The stride is the block size rounded up to a multiple of 16, plus 16 more: 1 gives 16 + 16 =
    // 32, 17 gives 32 + 16 = 48, and 512, already a multiple, gives 528.
    const struct {
        int32_t frames;
        int32_t stride;
    } cases[] = {{1, 32}, {16, 32}, {17, 48}, {512, 528}, {1024, 1040}};
    for (const auto& c : cases) {
        dispatch(i.effect, vst::effSetBlockSize, 0, c.frames);
        EXPECT_EQ(i.synth().stride(), c.stride) << c.frames;
        float* first = i.synth().outputBuffer(0);
        // Setting the same size again must leave the buffers where they are, so the address taken
        // before stays valid.
        dispatch(i.effect, vst::effSetBlockSize, 0, c.frames);
        EXPECT_EQ(i.synth().outputBuffer(0), first);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
        // Own outputs, work and scratch buffers follow each other, a stride apart.
        EXPECT_EQ(i.synth().outputBuffer(1) - first, c.stride);
        EXPECT_EQ(i.synth().workBuffer(0) - first, 2 * c.stride);
        // Two outputs and sixteen work buffers come first, so scratch buffer 0 lies 18 strides in
        // and buffer 15 lies at 18 + 15 = 33.
        EXPECT_EQ(i.synth().scratchBuffer(15) - first, (2 + 31) * c.stride);
    }
}

TEST(HostQueries, SampleRateChangeRestartsElapsedSamplesOnce)
{
    Instance i;
    Synth& s = i.synth();
    dispatch(i.effect, vst::effSetBlockSize, 0, 100);
    dispatch(i.effect, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(i.effect, vst::effMainsChanged, 0, 1);
    StereoBlock block(100);
    for (int n = 0; n < 10; ++n)
        i.effect->processReplacing(i.effect, nullptr, block.outputs(), 100);
    // Ten blocks of 100 frames. Sending the rate already in use keeps this count; only a real
    // change sets it back to 0.
    EXPECT_EQ(s.elapsedSamples(), 1000);
    dispatch(i.effect, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_EQ(s.elapsedSamples(), 1000);
    dispatch(i.effect, vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(s.elapsedSamples(), 0);
    // The factor is relative to 44,100 Hz, here about 0.919, so that a ramp takes the same time at
    // a higher rate with smaller steps.
    EXPECT_FLOAT_EQ(s.rampFactor(), 44100.0f / 48000.0f);
}

TEST(HostQueries, ResumeAsksForMidi)
{
    Instance i;
    EXPECT_FALSE(i.synth().isRunning());
    dispatch(i.effect, vst::effMainsChanged, 0, 1);
    EXPECT_TRUE(i.synth().isRunning());
    EXPECT_EQ(i.host.wantMidiCalls, 1);
    dispatch(i.effect, vst::effMainsChanged, 0, 0);
    EXPECT_FALSE(i.synth().isRunning());
}
