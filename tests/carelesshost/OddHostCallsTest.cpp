// Block sizes, sample rates and chunks no careful host would give: each is refused or read
// for what it is, nothing hangs, and the instance goes on playing its preset.

#include "tests/carelesshost/CarelessHostSupport.h"

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

namespace orvan::carelesshost {
namespace {

using vst::effGetChunk;
using vst::effSetBlockSize;
using vst::effSetChunk;
using vst::effSetSampleRate;

TEST(OddHostCalls, BlockSizesBelowOneFrameAreIgnored)
{
    auto reference = sineHost();
    ASSERT_TRUE(reference);
    const auto expected = playTone(*reference);
    expectTone(expected);
    for (intptr_t size : {intptr_t(0), intptr_t(-1), intptr_t(-32768), intptr_t(INT32_MIN)}) {
        SCOPED_TRACE(size);
        auto p = sineHost();
        ASSERT_TRUE(p);
        p->dispatch(effSetBlockSize, 0, size);
        EXPECT_EQ(playTone(*p), expected);
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

TEST(OddHostCalls, SampleRatesOutOfRangeAreIgnored)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<float> hostRate;     // effSetSampleRate after the set-up
        std::optional<double> timeInfoRate; // the rate in every time-info record
    };
    const Case cases[] = {
        {"effSetSampleRate 3e12", 3e12f, {}},
        {"effSetSampleRate 3e38", 3e38f, {}},
        {"effSetSampleRate infinite", inf, {}},
        {"effSetSampleRate NaN", nan, {}},
        {"effSetSampleRate 0", 0.0f, {}},
        {"effSetSampleRate negative", -44100.0f, {}},
        {"effSetSampleRate 100 Hz", 100.0f, {}},
        {"time info 2.2e12", {}, 2.2e12},
        {"time info 1e300", {}, 1e300},
        {"time info 1.6 MHz", {}, 1.6e6},
        {"time info 500 Hz", {}, 500.0},
    };
    auto reference = sineHost();
    ASSERT_TRUE(reference);
    const auto expected = playTone(*reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testhost::HostConfig config;
        if (c.timeInfoRate)
            config.timeInfoSampleRate = *c.timeInfoRate;
        auto p = sineHost(config);
        ASSERT_TRUE(p);
        if (c.hostRate)
            p->dispatch(effSetSampleRate, 0, 0, nullptr, *c.hostRate);
        EXPECT_EQ(playTone(*p), expected);
    }
}

// The rates at the ends of the range play; after them, and after a rate the instance never
// took, the tone at 44.1 kHz is whole again (no state left infinite or NaN).
TEST(OddHostCalls, ExtremeRatesLeaveNothingBehind)
{
    for (float rate : {1000.0f, 1.5e6f, 100.0f, 1e-3f}) {
        SCOPED_TRACE(rate);
        auto p = sineHost();
        ASSERT_TRUE(p);
        p->setSampleRate(rate);
        p->noteOn(0, kKey, 100);
        const auto odd = p->renderFrames(4096);
        EXPECT_TRUE(allFinite(odd[0]));
        p->noteOff(0, kKey);
        p->renderFrames(4096);
        p->setSampleRate(kRate);
        expectTone(playTone(*p));
    }
}

// Without any valid rate the instance stays silent, and plays once a valid one comes.
TEST(OddHostCalls, NoValidRateYetMeansSilence)
{
    std::string error;
    auto p = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    ASSERT_TRUE(p) << error;
    p->dispatch(effSetSampleRate, 0, 0, nullptr, 3e12f);
    p->setBlockSize(kBlock);
    p->setChunk(sineChunk(), false);
    p->resume();
    EXPECT_EQ(peak(playTone(*p)), 0.0);
    p->setSampleRate(kRate);
    expectTone(playTone(*p));
}

// Null and empty chunks change nothing and answer 0; our own chunk of the other kind is
// read as what it is, not handed to the import of old records.
TEST(OddHostCalls, ChunksAreReadForWhatTheyAre)
{
    std::vector<uint8_t> empty;
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
        bool passNull;
        bool asPreset;
        intptr_t answer;
    };
    const std::vector<uint8_t> bank = sineChunk(false), preset = sineChunk(true);
    const Case cases[] = {
        {"null as a preset", {}, true, true, 0},
        {"null as a bank", {}, true, false, 0},
        {"empty as a preset", {}, false, true, 0},
        {"a bank chunk passed as a preset", bank, false, true, intptr_t(bank.size())},
        {"a preset chunk passed as a bank", preset, false, false, intptr_t(preset.size())},
    };
    auto reference = sineHost();
    ASSERT_TRUE(reference);
    const auto expected = playTone(*reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = sineHost();
        ASSERT_TRUE(p);
        const std::vector<uint8_t> before = p->getChunk(false);
        std::vector<uint8_t> copy = c.chunk;
        const intptr_t answer = p->dispatch(effSetChunk, c.asPreset ? 1 : 0, intptr_t(copy.size()),
                                            c.passNull ? nullptr : copy.data());
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(playTone(*p), expected);
        const std::vector<uint8_t> after = p->getChunk(false);
        ASSERT_EQ(after.size(), before.size());
        // Past the magic and the random bytes the bank reads back as it was.
        EXPECT_TRUE(std::equal(after.begin() + kChunkEntriesOffset, after.end(), before.begin() + kChunkEntriesOffset));
    }
}

// effGetChunk with a null pointer asks for the size: entries + 288, and nothing changes, not
// even the buffer of the last chunk handed out.
TEST(OddHostCalls, ChunkSizeQueryAnswersTheSizeAndChangesNothing)
{
    auto p = sineHost();
    ASSERT_TRUE(p);
    for (const bool isPreset : {true, false}) {
        SCOPED_TRACE(isPreset ? "preset" : "bank");
        void* data = nullptr;
        const intptr_t size = p->dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
        ASSERT_GT(size, 0);
        const std::vector<uint8_t> held(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        EXPECT_EQ(p->dispatch(effGetChunk, isPreset ? 1 : 0, 0, nullptr), isPreset ? 8800 : 9120);
        EXPECT_EQ(size, isPreset ? 8800 : 9120);
        EXPECT_TRUE(std::equal(held.begin(), held.end(), static_cast<uint8_t*>(data)));
    }
    expectTone(playTone(*p));
}

// A host that breaks the contract: rate and block size change on another thread while blocks
// render. The renderer never sees its buffers go.
TEST(OddHostCalls, RateAndBlockSizeChangesBesideRenderingAreSurvived)
{
    auto p = sineHost();
    ASSERT_TRUE(p);
    p->noteOn(0, kKey, 100);
    std::atomic<bool> stop{false};
    std::thread careless([&] {
        for (int i = 0; !stop.load(); ++i) {
            p->dispatch(effSetBlockSize, 0, i % 2 ? 256 : 4096);
            p->dispatch(effSetSampleRate, 0, 0, nullptr, i % 3 ? 44100.0f : 48000.0f);
        }
    });
    for (int block = 0; block < 400; ++block)
        EXPECT_TRUE(allFinite(p->processBlock(kBlock)[0]));
    stop.store(true);
    careless.join();
    p->noteOff(0, kKey);
    p->renderSeconds(0.2);
    p->setSampleRate(kRate);
    p->setBlockSize(kBlock);
    expectTone(playTone(*p));
}

} // namespace
} // namespace orvan::carelesshost
