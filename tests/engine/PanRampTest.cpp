/*
 * Checks that a voice's pan ramp gives the same samples whether it is mixed alone or in a group,
 * and that the held mix is independent of lane width. A table of cases describes ramp states;
 * warmedRamp brings a ramp into one of them, and the tests then mix it at the case's new gain and
 * pan. One test confirms that the table really reaches gliding and held sides, which the group
 * test relies on. Outputs start as noise because mixing adds to what is already there.
 */
#include "engine/core/CpuLanes.h"
#include "engine/oscillator/HeldMix.h"
#include "engine/oscillator/PanRamp.h"
#include "tests/engine/TestNoise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orvan {
namespace {

constexpr float kRate = 44100.0f;
constexpr int32_t kMaxFrames = 64;

using enginetest::noise;

// A ramp brought into a state by a first call (gain0, pan0 over warmFrames), then mixed at
// (gain, pan).
struct RampCase {
    const char* name;
    // When false, the ramp is marked as not yet initialised before the mix under test.
    bool started;
    float gain0, pan0;
    int32_t warmFrames;
    float gain, pan;
    // When false, the mix gets a null right output.
    bool rightOut;
};

// The held rows repeat their first gain and pan after 20,000 frames, about 0.45 seconds, by which
// time the ramp sits exactly on its target. The gliding rows change one of them. In the one-sided
// row a pan of 0.0001 is an angle of about 0.000157: its cosine rounds to 1, so the left target
// stays 0.7, while the right target moves from 0 to about 0.00011.
const RampCase kCases[] = {
    {"fresh", false, 0.0f, 0.0f, 0, 0.8f, 0.3f, true},
    {"gliding, the pan kept", true, 0.8f, 0.3f, 44, 0.5f, 0.3f, true},
    {"gliding, the pan moved", true, 0.5f, 0.2f, 44, 0.5f, 0.7f, true},
    {"held on both sides", true, 0.6f, 0.4f, 20000, 0.6f, 0.4f, true},
    {"held at unity and silence", true, 1.0f, 0.0f, 20000, 1.0f, 0.0f, true},
    {"one side gliding", true, 0.7f, 0.0f, 20000, 0.7f, 0.0001f, true},
    {"no right output", true, 0.8f, 0.3f, 44, 0.4f, 0.6f, false},
};
// A new row must also be entered in the index list of the group test and in the expected list,
// whose left-out entries would read as false.
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];

PanRamp warmedRamp(const RampCase& c)
{
    PanRamp r;
    std::vector<float> source(static_cast<size_t>(c.warmFrames) + 1, 0.5f), l(source.size()), rr(source.size());
    if (c.warmFrames > 0)
        r.mix(source.data(), l.data(), rr.data(), c.warmFrames, c.gain0, c.pan0, kRate);
    // Set after the warming mix, so that mix cannot overwrite the state the case asks for.
    r.initialised = c.started;
    return r;
}

// Comparing bit patterns also tells 0 from -0, which compare equal as floats.
uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

// A group mixes each voice exactly as its own ramp would alone: every mix of ramp states in
// groups of one to eight, and groups of gliding ramps only (more than one set of glide lanes),
// at lengths around the four-sample steps.
TEST(PanRamp, GroupMixesEachVoiceAsAlone)
{
    const int all[] = {0, 1, 2, 3, 4, 5, 6};
    const int glidingBoth[] = {1, 2, 6};
    const std::vector<int> mixes[] = {{std::begin(all), std::end(all)},
                                      {std::begin(glidingBoth), std::end(glidingBoth)}};
    constexpr int kMax = PanRamp::kGroupVoices;
    // The lengths lie below, on and past a multiple of four, so both the four-sample steps and one
    // or three leftover samples are run.
    for (const std::vector<int>& cases : mixes)
        for (int32_t frames : {1, 3, 4, 44, 45, 63})
            for (size_t start = 0; start < cases.size(); ++start)
                for (int count = 1; count <= kMax; ++count) {
                    // The case list wraps round, so a group of eight can be filled from three
                    // cases and each case gets to lead a group.
                    auto caseOf = [&](int v) -> const RampCase& { return kCases[cases[(start + v) % cases.size()]]; };
                    SCOPED_TRACE("frames " + std::to_string(frames) + " from \"" + caseOf(0).name + "\" count " +
                                 std::to_string(count));
                    PanRamp alone[kMax], grouped[kMax];
                    std::vector<float> sources[kMax], outAlone[kMax][2], outGrouped[kMax][2];
                    PanRamp::GroupVoice voices[kMax];
                    for (int v = 0; v < count; ++v) {
                        const RampCase& c = caseOf(v);
                        // Both ramps are copies of one warmed state, so a difference afterwards
                        // comes from the mixing alone.
                        alone[v] = grouped[v] = warmedRamp(c);
                        sources[v] = noise(kMaxFrames, 11u + v);
                        for (int ch = 0; ch < 2; ++ch)
                            outAlone[v][ch] = outGrouped[v][ch] = noise(kMaxFrames, 100u + 2 * v + ch);
                        float* right = c.rightOut ? outAlone[v][1].data() : nullptr;
                        alone[v].mix(sources[v].data(), outAlone[v][0].data(), right, frames, c.gain, c.pan, kRate);
                        // The group entry points to the ramp, and mixGroup advances grouped[v]
                        // through it.
                        voices[v] = {&grouped[v], sources[v].data(),
                                     {outGrouped[v][0].data(), c.rightOut ? outGrouped[v][1].data() : nullptr}, c.gain,
                                     c.pan};
                    }
                    PanRamp::mixGroup(voices, count, frames, kRate);
                    for (int v = 0; v < count; ++v) {
                        const RampCase& c = caseOf(v);
                        SCOPED_TRACE(std::string("voice ") + std::to_string(v) + " \"" + c.name + "\"");
                        // The whole buffers are compared, not just the mixed frames: a write past
                        // the end, or into the right side of a voice without right output, would
                        // disturb the noise there.
                        EXPECT_EQ(outAlone[v][0], outGrouped[v][0]);
                        EXPECT_EQ(outAlone[v][1], outGrouped[v][1]);
                        EXPECT_EQ(bits(alone[v].left), bits(grouped[v].left));
                        EXPECT_EQ(bits(alone[v].right), bits(grouped[v].right));
                        // The kept cosine and sine give the targets a fresh evaluation gives.
                        const float angle = c.pan * 1.5707964f;
                        // The pan spans a quarter circle: 0 puts the full gain on the left, 1 on
                        // the right.
                        EXPECT_EQ(bits(grouped[v].targetLeft), bits(c.gain * std::cos(angle)));
                        EXPECT_EQ(bits(grouped[v].targetRight), bits(c.gain * std::sin(angle)));
                    }
                }
}

// The states of the table are the ones their names say, so the group test covers each path.
TEST(PanRamp, TheCasesReachEveryMixPath)
{
    struct Expect { bool glidesLeft, glidesRight; };
    const Expect expected[kCaseCount] = {
        {false, false}, {true, true}, {true, true}, {false, false}, {false, false}, {false, true}, {true, true},
    };
    for (int i = 0; i < kCaseCount; ++i) {
        const RampCase& c = kCases[i];
        SCOPED_TRACE(c.name);
        PanRamp r = warmedRamp(c);
        std::vector<float> source(kMaxFrames, 0.0f), l(kMaxFrames), rr(kMaxFrames);
        // The values before the mix are kept because a single frame is exactly one smoothing step,
        // which can then be recomputed from them.
        const float left = r.left, right = r.right;
        r.mix(source.data(), l.data(), rr.data(), 1, c.gain, c.pan, kRate);
        // A ramp that was not started has no earlier level to glide from, so there is no step to
        // check.
        if (!c.started)
            continue;
        const float k = PanRamp::coefficient(kRate);
        EXPECT_EQ(r.left != r.targetLeft, expected[i].glidesLeft);
        EXPECT_EQ(r.right != r.targetRight, expected[i].glidesRight);
        if (expected[i].glidesLeft) {
            EXPECT_EQ(bits(r.left), bits(left + k * (r.targetLeft - left)));
        }
        if (expected[i].glidesRight) {
            EXPECT_EQ(bits(r.right), bits(right + k * (r.targetRight - right)));
        }
    }
}

// The held mix's eight-sample AVX2 steps and four-sample SSE2 steps give the same bits at
// every length and offset, for voices of a group side by side.
TEST(PanRamp, HeldMixGivesTheSameBitsOnEitherLaneWidth)
{
    // The four extra samples leave room for the shifted starts: the furthest read begins at 64 + 3
    // and ends at 131 of 132.
    const std::vector<float> source = noise(2 * kMaxFrames + 4, 5u);
    for (int32_t frames = 0; frames <= kMaxFrames; ++frames) {
        std::vector<float> outs[2];
        for (bool avx2 : {false, true}) {
            // This switch is shared by the whole program, so each pass sets it before mixing.
            setAvx2LanesAllowed(avx2);
            outs[avx2] = noise(4 * kMaxFrames, 6u);
            mix::HeldPair pairs[2];
            // The second voice starts at odd offsets, so its data is not aligned to the lanes.
            for (int v = 0; v < 2; ++v)
                pairs[v] = {{source.data() + v, source.data() + kMaxFrames + 3 * v},
                            {outs[avx2].data() + 2 * v * kMaxFrames + v, outs[avx2].data() + (2 * v + 1) * kMaxFrames},
                            {0.3f + 0.1f * v, 0.77f - 0.2f * v}};
            mix::addScaledPairs(pairs, 2, frames);
        }
        // Restored before the assertion, since a failed one leaves the test at once and would keep
        // the narrow lanes on for later tests.
        setAvx2LanesAllowed(true);
        ASSERT_EQ(outs[0], outs[1]) << frames << " frames";
        const std::vector<float> untouched = noise(4 * kMaxFrames, 6u);
        // Two equal results could both be wrong, so the first voice's right side is also checked
        // against the plain sum with its gain of 0.77.
        for (int32_t i = 0; i < frames; ++i)
            ASSERT_EQ(bits(outs[0][kMaxFrames + i]), bits(untouched[kMaxFrames + i] + source[kMaxFrames + i] * 0.77f));
    }
}

} // namespace
} // namespace orvan
