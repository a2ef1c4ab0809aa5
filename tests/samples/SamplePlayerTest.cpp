/*
 * Renders zones through the sample player and compares the output with values worked out from the
 * source samples. The zone builders make signals that give away what the player did: a sine shows
 * pitch and interpolation error, an index ramp shows which sample was read, a constant shows gain
 * and pan. Zones pass through the real file loader into a LoadedSet, which owns the sample data
 * and has to outlive the voices playing it. Rig sets rate, tuning and scratch memory first, then
 * start resets the voice, gives it a zone and sets its pitch, and render collects the output block
 * by block.
 */
#include "engine/core/SharedRandom.h"
#include "engine/samples/SamplePlayer.h"
#include "tests/samples/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace orvan;
using sampletest::LoadedSet;
using sampletest::makeZone;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Longest block the scratch memory allows for; render must not be called with a larger block.
constexpr int kMaxBlock = 1024;

// One player with its scratch buffers, rendering one voice into a stereo bus.
struct Rig {
    std::unique_ptr<SamplePlayer> player = std::make_unique<SamplePlayer>();
    // The player is handed a raw pointer into this vector, so it must not be resized while the
    // player is in use.
    std::vector<float> scratch = std::vector<float>(Module::kScratchBuffers * kMaxBlock);

    explicit Rig(float rate = 44100.0f, float a4 = 440.0f)
    {
        player->setSampleRate(rate);
        player->setTuning(a4);
        player->setScratchBuffers(scratch.data(), kMaxBlock);
    }

    // The pitch comes last because the step depends on the zone's root key and sample rate as well
    // as on the note. Parameters, mode and quality are set before this call by the tests that need
    // them from the first frame.
    void start(const SampleZone* zone, float note, int voice = 0, float startAt = 0.0f, float range = 0.0f)
    {
        player->resetVoice(voice);
        player->startZone(zone, startAt, range, voice);
        player->setVoicePitch(note, voice);
    }

    // Renders frames in blocks; left and right outputs side by side.
    std::vector<float> left, right;
    // Each call replaces the output of the one before, while the voice plays on from where it
    // stopped. The buffers are cleared first, so frames the player leaves alone read as silence.
    // The last block may be short: 1100 frames in blocks of 48 end with one of 44.
    void render(int frames, int block = 64, int voice = 0)
    {
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        for (int at = 0; at < frames; at += block) {
            const int n = std::min(block, frames - at);
            float* out[2] = {left.data() + at, right.data() + at};
            player->process(out, nullptr, n, voice);
        }
    }
};

// Frequency from the positive-going zero crossings, each placed by linear interpolation.
double measureFrequency(const std::vector<float>& x, double rate, size_t skip = 0)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = skip + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // With -1 at i - 1 and 3 at i the crossing lies at -1 / (-1 - 3) = 0.25 of the way.
            // The divisor cannot be 0, since the first value is below 0 and the second is not.
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // n crossings span n - 1 periods: 11 crossings over 1000 frames at 44100 give 10 * 44100 /
    // 1000 = 441. Fewer than two crossings give 0, which no expected pitch matches.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// A looping sine with a period of exactly `period` samples (the loop holds whole periods).
orsenc::ZoneSource sineZone(int period, int periods, int root, int32_t rate, int channels = 1)
{
    // The loop starts at 0 and covers whole periods, so the wrap leaves no jump that would add or
    // shift a crossing. A second channel is the first one inverted.
    return makeZone(period * periods, root, 0, 127, 0, [=](int c, int i) {
        return static_cast<int32_t>(std::lround((c ? -16000 : 16000) * std::sin(2 * kPi * i / period)));
    }, channels, rate);
}

// Sample value i * 64 at index i: an output sample divided by 64/32768 names its source index.
orsenc::ZoneSource indexZone(int frames, int loopStart)
{
    // frames must not exceed 512, as index 511 gives 32704 and index 512 would give 32768, past
    // the 16-bit range.
    return makeZone(frames, 60, 0, 127, loopStart, [](int, int i) { return i * 64; });
}

// Index 7 comes out as 448 / 32768 and rounds back to 7. Silence also reads as index 0, so callers
// check isVoiceActive to tell an ended voice from one at the first sample.
std::vector<int> sourceIndexes(const std::vector<float>& out, size_t count)
{
    std::vector<int> indexes;
    for (size_t i = 0; i < count && i < out.size(); ++i)
        indexes.push_back(static_cast<int>(std::lround(out[i] * 32768.0 / 64.0)));
    return indexes;
}

} // namespace

// The base pitch is 44100 / 100 = 441 Hz, a period of 100 samples played at its own rate. At 48000
// the step must be 44100 / 48000 = 0.91875 for the pitch to stay the same.
TEST(SamplePlayer, PitchFollowsRootKeyRatesAndTuning)
{
    struct Case {
        int32_t zoneRate;
        float outputRate;
        float a4;
        float note; // root key 60
        double expected;
    } cases[] = {
        {44100, 44100, 440, 60, 441.0},            // the recording's own pitch
        {44100, 44100, 440, 72, 882.0},            // an octave up
        {44100, 44100, 440, 48, 220.5},            // an octave down
        {44100, 44100, 440, 67, 441.0 * 1.4983071}, // a fifth up
        {22050, 44100, 440, 60, 220.5},            // half the recording rate: the period lasts longer
        {44100, 48000, 440, 60, 441.0},            // output rate does not change the pitch
        {44100, 44100, 220, 60, 220.5},            // A4 at 220 plays everything an octave lower
    };
    LoadedSet set({sineZone(100, 40, 60, 44100)});
    LoadedSet slow({sineZone(100, 40, 60, 22050)});
    ASSERT_EQ(set.result, SampleLoadResult::Loaded);
    for (const Case& c : cases) {
        Rig rig(c.outputRate, c.a4);
        rig.player->setParameter(SamplePlayer::kPan, 0.0f); // all on the left
        rig.start(c.zoneRate == 44100 ? set.zone() : slow.zone(), c.note);
        // At 441 Hz this covers about 163 periods, enough for the measurement to hold a tolerance
        // of one part in ten thousand.
        rig.render(16384);
        EXPECT_NEAR(measureFrequency(rig.left, c.outputRate), c.expected, c.expected * 1e-4)
            << c.zoneRate << " " << c.outputRate << " " << c.a4 << " " << c.note;
        EXPECT_TRUE(rig.player->isVoiceActive(0)) << "a looping zone sustains";
    }
}

TEST(SamplePlayer, RootKeyCopiesTheRecordingAndAnOctaveUpLastsHalfAsLong)
{
    // None of these values is 0, so a dropped sample cannot look like a correct one. The loop
    // start of -1 makes the zone a one-shot.
    LoadedSet set({makeZone(1000, 60, 0, 127, -1, [](int, int i) { return (i * 37) % 20000 - 10000; })});
    // At step 1 each position falls on a sample, so the qualities must all return the stored value
    // exactly.
    for (int quality = 0; quality < SamplePlayer::kQualityCount; ++quality) {
        Rig rig;
        rig.player->setQuality(quality);
        rig.player->setParameter(SamplePlayer::kPan, 0.0f);
        rig.start(set.zone(), 60);
        // The zone ends 40 frames into a block (1000 = 20 * 48 + 40), so the rest of that block
        // must be silent too.
        rig.render(1100, 48);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(rig.left[i], set.zone()->data[i] / 32768.0f) << quality << " " << i;
        for (int i = 1000; i < 1100; ++i)
            ASSERT_EQ(rig.left[i], 0.0f) << "a one-shot stops at its last sample";
        for (float r : rig.right)
            ASSERT_EQ(r, 0.0f) << "pan 0 is all left";
        EXPECT_FALSE(rig.player->isVoiceActive(0));
    }
    struct Case {
        float note;
        int soundingFrames;
    } lengths[] = {{60, 1000}, {72, 500}, {84, 250}, {48, 2000}};
    for (const Case& c : lengths) {
        Rig rig;
        rig.start(set.zone(), c.note);
        int frames = 0;
        // One frame at a time finds the exact frame where the voice ends; the cap keeps a voice
        // that never ends from hanging the test.
        while (rig.player->isVoiceActive(0) && frames < 10000) {
            rig.render(1, 1);
            ++frames;
        }
        EXPECT_NEAR(frames, c.soundingFrames, 1) << c.note;
    }
}

TEST(SamplePlayer, PlayModesVisitTheirSamples)
{
    // 8 frames, file loop start 4: the loop holds samples 4..7.
    LoadedSet looping({indexZone(8, 4)});
    // Without a loop the guard after the end repeats the last sample, which is why backward play
    // of this zone is expected to begin 7, 7.
    LoadedSet once({indexZone(8, -1)});
    struct Case {
        SamplePlayer::PlayMode mode;
        bool loops;
        std::vector<int> expected;
        bool activeAfter;
    } cases[] = {
        {SamplePlayer::kForward, true, {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5}, true},
        {SamplePlayer::kForward, false, {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        // Backward from the end: the guard at the end holds the loop's first sample.
        {SamplePlayer::kBackwardLoop, true, {4, 7, 6, 5, 4, 7, 6, 5, 4, 7, 6, 5, 4, 7, 6, 5, 4, 7}, true},
        {SamplePlayer::kBackwardOnce, false, {7, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {SamplePlayer::kBackwardOnce, true, {4, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        // Ping-pong turns on the loop's own first and last samples.
        {SamplePlayer::kPingPong, true, {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 5, 6, 7, 6, 5, 4, 5}, true},
        {SamplePlayer::kPingPong, false, {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // The same 18 frames are rendered singly, in fives and in one go. Loop wraps and turns
        // then fall inside blocks as well as on their edges, and the position and direction have
        // to carry over.
        for (int block : {1, 5, 18}) {
            Rig rig;
            // Nearest at step 1 gives unmixed source samples, which the index lists rely on.
            rig.player->setQuality(SamplePlayer::kNearest);
            rig.player->setPlayMode(c.mode);
            rig.player->setParameter(SamplePlayer::kPan, 0.0f);
            rig.start(c.loops ? looping.zone() : once.zone(), 60);
            rig.render(18, block);
            EXPECT_EQ(sourceIndexes(rig.left, 18), c.expected) << c.mode << " loops " << c.loops << " block " << block;
            EXPECT_EQ(rig.player->isVoiceActive(0), c.activeAfter) << c.mode;
        }
    }
}

TEST(SamplePlayer, QualitiesInterpolateASineWithFallingError)
{
    // A 64-sample period played 0.77 times as fast: every output falls between samples.
    LoadedSet set({sineZone(64, 64, 60, 44100)});
    // Twelve semitones double the step, so this note gives a step of 0.77.
    const float note = 60 + 12 * std::log2(0.77f);
    struct Case {
        int quality;
        // One sample is 2 * pi / 64 = 0.098 of phase, so reading up to a whole sample off stays
        // under 0.12. Linear interpolation errs by about 0.098 * 0.098 / 8 = 0.0012. Quality 3 has
        // the linear bound because at this step it works as quality 1 does.
        double maxError; // relative to the full scale 16000/32768
    } cases[] = {{0, 0.12}, {1, 5e-3}, {2, 4e-4}, {3, 5e-3}, {4, 4e-4}};
    for (const Case& c : cases) {
        Rig rig;
        rig.player->setQuality(c.quality);
        rig.player->setParameter(SamplePlayer::kPan, 0.0f);
        rig.start(set.zone(), note);
        rig.render(4000);
        // The player's own step is used instead of 0.77, since a rounding difference in it would
        // grow over 4000 frames.
        const double step = rig.player->voiceStep(0);
        double worst = 0;
        for (int i = 0; i < 4000; ++i) {
            const double expected = (16000.0 / 32768.0) * std::sin(2 * kPi * i * step / 64);
            worst = std::max(worst, std::fabs(rig.left[i] - expected));
        }
        EXPECT_LT(worst / (16000.0 / 32768.0), c.maxError) << "quality " << c.quality;
        EXPECT_GT(worst, 0.0) << "quality " << c.quality << " interpolates, it does not copy";
    }
    // The adaptive quality is cubic near step 1 and linear elsewhere.
    for (float ratio : {0.77f, 0.95f, 1.05f, 1.3f}) {
        std::vector<float> out[3];
        for (int q : {1, 2, 3}) {
            Rig rig;
            rig.player->setQuality(q);
            rig.start(set.zone(), 60 + 12 * std::log2(ratio));
            rig.render(500);
            out[q - 1] = rig.left;
        }
        // Ratios 0.95 and 1.05 must equal quality 2 to the last bit, 0.77 and 1.3 quality 1.
        EXPECT_EQ(out[2], std::fabs(1 - ratio) < 0.1f ? out[1] : out[0]) << ratio;
    }
}

TEST(SamplePlayer, CubicAndQuinticReproduceAQuadraticExactly)
{
    // x[i] = 4 (i - 60)^2, recorded at a quarter of the output rate so that the step is exactly
    // 0.25: the four-point cubic and the fifth-order form are exact on it.
    LoadedSet set({makeZone(121, 60, 0, 127, -1, [](int, int i) { return 4 * (i - 60) * (i - 60); }, 1, 11025)});
    for (int quality : {SamplePlayer::kCubic, SamplePlayer::kQuintic}) {
        for (auto mode : {SamplePlayer::kForward, SamplePlayer::kBackwardOnce}) {
            Rig rig(44100.0f);
            rig.player->setQuality(quality);
            rig.player->setPlayMode(mode);
            rig.player->setParameter(SamplePlayer::kPan, 0.0f);
            rig.start(set.zone(), 60);
            ASSERT_EQ(rig.player->voiceStep(0), 0.25f);
            rig.render(400);
            for (int i = 4; i < 400; ++i) {
                // Backward play starts at 121, the guard one past the last sample. Positions are
                // multiples of 0.25, so the squares are exact in binary and can be compared for
                // equality.
                const double position = mode == SamplePlayer::kForward ? i * 0.25 : 121 - i * 0.25;
                // The limits keep two samples below and three above inside the recording: 2 - 2 =
                // 0 and 117 + 3 = 120, its last index.
                if (position < 2 || position > 117)
                    continue; // the guards beyond the ends are not part of the quadratic
                ASSERT_EQ(rig.left[i] * 32768.0, 4 * (position - 60) * (position - 60))
                    << "quality " << quality << " mode " << mode << " at " << position;
            }
        }
    }
}

TEST(SamplePlayer, UnisonSpreadsDetuneAndPan)
{
    // A constant 16384 is 0.5 at the output wherever a sub-voice reads, so the level depends on
    // the pan gains alone. The zone is long enough that no sub-voice reaches its end.
    LoadedSet set({makeZone(100000, 60, 0, 127, -1, [](int, int) { return 16384; })});
    const float s = 0.4f, ps = 0.3f;
    struct Case {
        float voicesSetting;
        std::vector<float> detune; // per sub-voice, in units of the spread
        std::vector<float> pan;    // per sub-voice, in units of the pan spread
    } cases[] = {
        {0.0f, {1, -1}, {1, -1}},
        {0.3f, {0, 1, -1}, {0, 1, -1}},
        {0.6f, {2, -2, 1, -1}, {2, -2, 1, -1}},
        {1.0f, {0, 2, -2, 1, -1}, {0, 2, -2, 1, -1}},
        {7.0f, {0, 2, -2, 1, -1}, {0, 2, -2, 1, -1}},  // held to 5
        {-3.0f, {1, -1}, {1, -1}},                     // held to 2
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.player->setParameter(SamplePlayer::kUnisonOn, 1.0f);
        rig.player->setParameter(SamplePlayer::kUnisonVoices, c.voicesSetting);
        rig.player->setParameter(SamplePlayer::kDetuneSpread, s);
        rig.player->setParameter(SamplePlayer::kPanSpread, ps);
        rig.player->setParameter(SamplePlayer::kPan, 0.4f);
        rig.start(set.zone(), 60);
        ASSERT_EQ(rig.player->unisonCount(), static_cast<int>(c.detune.size()));
        const int frames = 1000;
        rig.render(frames);
        double left = 0, right = 0;
        for (size_t i = 0; i < c.detune.size(); ++i) {
            // Sub-voice i starts i times 3 ms into the zone, cut to whole samples: 0, 132, 264,
            // 396 and 529. Taking that off leaves the distance played.
            const double gap = static_cast<int>(0.003f * 44100 * i);
            const double travelled = rig.player->subVoicePosition(0, i) + rig.player->subVoiceFraction(0, i) - gap;
            // A detune of 2 units at spread 0.4 is a step of 1 + 0.05 * 2 * 0.4 = 1.04.
            EXPECT_NEAR(travelled / frames, 1 + 0.05 * c.detune[i] * s, 1e-6) << c.voicesSetting << " sub " << i;
            // 2 units give 0.4 + 2 * 0.3 = 1.0, fully right, and -2 units give -0.2, which is held
            // to 0, fully left. The sub-voices are summed without scaling the level by their
            // number.
            const double p = 0.4 + c.pan[i] * ps;
            left += 0.5 * std::cos(std::clamp(p, 0.0, 1.0) * kPi / 2);
            right += 0.5 * std::sin(std::clamp(p, 0.0, 1.0) * kPi / 2);
        }
        EXPECT_NEAR(rig.left[frames - 1], left, 1e-5) << c.voicesSetting;
        EXPECT_NEAR(rig.right[frames - 1], right, 1e-5) << c.voicesSetting;
    }
}

TEST(SamplePlayer, FirstBlockPansAtOnceLaterChangesRamp)
{
    LoadedSet set({makeZone(10000, 60, 0, 127, -1, [](int, int) { return 16384; })});
    Rig rig;
    rig.player->setParameter(SamplePlayer::kPan, 0.0f);
    rig.start(set.zone(), 60);
    rig.render(32);
    EXPECT_EQ(rig.left[0], 0.5f);
    EXPECT_EQ(rig.right[0], 0.0f);
    // The voice is already sounding, so this change has to ramp where the first setting applied at
    // once.
    rig.player->setParameter(SamplePlayer::kPan, 1.0f);
    rig.render(32, 32);
    const float k = 330.0f / 44100.0f;
    // The gain closes this share of its distance to the target on every frame. The first frame
    // still has the old gain of 0, the second gives 0.5 * 0.00748, and frame 31 is only at about
    // 0.104.
    float c = 0.0f;
    for (int i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(rig.right[i], 0.5f * c) << i;
        c += k * (1.0f - c);
    }
    EXPECT_GT(rig.left[31], 0.0f) << "the left side fades instead of jumping";
}

TEST(SamplePlayer, StereoZonesFeedBothSidesFromTheirOwnChannels)
{
    // The channels have opposite signs, so swapped or mixed channels would fail.
    LoadedSet stereo({makeZone(1000, 60, 0, 127, -1, [](int c, int) { return c ? -8192 : 8192; }, 2)});
    LoadedSet mono({makeZone(1000, 60, 0, 127, -1, [](int, int) { return 8192; })});
    // 8192 is 0.25 of full scale, and the centre pan gives each side cos(pi / 4).
    const float side = 0.25f * std::cos(kPi / 4);
    struct Case {
        const SampleZone* zone;
        float left, right;
    } cases[] = {{stereo.zone(), side, -side}, {mono.zone(), side, side}};
    for (const Case& c : cases) {
        Rig rig;
        rig.start(c.zone, 60);
        rig.render(64);
        EXPECT_NEAR(rig.left[10], c.left, 1e-6);
        EXPECT_NEAR(rig.right[10], c.right, 1e-6);
    }
}

TEST(SamplePlayer, TuningChangesForceANewStep)
{
    LoadedSet set({sineZone(100, 10, 69, 44100)});
    Rig rig;
    rig.start(set.zone(), 69);
    EXPECT_FLOAT_EQ(rig.player->voiceStep(0), 1.0f);
    // One rig runs through the cases in order. 0 comes right after 220, so keeping the earlier
    // tuning would give 0.5; the expected 1 is the step of A4 at 440.
    struct Case {
        float a4;
        float step;
    } cases[] = {{220.0f, 0.5f}, {0.0f, 1.0f}, {-440.0f, 1.0f}, {NAN, 1.0f}, {880.0f, 2.0f}};
    for (const Case& c : cases) {
        rig.player->setTuning(c.a4);
        // The note is the same each time, so a step kept for an unchanged note would miss the new
        // tuning.
        rig.player->setVoicePitch(69, 0);
        EXPECT_FLOAT_EQ(rig.player->voiceStep(0), c.step) << c.a4 << ": A4 stays above 0";
    }
}

TEST(SamplePlayer, UnusableStepsPlaySilenceAndHugeStepsStayInTheLoop)
{
    // Index 0 holds the value 0, so a voice that stays at the start of this zone is silent.
    LoadedSet set({indexZone(64, 40)});
    struct Case {
        const char* what;
        float rate;
        float note;
        bool silent;
    } cases[] = {
        {"no sample rate yet", 0.0f, 60, true},
        {"a note that is not a number", 44100.0f, NAN, true},
        {"far below hearing", 44100.0f, -2000, true},
        {"far above the step limit", 44100.0f, 2000, false},
    };
    for (const Case& c : cases) {
        Rig rig(c.rate);
        rig.player->setQuality(SamplePlayer::kCubic);
        rig.start(set.zone(), c.note);
        // The comparison is false for a NaN step, so the NaN note must also end up as a real
        // number here.
        EXPECT_LE(rig.player->voiceStep(0), SamplePlayer::kMaxStep) << c.what;
        rig.render(4096);
        float peak = 0;
        for (float x : rig.left)
            peak = std::max(peak, std::fabs(x));
        if (c.silent)
            EXPECT_EQ(peak, 0.0f) << c.what;
        else
            EXPECT_GT(peak, 0.0f) << c.what;
        const int32_t p = rig.player->subVoicePosition(0, 0);
        // 64 frames and the guard give the upper limit of 65.
        EXPECT_TRUE(p >= 0 && p <= 65) << c.what << ": " << p;
        EXPECT_TRUE(rig.player->isVoiceActive(0)) << c.what;
    }
}

TEST(SamplePlayer, ZonesWithoutDataOrRateDoNotStart)
{
    LoadedSet set({indexZone(16, -1)});
    // The copies are changed without touching the loaded set, but noRate still points at its
    // samples.
    SampleZone noRate = *set.zone();
    noRate.sampleRate = 0;
    SampleZone noData = *set.zone();
    noData.data = nullptr;
    const SampleZone* zones[] = {nullptr, &noRate, &noData};
    for (const SampleZone* z : zones) {
        Rig rig;
        rig.start(z, 60);
        EXPECT_FALSE(rig.player->isVoiceActive(0));
        // Rendering a voice that never started must be harmless and leave the cleared output at 0.
        rig.render(64);
        for (float x : rig.left)
            ASSERT_EQ(x, 0.0f);
    }
}

// Random modes, qualities, steps, starts, unison and mode switches on zones of every shape:
// nothing reads outside the block (AddressSanitizer watches the exact allocation), every
// output is finite and bounded, and the positions of a sounding voice stay in the zone.
TEST(SamplePlayer, RandomPlayStaysInsideTheSamples)
{
    // The shapes are the tight ones: a single frame with and without a loop, loops of one sample
    // at the end of longer zones, a loop over the whole zone, and a stereo zone.
    LoadedSet set({indexZone(1, -1), indexZone(1, 0), indexZone(2, 1), indexZone(3, 0), indexZone(50, 49),
                   makeZone(40, 60, 0, 127, 7, [](int c, int i) { return (c ? -1 : 1) * (i * 811 % 60000 - 30000); }, 2),
                   indexZone(500, 13)});
    ASSERT_EQ(set.result, SampleLoadResult::Loaded);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unitValue(0.0f, 1.0f);
    // The generator is shared through a static call, so setting it here makes its draws
    // independent of the tests that ran before.
    SharedRandom::setState(99);
    // One rig serves all rounds, so whatever a voice leaves behind must be cleared by the next
    // start.
    Rig rig;
    for (int round = 0; round < 3000; ++round) {
        // Must match the number of zones in the set above; a larger index would read past its
        // zones.
        const int zoneIndex = static_cast<int>(rng() % 7);
        const SampleZone* zone = set.zone(zoneIndex);
        // Modes run from -1 to 4 and qualities from -1 to 5, so values just outside the range have
        // to be handled as well.
        rig.player->setPlayMode(static_cast<int>(rng() % 6) - 1);
        rig.player->setQuality(static_cast<int>(rng() % 7) - 1);
        rig.player->setParameter(SamplePlayer::kUnisonOn, unitValue(rng));
        rig.player->setParameter(SamplePlayer::kUnisonVoices, unitValue(rng));
        rig.player->setParameter(SamplePlayer::kRandomStart, unitValue(rng));
        rig.player->setParameter(SamplePlayer::kDetuneSpread, unitValue(rng));
        // Notes lie within 50 semitones of 60, and the start and range values go up to 2, twice
        // the size of the parameters drawn above.
        rig.start(zone, 60 + 100 * (unitValue(rng) - 0.5f), 0, 2 * unitValue(rng), 2 * unitValue(rng));
        for (int blocks = 0; blocks < 4; ++blocks) {
            // About one block run in four switches the mode while the voice sounds, so a position
            // reached in one mode must be valid in the next.
            if (rng() % 4 == 0)
                rig.player->setPlayMode(static_cast<int>(rng() % 4));
            rig.render(1 + static_cast<int>(rng() % 200), 1 + static_cast<int>(rng() % 64));
            // Five sub-voices at full scale add up to 5, so the bound leaves room for
            // interpolation that overshoots.
            for (size_t i = 0; i < rig.left.size(); ++i)
                ASSERT_TRUE(std::isfinite(rig.left[i]) && std::fabs(rig.left[i]) <= 10.0f) << round;
            // An ended voice may have left the zone, so its positions are not checked.
            if (!rig.player->isVoiceActive(0))
                continue;
            for (int sub = 0; sub < SamplePlayer::kSubVoices; ++sub) {
                const int32_t p = rig.player->subVoicePosition(0, sub);
                // One step outside is allowed at either end: -1 before the first sample and frames
                // + 1 beyond the end guard.
                ASSERT_TRUE(p >= -1 && p <= zone->frames + 1) << round << " zone " << zoneIndex << " at " << p;
            }
        }
    }
}
