// The test host against an instrument that commits each fault on request.

#include "platform/FloatingPointGuard.h"
#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace orvan::testhost {
namespace {

// Loads a scripted plug-in into this process and checks what the host records about it. The loader
// below gives most tests a resumed instance at 48000 Hz with blocks of 256, and they then queue
// MIDI by frame and pull audio block by block. Faults, automation, edits and echoed events pile up
// in the Plugin object and are read afterwards, so a test that needs clean counts loads a new
// instance. Parameter 0 selects the fault to commit. A failed load returns null, which callers
// must assert on before going further.
std::unique_ptr<Plugin> loadFixture(const HostConfig& config = {})
{
    std::string error;
    auto plugin = Plugin::load(FIXTURE_PLUGIN, config, &error);
    // ASSERT_TRUE cannot be used here, as it returns without a value.
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
        plugin->setSampleRate(48000);
        plugin->setBlockSize(256);
        plugin->resume();
    }
    return plugin;
}

// Maps a fault number to the 0 to 1 range of a parameter: mode 3 becomes 0.3.
float modeValue(int mode) { return static_cast<float>(mode) / 10.0f; }

TEST(FixtureHost, FindsEitherEntryPoint)
{
    const struct {
        const char* path;
        const char* entry;
    } cases[] = {{FIXTURE_PLUGIN, "VSTPluginMain"}, {FIXTURE_MAIN_PLUGIN, "main"}};
    for (const auto& c : cases) {
        std::string error;
        auto plugin = Plugin::load(c.path, {}, &error);
        ASSERT_TRUE(plugin) << error;
        // The names tell which export was used, so a plug-in that has only main is seen to go
        // through the fallback.
        EXPECT_EQ(plugin->entryName(), c.entry);
        EXPECT_EQ(plugin->effectName(), "Fixture Synth");
    }
}

TEST(FixtureHost, LoadFailuresComeBackWithAReason)
{
    // damage is passed to the fixture through an environment variable, and null means an intact
    // record. The second path is a real library without a plug-in entry; being a bare name, it is
    // found by the dynamic loader's search.
    const struct {
        const char* path;
        int32_t vstVersion;
        const char* damage;
        const char* reason;
    } cases[] = {
        {"/nonexistent/plugin.so", 2400, nullptr, "No such file"},
        {"libz.so.1", 2400, nullptr, "exports neither VSTPluginMain nor main"},
        {FIXTURE_PLUGIN, 0, nullptr, "returned no effect"}, // a host that answers 0 to the version query
        {FIXTURE_PLUGIN, 2400, "magic", "lacks the 'VstP' magic"},
        {FIXTURE_PLUGIN, 2400, "outputs", "implausible channel counts"},
    };
    for (const auto& c : cases) {
        // The environment belongs to the whole process, so each row sets or clears the variable
        // and does not inherit the previous row's value.
        if (c.damage)
            setenv("FIXTURE_DAMAGED_RECORD", c.damage, 1);
        else
            unsetenv("FIXTURE_DAMAGED_RECORD");
        HostConfig config;
        config.vstVersion = c.vstVersion;
        std::string error;
        EXPECT_FALSE(Plugin::load(c.path, config, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Later tests in this process would otherwise load a damaged fixture.
    unsetenv("FIXTURE_DAMAGED_RECORD");
}

TEST(FixtureHost, AnswersTheQueriesOfADaw)
{
    auto plugin = loadFixture();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->vendorString(), "Orvan Tests");
    EXPECT_EQ(plugin->productString(), "Fixture");
    EXPECT_EQ(plugin->vendorVersion(), 1234);
    EXPECT_EQ(plugin->vstVersion(), 2400);
    EXPECT_EQ(plugin->plugCategory(), vst::kPlugCategSynth);
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(plugin->canDo("receiveVstEvents"), 0);
    EXPECT_EQ(plugin->parameterName(1), "Gain");
    EXPECT_EQ(plugin->parameterLabel(1), "dB");
    // 0.25 is exact in binary, so the value can be compared without a tolerance.
    plugin->setParameter(1, 0.25f);
    EXPECT_EQ(plugin->getParameter(1), 0.25f);
    EXPECT_EQ(plugin->parameterDisplay(1), "0.25");
    plugin->setProgramName("Lead");
    EXPECT_EQ(plugin->programName(), "Lead");

    const std::vector<uint8_t> state{1, 2, 3};
    // Stored once as a preset. The fixture puts P or B in front when asked for the chunk, which
    // shows that the preset flag reaches it on reading.
    plugin->setChunk(state, true);
    EXPECT_EQ(plugin->getChunk(true), (std::vector<uint8_t>{'P', 1, 2, 3}));
    EXPECT_EQ(plugin->getChunk(false), (std::vector<uint8_t>{'B', 1, 2, 3}));
    EXPECT_TRUE(plugin->warnings().empty());
    EXPECT_TRUE(plugin->violations().empty());
}

TEST(FixtureHost, EveryFaultIsReportedAsItsOwnKind)
{
    const struct {
        int mode;
        ViolationKind kind;
        bool needsAllocationTracking;
    } cases[] = {
        {1, ViolationKind::OutputOverrun, false},   {2, ViolationKind::MxcsrChanged, false},
        {3, ViolationKind::X87Changed, false},      {4, ViolationKind::AudioAllocation, true},
        {5, ViolationKind::OutputNotWritten, false}, {6, ViolationKind::AudioAllocation, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Passes over this row alone; the other faults are still checked when allocations cannot
        // be tracked.
        if (c.needsAllocationTracking && !allocationTrackingAvailable())
            continue;
        // Violation counts build up per instance, so each fault starts from zero.
        auto plugin = loadFixture();
        ASSERT_TRUE(plugin);
        plugin->setParameter(0, modeValue(c.mode));
        plugin->noteOn(0, 60, 100); // processEvents is called only for a block with events
        plugin->processBlock(256);
        // A second, shorter block, so the fault is also met when the frame count is below the
        // announced block size.
        plugin->processBlock(100);
        EXPECT_GE(plugin->violationCount(c.kind), 1u);
        // Total equal to the expected kind means that no other kind was reported beside it.
        EXPECT_EQ(plugin->violationTotal(), plugin->violationCount(c.kind)) << plugin->violations()[0].message;
        ASSERT_FALSE(plugin->violations().empty());
        // The fault has to be pinned to the first block, not noticed a block late.
        EXPECT_EQ(plugin->violations()[0].block, 0);
        // The host's own state is back after the call, whatever the plug-in left.
        EXPECT_EQ(readMxcsr() & 0x8000u, 0u);
    }
}

TEST(FixtureHost, WellBehavedPluginKeepsTheHostsFloatingPointState)
{
    HostConfig config;
    config.mxcsr = 0x9FC0;          // flush-to-zero and denormals-are-zero on
    config.x87ControlWord = 0x027F; // 53-bit precision
    auto plugin = loadFixture(config);
    ASSERT_TRUE(plugin);
    plugin->noteOn(3, 64, 127);
    // Covers a single frame, an empty block and one longer than the 256 set at loading.
    for (int32_t frames : {256, 1, 0, 1000})
        plugin->processBlock(frames);
    // The message after << is evaluated only on failure, so indexing the list does no harm when it
    // is empty.
    EXPECT_EQ(plugin->violationTotal(), 0u) << plugin->violations()[0].message;
    EXPECT_EQ(plugin->audioThreadAllocations().allocations, 0u);
}

TEST(FixtureHost, MidiArrivesAtItsFrameAcrossBlocks)
{
    auto plugin = loadFixture();
    ASSERT_TRUE(plugin);
    // Frames count from the start of the render, not from a block: 300 - 256 = 44 in the second
    // block.
    plugin->noteOn(100, 60, 127);
    plugin->noteOff(300, 60); // frame 44 of the second block
    // Held by value, so these samples remain valid after the next call to processBlock.
    const auto first = plugin->processBlock(256);
    EXPECT_EQ(first[0][99], 0.0f);
    EXPECT_EQ(first[0][100], 1.0f);
    EXPECT_EQ(first[0][255], 1.0f);
    // The note-off lies beyond this block and must stay queued.
    EXPECT_EQ(plugin->pendingMidi(), 1u);
    const auto second = plugin->processBlock(256);
    EXPECT_EQ(second[0][43], 1.0f);
    EXPECT_EQ(second[0][44], 0.0f);
    EXPECT_EQ(plugin->pendingMidi(), 0u);

    // The fixture answers a note-on with one an octave higher, 60 + 12 = 72, at the same frame.
    // The note-off brings no echo, so one event is expected from two blocks.
    const auto echoes = plugin->outputEvents();
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].block, 0);
    EXPECT_EQ(echoes[0].deltaFrames, 100);
    EXPECT_EQ(echoes[0].midi[0], 0x90);
    EXPECT_EQ(echoes[0].midi[1], 72);
    EXPECT_TRUE(plugin->violations().empty());
}

TEST(FixtureHost, RecordsAutomationAndEdits)
{
    auto plugin = loadFixture();
    ASSERT_TRUE(plugin);
    // Sent at frame 5. The fixture answers controller 20 by automating parameter 1 from inside its
    // process call, with 127 arriving as 1.0.
    plugin->controlChange(5, 20, 127);
    plugin->processBlock(64);
    const auto automation = plugin->automation();
    ASSERT_EQ(automation.size(), 2u);
    // The entry automates before it returns the effect record.
    EXPECT_EQ(automation[0].index, 2);
    EXPECT_EQ(automation[0].value, 0.5f);
    EXPECT_FALSE(automation[0].duringProcess);
    EXPECT_EQ(automation[1].index, 1);
    EXPECT_EQ(automation[1].value, 1.0f);
    EXPECT_TRUE(automation[1].duringProcess);
    const auto edits = plugin->edits();
    // One begin and one end, both from the controller; the automation made in the entry has no
    // edit around it.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_TRUE(edits[0].begin);
    EXPECT_FALSE(edits[1].begin);
    EXPECT_EQ(edits[1].index, 1);
    EXPECT_EQ(plugin->callbackCount(vst::audioMasterAutomate), 2);
    EXPECT_GE(plugin->callbackCount(vst::audioMasterGetTime), 1);
}

TEST(FixtureHost, TimeInfoIsScriptable)
{
    // The fixture writes tempo / 1000 to its second output: 97.5 gives 0.0975. It writes -1 when
    // it gets no time or when the tempo is not marked valid.
    const struct {
        bool provideTime;
        double tempo;
        bool editToZero;
        float expected;
    } cases[] = {
        {true, 120.0, false, 0.12f},
        {true, 97.5, false, 0.0975f},
        {false, 120.0, false, -1.0f},
        {true, 120.0, true, -1.0f}, // the hook clears the tempo-valid flag
    };
    for (const auto& c : cases) {
        HostConfig config;
        config.provideTime = c.provideTime;
        config.tempo = c.tempo;
        // Clears one flag and leaves the tempo value in place, so the result shows whether the
        // plug-in respects the flag.
        if (c.editToZero)
            config.editTime = [](vst::VstTimeInfo& t) { t.flags &= ~vst::kVstTempoValid; };
        auto plugin = loadFixture(config);
        ASSERT_TRUE(plugin);
        EXPECT_FLOAT_EQ(plugin->processBlock(32)[1][0], c.expected);
    }
}

TEST(FixtureHost, AccumulatingProcessAddsToTheHostsBuffers)
{
    HostConfig config;
    // The output buffers start out holding this value. Added to a full-scale note of 1.0 it gives
    // 1.25; a plug-in that overwrote them would give 1.0.
    config.accumulateBase = 0.25f;
    auto plugin = loadFixture(config);
    ASSERT_TRUE(plugin);
    plugin->setAccumulating(true);
    plugin->noteOn(0, 60, 127);
    const auto out = plugin->processBlock(128);
    EXPECT_EQ(out[0][0], 1.25f);
    // The last frame shows that the whole block was added to, not just its start.
    EXPECT_EQ(out[0][127], 1.25f);
    EXPECT_TRUE(plugin->violations().empty());
}

TEST(FixtureHost, RendersInBlocksOfTheBlockSize)
{
    auto plugin = loadFixture();
    ASSERT_TRUE(plugin);
    const auto out = plugin->renderSeconds(0.1); // 4800 frames: 18 full blocks and one of 192
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 4800u);
    // 18 × 256 = 4608 frames, and the remaining 192 make the 19th block.
    EXPECT_EQ(plugin->blocksProcessed(), 19);
    EXPECT_EQ(plugin->samplePosition(), 4800);
}

TEST(FixtureHost, TwoInstancesKeepTheirOwnState)
{
    // Both come from the same library file, so its static data may be shared; the note sent to one
    // must not sound in the other.
    auto a = loadFixture();
    auto b = loadFixture();
    ASSERT_TRUE(a && b);
    a->noteOn(0, 60, 127);
    EXPECT_EQ(a->processBlock(16)[0][0], 1.0f);
    EXPECT_EQ(b->processBlock(16)[0][0], 0.0f);
    // Destroying one instance must leave the library usable for the other, which goes on to
    // process a further block.
    a.reset();
    EXPECT_EQ(b->processBlock(16)[0][0], 0.0f);
}

} // namespace
} // namespace orvan::testhost
