/*
 * Drives a stereo delay through its parameters and checks two things: the delay times it reports
 * in samples, and where and how strongly an impulse comes back. Helpers set up a plain echo path,
 * feed buffers through in blocks and list the samples above a threshold. The routing tests take
 * their expected positions from the reported times, so they rely on the time tests to pin those
 * down. The plain-path helper zeroes feedback and modulation depth and then activates, so a test
 * that needs either one sets it afterwards.
 */
#include "engine/effects/Delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvan {
namespace {

constexpr float kRate = 44100.0f;

// Two channel buffers of equal length. pair() refills the pointer array on every call, so the
// pointers stay right after a vector is assigned or the object is copied; they are valid only
// while this object lives.
struct Stereo {
    explicit Stereo(int frames, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
    std::vector<float> left, right;
    float* ptr[2] = {};
    float** pair()
    {
        ptr[0] = left.data();
        ptr[1] = right.data();
        return ptr;
    }
};

// A delay with a plain echo path: full wet, no dry, no damping, no low cut, no modulation.
void makePlain(Delay& d, float rate = kRate)
{
    // Mode, times and cross gain are not touched here, so callers may choose them beforehand. A
    // failing ASSERT leaves only this helper, and the calling test carries on.
    d.setSampleRate(rate);
    d.setParameter(Delay::kBothFeedbacks, 0.0f);
    d.setParameter(Delay::kModDepth, 0.0f);
    d.setMix(1.0f);
    ASSERT_TRUE(d.activate());
}

// Processes separate input and output buffers block by block, as a host would.
void runInBlocks(Delay& d, Stereo& in, Stereo& out, int block)
{
    // The input length decides how much is processed, so out must be at least as long. The last
    // block is cut short when the length is no multiple of the block size, and the delay has to
    // carry its state across the block borders.
    const int frames = static_cast<int>(in.left.size());
    for (int at = 0; at < frames; at += block) {
        float* i[2] = {in.left.data() + at, in.right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        d.process(o, i, std::min(block, frames - at), 0);
    }
}

// Indexes of samples above the threshold.
std::vector<int> peaks(const std::vector<float>& x, float threshold = 1e-4f)
{
    // Magnitudes are compared, so inverted echoes count too, and a sample exactly at the threshold
    // does not.
    std::vector<int> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            at.push_back(static_cast<int>(i));
    return at;
}

TEST(Delay, DefaultsGiveAnEighthTripletAt120BpmOnFiveSecondLines)
{
    Delay d;
    EXPECT_STREQ(d.name(), "delay");
    EXPECT_FALSE(d.isActive());
    EXPECT_EQ(d.lineDelay(0), 0); // times are computed only once active
    d.setSampleRate(kRate);
    ASSERT_TRUE(d.activate());
    EXPECT_EQ(d.lineLength(), 220500);
    // At 120 bpm a whole note lasts 240 / 120 = 2 s, so 1/12 of it is 0.1667 s, or 7350 samples at
    // 44.1 kHz.
    EXPECT_EQ(d.lineDelay(0), 7350); // 1/12 of a whole note: 0.1667 s
    EXPECT_EQ(d.lineDelay(1), 7350);
    EXPECT_NEAR(d.wet(), std::sin(0.3f * 1.5707964f), 1e-5f);
}

TEST(Delay, ActivationNeedsAUsableSampleRateAndStaysOffOnFailure)
{
    // The last two rates are positive and must fail as well, so a check for a rate above zero is
    // not enough.
    const float rates[] = {0.0f, -44100.0f, 3.0e8f, 10.0f};
    for (float rate : rates) {
        Delay d;
        d.setSampleRate(rate);
        EXPECT_FALSE(d.activate()) << rate;
        EXPECT_FALSE(d.isActive()) << rate;
        Stereo io(16, 0.5f);
        d.process(io.pair(), io.pair(), 16, 0); // inactive: untouched
        EXPECT_EQ(io.left[3], 0.5f);
    }
}

TEST(Delay, SyncedTimesFollowTheNoteTableAndTempo)
{
    struct Case {
        float bpm;
        bool tenSecondLines;
        float time; // the time parameter
        int expected;
    };
    // The parameter is scaled by 17.99 for the five-second table and 26.99 for the ten-second one,
    // then truncated to an index: 0.5 x 17.99 = 8.995 picks entry 8. Adding 0.5 to a wanted entry
    // aims at its middle, away from rounding at the edges. The samples are truncated too: 1/32 at
    // 140 bpm is 2362.5 and gives 2362.
    const Case cases[] = {
        {120.0f, false, 0.5f, 7350},           // entry 8: 1/12
        {90.0f, false, 3.5f / 17.99f, 29400},  // 1/4
        {140.0f, false, 14.5f / 17.99f, 14175}, // 3/16
        {140.0f, false, 0.0f, 2362},           // 1/32
        {0.0f, false, 0.5f, 7350},             // no tempo counts as 120
        {-30.0f, false, 0.5f, 7350},
        {120.0f, false, 7.47f, 132300},         // index past the table: its last entry, 3/2
        {120.0f, false, -7.5f, 2756},          // negative index: its first entry, 1/32
        {40.0f, true, 8.5f / 26.99f, 264600},  // 4 whole notes do not fit 10 s: halved twice
        {120.0f, true, 25.5f / 26.99f, 396900}, // 4.5 whole notes at 120: 9 s
    };
    for (const Case& c : cases) {
        Delay d;
        d.setSampleRate(kRate);
        // Zero selects the ten-second lines and with them the longer note table, so the same time
        // parameter means another note value.
        d.setParameter(Delay::kLineLength, c.tenSecondLines ? 0.0f : 1.0f);
        d.setTempo(c.bpm);
        d.setParameter(Delay::kBothTimes, c.time);
        ASSERT_TRUE(d.activate());
        EXPECT_EQ(d.lineDelay(0), c.expected) << c.bpm << " bpm, time " << c.time;
    }
}

TEST(Delay, FreeTimesInSecondsWithRightLineRules)
{
    struct Case {
        float mode;
        float time;
        float offset;
        int left, right;
    };
    // The left times fit 0.001 + 4.999 x time seconds, truncated to samples: 0.2 gives 1.0008 s,
    // hence 44135. A time of 2.0 gives 9.999 s, which exceeds the five-second line and is halved
    // once to 220477.
    const Case cases[] = {
        {1, 0.0f, 0.0f, 44, 44},          // 1 ms minimum
        {1, 1.0f, 0.0f, 220500, 220500},  // 5 s
        {1, 0.2f, 0.0f, 44135, 44135},
        {3, 0.2f, 0.0f, 44135, 22067},    // routing 3 halves the right time
        {4, 0.2f, 0.0f, 44135, 441},      // routings 4 and 5 scale it by 0.01 ...
        {5, 0.2f, 0.5f, 44135, 661},      // ... and add the offset share
        {1, -2.0f, 0.0f, 44, 44},         // a negative time gives the minimum
        {1, 2.0f, 0.0f, 220477, 220477},  // longer than the line: halved
    };
    for (const Case& c : cases) {
        Delay d;
        d.setSampleRate(kRate);
        // Passing false is what selects times in seconds; without this call the tests above get
        // times from the note table.
        d.setTempoFree(false);
        d.setParameter(Delay::kMode, c.mode);
        d.setParameter(Delay::kRightOffset, c.offset);
        d.setParameter(Delay::kBothTimes, c.time);
        ASSERT_TRUE(d.activate());
        EXPECT_EQ(d.lineDelay(0), c.left) << "mode " << c.mode << " time " << c.time;
        EXPECT_EQ(d.lineDelay(1), c.right) << "mode " << c.mode << " time " << c.time;
    }
}

// The checks the brief asks of a synced delay: echoes arrive at the musical time.
TEST(Delay, SyncedEchoesArriveAtTheMusicalTime)
{
    struct Case {
        float bpm;
        float rate;
        int entry;         // index into the five-second table
        double wholeNotes; // its note value
    };
    const Case cases[] = {
        {90.0f, 44100.0f, 3, 0.25},     {90.0f, 48000.0f, 15, 0.375},
        {90.0f, 44100.0f, 8, 1.0 / 12}, {140.0f, 44100.0f, 3, 0.25},
        {140.0f, 48000.0f, 14, 0.1875}, {140.0f, 96000.0f, 2, 0.125},
    };
    for (const Case& c : cases) {
        Delay d;
        makePlain(d, c.rate);
        d.setParameter(Delay::kBothFeedbacks, 0.5f);
        d.setTempo(c.bpm);
        // The time is changed while the delay is active, so it must be recomputed without another
        // activate().
        d.setParameter(Delay::kBothTimes, (static_cast<float>(c.entry) + 0.5f) / 17.99f);
        const double seconds = c.wholeNotes * 240.0 / c.bpm;
        const int expected = static_cast<int>(std::lround(seconds * c.rate));
        // Room for three echoes and a small margin; the fourth falls past the end, which is why
        // exactly three are expected.
        const int frames = expected * 3 + 64;
        Stereo in(frames), out2(frames);
        in.left[0] = 1.0f;
        runInBlocks(d, in, out2, 512);
        const std::vector<int> echoes = peaks(out2.left);
        ASSERT_EQ(echoes.size(), 3u) << c.bpm << " bpm";
        for (int k = 0; k < 3; ++k) {
            // The expected time is rounded but the unit truncates, and the difference adds up with
            // each repeat. 3/16 at 140 bpm and 48 kHz is 15428.57 samples: the third echo lands at
            // 3 x 15428 = 46284 against 3 x 15429 = 46287, three samples early.
            EXPECT_LE(std::abs(echoes[k] - expected * (k + 1)), k + 1) << c.bpm << " bpm echo " << k;
            // The first echo leaves at full level and each repeat is scaled by 0.95 x 0.5 = 0.475,
            // so the heights are 1, 0.475 and 0.2256.
            EXPECT_NEAR(out2.left[echoes[k]], std::pow(0.475f, k), 1e-4f);
        }
        EXPECT_TRUE(peaks(out2.right).empty());
    }
}

} // namespace
} // namespace orvan

namespace orvan {
namespace {

TEST(Delay, RoutingsSendEachInputWhereTheModeSays)
{
    // One expected output sample, placed by how many times the impulse has passed through each
    // line. {1, 1, 1, 0.5f} is the right output after one left and one right delay, at half
    // height.
    struct Event {
        int channel;
        int fromLeft, fromRight; // index = fromLeft x left delay + fromRight x right delay
        float gain;
    };
    struct Case {
        int mode;
        int inputChannel;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {0, 0, {{0, 1, 0, 0.5f}, {1, 1, 0, 0.5f}}}, // mono sum into the left line
        {0, 1, {{0, 1, 0, 0.5f}, {1, 1, 0, 0.5f}}},
        {1, 0, {{0, 1, 0, 1.0f}}}, // two independent lines
        {1, 1, {{1, 0, 1, 1.0f}}},
        {2, 0, {{1, 1, 0, 1.0f}}}, // crossed outputs
        {2, 1, {{0, 0, 1, 1.0f}}},
        {3, 0, {{0, 1, 0, 0.5f}, {1, 1, 1, 0.5f}}}, // left echo feeds the right line
        {3, 1, {{0, 1, 0, 0.5f}, {1, 1, 1, 0.5f}}},
        {4, 0, {}},                    // the left input is ignored
        {4, 1, {{1, 0, 1, 1.3f}}},
        {5, 0, {{0, 0, 0, 1.0f}, {1, 1, 0, 0.5f}}}, // input plus the other side's echo
        {5, 1, {{1, 0, 0, 1.0f}, {0, 0, 1, 0.5f}}},
        {6, 0, {}}, // unknown routings leave the output alone
        {-1, 1, {}},
    };
    for (const Case& c : cases) {
        Delay d;
        d.setTempoFree(false);
        d.setParameter(Delay::kMode, static_cast<float>(c.mode));
        d.setParameter(Delay::kLeftTime, 0.002f);
        // Routings 4 and 5 scale the right time by 0.01. At 0.003 that would leave about 7
        // samples, so 0.1 is used to stay above the 100 asserted below.
        d.setParameter(Delay::kRightTime, c.mode >= 4 ? 0.1f : 0.003f);
        d.setParameter(Delay::kCrossGain, 0.5f);
        makePlain(d);
        const int dl = d.lineDelay(0), dr = d.lineDelay(1);
        ASSERT_GT(dl, 100);
        ASSERT_GT(dr, 100);
        // Twice the sum of both delays, so the latest event at dl + dr fits with as much room
        // again to catch echoes that should not be there.
        const int frames = 2 * (dl + dr);
        Stereo in(frames), out(frames);
        (c.inputChannel == 0 ? in.left : in.right)[0] = 1.0f;
        runInBlocks(d, in, out, 256);
        std::vector<float> expected[2] = {std::vector<float>(frames), std::vector<float>(frames)};
        // Events are added, so two that fall on the same sample sum up. Each output sample is then
        // compared, which makes a stray echo fail just like a lost one.
        for (const Event& e : c.events)
            expected[e.channel][e.fromLeft * dl + e.fromRight * dr] += e.gain;
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float>& got = ch == 0 ? out.left : out.right;
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR(got[i], expected[ch][i], 1e-5f)
                    << "mode " << c.mode << " input " << c.inputChannel << " output " << ch << " at " << i;
        }
    }
}

TEST(Delay, PingPongFeedbackAlternatesSides)
{
    Delay d;
    d.setTempoFree(false);
    d.setParameter(Delay::kMode, 2.0f);
    d.setParameter(Delay::kLeftTime, 0.002f);
    d.setParameter(Delay::kRightTime, 0.003f);
    makePlain(d);
    // Set after makePlain, which would otherwise put the feedback back to zero.
    d.setParameter(Delay::kBothFeedbacks, 0.5f);
    const int dl = d.lineDelay(0), dr = d.lineDelay(1);
    // The buffer ends exactly on the third echo. The impulse leaves on the right after dl, on the
    // left after another dr, and on the right again after another dl, losing a factor of 0.475 at
    // each crossing.
    const int frames = 2 * dl + dr + 1;
    Stereo in(frames), out(frames);
    in.left[0] = 1.0f;
    runInBlocks(d, in, out, 100);
    EXPECT_EQ(peaks(out.right), (std::vector<int>{dl, 2 * dl + dr}));
    EXPECT_EQ(peaks(out.left), (std::vector<int>{dl + dr}));
    EXPECT_NEAR(out.left[dl + dr], 0.475f, 1e-5f);
    EXPECT_NEAR(out.right[2 * dl + dr], 0.475f * 0.475f, 1e-5f);
}

TEST(Delay, RoutingFourKeepsTheLeftChannelInPlace)
{
    Delay d;
    d.setParameter(Delay::kMode, 4.0f);
    makePlain(d);
    Stereo io(1000);
    for (int i = 0; i < 1000; ++i)
        io.left[i] = io.right[i] = std::sin(0.01f * static_cast<float>(i));
    const std::vector<float> before = io.left;
    d.process(io.pair(), io.pair(), 1000, 0);
    // Exact equality: with no dry signal in the mix, the left channel must be neither cleared nor
    // rescaled when source and destination are the same buffer.
    EXPECT_EQ(io.left, before);
}

TEST(Delay, DryAndWetMixTheSameInPlaceAndIntoAClearedDestination)
{
    for (bool inPlace : {false, true}) {
        Delay d;
        makePlain(d);
        d.setMix(0.3f);
        const int dl = d.lineDelay(0);
        Stereo in(dl + 10), out(dl + 10);
        in.left[0] = 1.0f;
        // In place, the destination already holds the impulse at full height. Adding the dry share
        // on top would give 1 + dry at sample 0, so the input has to be replaced by its scaled
        // value.
        out.left = inPlace ? in.left : out.left;
        d.process(out.pair(), inPlace ? out.pair() : in.pair(), dl + 10, 0);
        EXPECT_NEAR(out.left[0], d.dry(), 1e-6f) << inPlace;
        EXPECT_NEAR(out.left[dl], d.wet(), 1e-6f) << inPlace;
    }
}

TEST(Delay, ModulationDepthMovesTheEchoThroughTheShortLine)
{
    struct Case {
        float depth;
        int earliest, latest; // extra delay of the echo, in samples at 44.1 kHz
    };
    // At full depth the echo moves by 0.49 x 661 = 323 samples at least and (0.49 + 0.1155) x 661
    // = 400 at most, inside the table's bounds.
    const Case cases[] = {
        {0.0f, 0, 0},
        {0.005f, 0, 0},    // shared depth 0.00165: below 0.01, passed straight through
        {1.0f, 323, 402},  // 0.49 of the 661-sample line plus up to 0.33 x 0.35 of it
    };
    for (const Case& c : cases) {
        Delay d;
        makePlain(d);
        d.setParameter(Delay::kModDepth, c.depth);
        const int dl = d.lineDelay(0);
        const int frames = dl + 800;
        Stereo in(frames), out(frames);
        in.left[0] = 1.0f;
        runInBlocks(d, in, out, 128);
        const std::vector<int> at = peaks(out.left, 1e-3f);
        ASSERT_FALSE(at.empty()) << c.depth;
        // The impulse may come out on more than one sample, so the first and last peaks are held
        // against the range instead of a single position.
        EXPECT_GE(at.front() - dl, c.earliest) << c.depth;
        EXPECT_LE(at.back() - dl, c.latest + 1) << c.depth;
    }
}

TEST(Delay, TimeChangesGlideOnlyWhileTheAuxFlagIsSet)
{
    for (bool glide : {false, true}) {
        Delay d;
        d.setTempoFree(false);
        d.setParameter(Delay::kBothTimes, 0.002f);
        makePlain(d);
        const float from = static_cast<float>(d.lineDelay(0));
        d.setAuxFlag(glide);
        d.setParameter(Delay::kBothTimes, 0.004f);
        // lineDelay() reports the new target at once, before any processing, while currentDelay()
        // is the position that may still be gliding.
        const float to = static_cast<float>(d.lineDelay(0));
        ASSERT_NE(from, to);
        Stereo io(44100);
        d.process(io.pair(), io.pair(), 44100, 0); // one second
        // After one second 1/256 of the gap is left, as if it halved every 0.125 s. From 485 to
        // 925 samples that leaves about 1.7, so the position is near 923.3.
        const float expected = glide ? to + (from - to) / 256.0f : to;
        EXPECT_NEAR(d.currentDelay(0), expected, 0.02f) << glide;
    }
}

TEST(Delay, LineLengthAndSampleRateChangesReallocateAndRecomputeTimes)
{
    Delay d;
    d.setSampleRate(kRate);
    ASSERT_TRUE(d.activate());
    // Changing the length while active swaps the buffers and the note table without a new
    // activate(). The untouched default time of 0.5 now gives 0.5 x 26.99 = 13.5, entry 13.
    d.setParameter(Delay::kLineLength, 0.0f); // ten-second lines
    ASSERT_TRUE(d.isActive());
    EXPECT_EQ(d.lineLength(), 441000);
    EXPECT_EQ(d.lineDelay(0), 29400); // entry 13 of the longer table: 1/3
    d.setParameter(Delay::kLineLength, 1.0f);
    EXPECT_TRUE(d.setSampleRate(48000.0f));
    ASSERT_TRUE(d.isActive());
    EXPECT_EQ(d.lineLength(), 240000);
    EXPECT_EQ(d.lineDelay(0), 8000);
    Stereo in(9000), out(9000);
    in.right[0] = 1.0f;
    d.setMix(1.0f);
    // 9000 frames hold the echo at 8000 but not a repeat at 16000, so one peak is expected
    // whatever the feedback. The mix of 1 keeps the impulse itself out of the output.
    d.process(out.pair(), in.pair(), 9000, 0);
    EXPECT_EQ(peaks(out.right), std::vector<int>{8000});
    d.deactivate();
    EXPECT_FALSE(d.isActive());
}

} // namespace
} // namespace orvan
