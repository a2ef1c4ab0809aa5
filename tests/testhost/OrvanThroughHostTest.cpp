// The built Orvan.so through the test host in the situations a DAW creates: every call
// must pass the host's checks and give finite output.

#include "tools/testhost/Describe.h"
#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvan::testhost {
namespace {

const std::string kOrvan = std::string(ORVAN_BINARY_DIR) + "/Orvan.so";

// Only the file's existence is tested, so a present but unloadable library still goes on to
// Plugin::load and fails there. A missing one makes the tests skip, not fail.
bool built()
{
    struct stat s;
    return ::stat(kOrvan.c_str(), &s) == 0;
}

TEST(OrvanThroughHost, PassesTheHostChecksInEverySetting)
{
    if (!built())
        GTEST_SKIP() << kOrvan << " is not built";
    // Each row is one host setup, run on a freshly loaded plugin, and its first field names the
    // row in a failure message. Empty optionals are handed to HostConfig as empty, so a row
    // overrides only the values it fills in. The long-call row announces 64 frames and then asks
    // for 3000 in each call.
    const struct {
        const char* what;
        float rate;
        int32_t blockSize;
        int32_t framesPerCall; // above blockSize: a host that calls with more than it announced
        bool provideTime;
        bool accumulate;
        std::optional<double> timeInfoRate;
        std::optional<uint32_t> mxcsr;
        std::optional<uint16_t> x87;
        int32_t processLevel;
    } cases[] = {
        {"plain", 44100, 512, 512, true, false, {}, {}, {}, vst::kVstProcessLevelRealtime},
        {"48 kHz, odd blocks", 48000, 333, 333, true, false, {}, {}, {}, vst::kVstProcessLevelRealtime},
        {"one frame", 44100, 1, 1, true, false, {}, {}, {}, vst::kVstProcessLevelRealtime},
        {"no time info", 44100, 256, 256, false, false, {}, {}, {}, vst::kVstProcessLevelRealtime},
        {"accumulating", 44100, 256, 256, true, true, {}, {}, {}, vst::kVstProcessLevelOffline},
        {"calls longer than the block size", 44100, 64, 3000, true, false, {}, {}, {}, vst::kVstProcessLevelRealtime},
        {"time info rate 0", 44100, 512, 512, true, false, 0.0, {}, {}, vst::kVstProcessLevelRealtime},
        {"sample rate never set", 0, 512, 512, true, false, {}, {}, {}, vst::kVstProcessLevelRealtime},
        {"host flushes denormals", 44100, 512, 512, true, false, {}, 0x9FC0u, {}, vst::kVstProcessLevelRealtime},
        {"host x87 at 53 bits", 44100, 512, 512, true, false, {}, {}, uint16_t(0x027F), vst::kVstProcessLevelRealtime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostConfig config;
        config.provideTime = c.provideTime;
        config.timeInfoSampleRate = c.timeInfoRate;
        config.mxcsr = c.mxcsr;
        config.x87ControlWord = c.x87;
        config.processLevel = c.processLevel;
        std::string error;
        auto plugin = Plugin::load(kOrvan, config, &error);
        ASSERT_TRUE(plugin) << error;
        // The row with rate 0 leaves the call out, so the plugin has to render with no rate from
        // setSampleRate.
        if (c.rate > 0)
            plugin->setSampleRate(c.rate);
        plugin->setBlockSize(c.blockSize);
        plugin->setAccumulating(c.accumulate);
        plugin->resume();
        // The events are given out of step with the block length on purpose. The note-off offset
        // is past the end of the first call: 517 for calls of 512 frames, and 6 for calls of one
        // frame, where the controller and bend offsets 1 and 2 are past it too. Eight calls leave
        // room for these offsets even at one frame each.
        plugin->noteOn(0, 60, 100);
        plugin->controlChange(1, 1, 64);
        plugin->pitchBend(2, 2000);
        plugin->noteOff(c.framesPerCall + 5, 60);
        for (int i = 0; i < 8; ++i)
            for (const auto& channel : plugin->processBlock(c.framesPerCall))
                ASSERT_EQ(measure(channel).nonFinite, 0u);
        // A call with zero frames comes after real audio and before suspend. Its output is not
        // looked at; the violation count below covers it.
        plugin->processBlock(0);
        plugin->suspend();
        // The message after << is evaluated only when the expectation fails, so front() is not
        // called on an empty list when the count is 0.
        EXPECT_EQ(plugin->violationTotal(), 0u) << plugin->violations().front().message;
        EXPECT_TRUE(plugin->warnings().empty()) << plugin->warnings().front();
    }
}

TEST(OrvanThroughHost, TwoInstancesRunSideBySide)
{
    if (!built())
        GTEST_SKIP() << kOrvan << " is not built";
    std::string error;
    auto first = Plugin::load(kOrvan, {}, &error);
    auto second = Plugin::load(kOrvan, {}, &error);
    ASSERT_TRUE(first && second) << error;
    // Both instances are set up and resumed before either renders, so their lifetimes and active
    // states overlap.
    for (auto* p : {first.get(), second.get()}) {
        p->setSampleRate(44100);
        p->setBlockSize(128);
        p->resume();
    }
    first->renderFrames(1000);
    second->renderFrames(1000);
    // Destroying one instance between two renders of the other shows whether the survivor depends
    // on anything the first one tore down.
    first.reset();
    second->renderFrames(1000);
    EXPECT_EQ(second->violationTotal(), 0u);
}

} // namespace
} // namespace orvan::testhost
