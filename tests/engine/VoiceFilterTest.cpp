/*
 * Runs short buffers through three voice filters and the voice distortion and compares the output
 * with a result found another way: a transfer function, a reference transcription, a bound, or the
 * shaper formula written out again. The filters share the Module interface, so setValues and
 * processStereo serve them all, and processStereo works in place and carries the filter's state
 * from block to block. The sample rate and mode are set first, then the values; where a test needs
 * the coefficients it reads them from targets, so the mapping from parameters to coefficients is
 * checked apart from the signal path.
 */
#include "engine/filters/CombFilter.h"
#include "engine/filters/MultiFilter.h"
#include "engine/filters/StateVariableFilter.h"
#include "engine/core/CpuLanes.h"
#include "engine/filters/VoiceDistortion.h"
#include "tests/engine/MultiFilterReference.h"
#include "tests/engine/TestNoise.h"
#include "tools/blepgen/Fft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvan {
namespace {

using cd = std::complex<double>;

using enginetest::noise;

// Parameters 0, 1 and 2 are cut, resonance and saturation in each of the three filters, which is
// what lets one helper set them through Module.
void setValues(Module& m, float cut, float res, float sat)
{
    m.setParameter(0, cut);
    m.setParameter(1, res);
    m.setParameter(2, sat);
}

// Input and output are the same bus, so the caller's buffers are overwritten. The last block is
// cut to what is left: 100 samples in blocks of 64 run as 64 and 36. The right buffer must be at
// least as long as the left, and a block of 0 would never finish.
void processStereo(Module& m, std::vector<float>& left, std::vector<float>& right, int32_t block, int32_t voice = 0)
{
    for (size_t done = 0; done < left.size(); done += block) {
        float* bus[2] = {left.data() + done, right.data() + done};
        m.process(bus, bus, static_cast<int32_t>(std::min<size_t>(block, left.size() - done)), voice);
    }
}

// The linear filter's transfer function at z for structure / tap with coefficient g, damping b.
cd svfResponse(int mode, double g, double b, cd z)
{
    // The mode packs two choices: the remainder by 3 is the structure and the quotient is the tap.
    // Mode 7 is structure 1 with tap 2, the band of a single two-pole filter.
    const int structure = mode % 3, tap = mode / 3;
    // Here u is a delay of one sample and d the difference of two neighbouring samples. At zero
    // frequency z = 1, so u = 1 and d = 0.
    const cd u = 1.0 / z, d = 1.0 - u;
    if (structure == 0) {
        // The one-pole low pass y = (1 - g) * previous y + g * x. At zero frequency it gives g / g
        // = 1, which makes the high tap 1 - low equal to 0 there.
        const cd low = g / (1.0 - (1.0 - g) * u);
        const cd second = low * (1.0 - u * low); // the second pole filters x - previous s0
        const cd taps[4] = {low, 1.0 - low, 2.0 * second, 1.0 - 2.0 * second};
        return taps[tap];
    }
    auto twoPole = [&](double damping, int t) {
        // At zero frequency d = 0 leaves den = g * g, so low is 1 and high and band are 0. The
        // band has a negative sign, and the cascade below depends on it.
        const cd den = d * d + damping * g * u * d + g * g * u;
        const cd high = d * d / den, band = -g * u * d / den, low = g * g * u / den;
        const cd taps[4] = {low, high, band, 1.0 - band};
        return taps[t];
    };
    if (structure == 1)
        return twoPole(b, tap);
    // Structure 2 puts a second two-pole stage with a fixed damping of 1.05 behind the first, so
    // resonance acts on one stage only. Its notch is one minus the product of the two bands, not
    // the product of two notches.
    if (tap == 3)
        return 1.0 - twoPole(b, 2) * twoPole(1.05, 2);
    return twoPole(b, tap) * twoPole(1.05, tap);
}

TEST(StateVariableFilter, LinearResponseMatchesTheTransferFunction)
{
    struct Case { int mode; float cut; float res; float rate; };
    // Each of the 12 modes appears once, with varied cut, resonance and rate. Saturation stays at
    // 0 throughout, because a transfer function only describes a linear filter.
    const Case cases[] = {{0, 0.3f, 0.0f, 44100}, {3, 0.5f, 0.0f, 44100}, {6, 0.4f, 0.0f, 48000},
                          {9, 0.6f, 0.0f, 44100}, {1, 0.3f, 0.5f, 44100}, {4, 0.7f, 0.8f, 96000},
                          {7, 0.5f, 0.9f, 44100}, {10, 0.4f, 0.3f, 22050}, {2, 0.3f, 0.7f, 44100},
                          {5, 0.6f, 0.5f, 48000}, {8, 0.5f, 0.6f, 44100}, {11, 0.45f, 0.8f, 44100}};
    constexpr size_t kN = 1 << 14;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        StateVariableFilter svf;
        svf.setSampleRate(c.rate);
        svf.setMode(c.mode);
        setValues(svf, c.cut, c.res, 0.0f);
        std::vector<float> left(kN, 0.0f), right(kN, 0.0f);
        // The spectrum of the response to a single 1 is the transfer function itself, as long as
        // the response has died away within the kN samples; a longer ring would be cut off and
        // spoil the comparison.
        left[0] = 1.0f;
        processStereo(svf, left, right, kN);
        // The expected curve uses the filter's own coefficient and damping, so a mismatch points
        // at the signal path and not at the mapping from cut and resonance.
        const auto t = svf.targets(0);
        std::vector<cd> spectrum(left.begin(), left.end());
        fft(spectrum, false);
        // Bin k lies at k * rate / 16384: at 44100 Hz, bin 300 is about 807 Hz. The bins spread
        // from the low end to well into the top octaves.
        for (size_t k : {size_t(40), size_t(300), size_t(1200), size_t(3000), size_t(6000)}) {
            const cd z = std::polar(1.0, 2.0 * M_PI * k / kN);
            const cd expected = svfResponse(c.mode, t.f, t.damping, z);
            // The error limit is absolute below a magnitude of 1 and relative above it, so a
            // resonant peak gets slack in proportion while a deep notch is not held to a tiny
            // error.
            EXPECT_LT(std::abs(spectrum[k] - expected), 2e-4 * std::max(1.0, std::abs(expected))) << "bin " << k;
        }
    }
}

TEST(StateVariableFilter, DefaultsDampingAndSaturationFade)
{
    StateVariableFilter svf;
    EXPECT_STREQ(svf.name(), "SVF");
    EXPECT_EQ(svf.mode(), 2);
    svf.setSampleRate(44100.0f);
    setValues(svf, 1.0f, 1.0f, 1.0f);
    // Full resonance stops at a damping of 0.05 and does not reach 0.
    EXPECT_NEAR(svf.targets(0).damping, 0.05f, 1e-6f);
    EXPECT_EQ(svf.targets(0).o, 0.0f); // coefficient at 0.5 and above: linear again

    // Below that the saturation changes the output; at s = 0 it does not.
    for (float sat : {0.0f, 1.0f}) {
        StateVariableFilter a, b;
        for (auto* f : {&a, &b}) {
            f->setSampleRate(44100.0f);
            f->setMode(1);
        }
        setValues(a, 0.4f, 0.5f, sat);
        setValues(b, 0.4f, 0.5f, 0.0f);
        auto l1 = noise(512, 1), r1 = l1, l2 = l1, r2 = l1;
        processStereo(a, l1, r1, 64);
        processStereo(b, l2, r2, 64);
        // One comparison covers both passes. With sat = 0 the two filters are set alike and must
        // agree exactly, which shows that a difference in the other pass comes from the
        // saturation.
        EXPECT_EQ(l1 == l2, sat == 0.0f);
    }
}

TEST(StateVariableFilter, CutChangesGlideAcrossOneBlock)
{
    StateVariableFilter moved, held;
    for (auto* f : {&moved, &held}) {
        f->setSampleRate(44100.0f);
        setValues(*f, 0.2f, 0.3f, 0.0f);
    }
    // This first block brings both filters into the same state with the same coefficient. Only
    // then does one of them get a new cut, so whatever differs afterwards is due to the glide.
    auto l1 = noise(64, 7), r1 = l1, l2 = l1, r2 = l1;
    processStereo(moved, l1, r1, 64);
    processStereo(held, l2, r2, 64);
    moved.setParameter(0, 0.8f);
    auto l3 = noise(64, 8), r3 = l3, l4 = l3, r4 = l3;
    processStereo(moved, l3, r3, 64);
    processStereo(held, l4, r4, 64);
    EXPECT_EQ(l3[0], l4[0]); // the first sample still runs at the old coefficient
    EXPECT_NE(l3[63], l4[63]);
    // The glide must have arrived by the end of the block, so that the next block starts from the
    // target and no jump is left over.
    EXPECT_FLOAT_EQ(moved.coefficient(0, 0), moved.targets(0).f);
}

// Every filter, mode and corner of the parameter space stays bounded at every host rate.
TEST(VoiceFilters, BoundedOverTheWholeParameterRangeAtEveryRate)
{
    // With four values each for cut and resonance, two for saturation and 12 + 12 + 4 modes, every
    // rate runs 896 renders, 3,584 in all.
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const float values[] = {0.0f, 0.5f, 0.85f, 1.0f};
    const auto input = noise(2048, 3);
    for (float rate : rates) {
        std::unique_ptr<Module> filters[3] = {std::make_unique<StateVariableFilter>(), std::make_unique<MultiFilter>(),
                                              std::make_unique<CombFilter>()};
        // The counts stand in the same order as the filters above, and a new filter or mode has to
        // be added in both places.
        const int modes[3] = {12, 12, 4};
        for (int which = 0; which < 3; ++which) {
            Module& f = *filters[which];
            f.setSampleRate(rate);
            // The comb needs both a rate and a voice count before it has delay lines, so both are
            // set before the modes are tried.
            f.setVoiceCount(1);
            for (int mode = 0; mode < modes[which]; ++mode)
                for (float cut : values)
                    for (float res : values)
                        for (float sat : {0.0f, 1.0f}) {
                            f.setMode(mode);
                            setValues(f, cut, res, sat);
                            // The filter objects are reused for all combinations, so the reset is
                            // needed to keep one combination's ringing out of the next and to make
                            // the printed values the ones that failed.
                            f.resetVoice(0);
                            std::vector<float> left(4096, 0.0f), right(4096, 0.0f);
                            // The left channel gets 2,048 samples of noise and then as many of
                            // silence, in which a filter that feeds itself would go on growing.
                            // The right channel gets a single impulse.
                            std::copy(input.begin(), input.end(), left.begin());
                            right[0] = 1.0f;
                            processStereo(f, left, right, 64);
                            float peak = 0.0f;
                            for (size_t i = 0; i < left.size(); ++i)
                                peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
                            ASSERT_TRUE(std::isfinite(peak) && peak < 1000.0f)
                                << f.name() << " rate " << rate << " mode " << mode << " cut " << cut << " res "
                                << res << " sat " << sat << " peak " << peak;
                        }
        }
    }
}

TEST(MultiFilter, MatchesThePlainTranscriptionInEveryMode)
{
    for (int mode = 0; mode < MultiFilter::kModes; ++mode) {
        MultiFilter filter;
        filter.setSampleRate(44100.0f);
        filter.setMode(mode);
        reference::MultiFilterChannel channels[2] = {};
        auto left = noise(1024, 11), right = noise(1024, 12);
        // The copies are taken first, because process overwrites its input.
        auto refLeft = left, refRight = right;
        for (int block = 0; block < 16; ++block) {
            // Over the 16 blocks the cut rises from 0.30 to 0.90 while the resonance falls from
            // 0.95 to 0.20, so each block after the first starts with new targets and the way they
            // are approached is compared too.
            setValues(filter, 0.3f + 0.04f * block, 0.95f - 0.05f * block, 0.5f);
            float* bus[2] = {left.data() + 64 * block, right.data() + 64 * block};
            filter.process(bus, bus, 64, 0);
            // The reference is given the filter's targets for this block, so only the processing
            // is compared. Its channel states live outside the block loop, as they must carry over
            // like the filter's own.
            const auto t = filter.targets(0);
            for (int c = 0; c < 2; ++c)
                reference::multiFilterChannel(channels[c], mode, {t.g, t.k, t.F, t.sat},
                                              (c ? refRight : refLeft).data() + 64 * block, 64, block == 0);
        }
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_NEAR(left[i], refLeft[i], 1e-5f) << "mode " << mode << " sample " << i;
            ASSERT_NEAR(right[i], refRight[i], 1e-5f) << "mode " << mode << " sample " << i;
        }
    }
}

TEST(MultiFilter, StagesOversamplingCutoffLimitAndNames)
{
    struct Case { int mode; int stages; int oversampling; };
    // The stages follow the remainder of the mode by 3, as 1, 2 and 4. Oversampling is 4 for the
    // modes from 3 to 8 listed here and for the four-stage modes, and 2 for the rest.
    const Case cases[] = {{0, 1, 2}, {1, 2, 2}, {2, 4, 4}, {3, 1, 4}, {5, 4, 4}, {6, 1, 4},
                          {8, 4, 4}, {9, 1, 2}, {10, 2, 2}, {11, 4, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(MultiFilter::stagesOf(c.mode), c.stages) << c.mode;
        EXPECT_EQ(MultiFilter::oversamplingOf(c.mode), c.oversampling) << c.mode;
    }
    MultiFilter a, b;
    EXPECT_EQ(std::strncmp(a.name(), "Flt", 3), 0);
    // The number after the three letters grows with each filter made, and other tests make filters
    // too, so the test compares two neighbours and not fixed numbers.
    EXPECT_EQ(std::stoi(b.name() + 3), std::stoi(a.name() + 3) + 1);

    for (float rate : {22050.0f, 44100.0f}) { // a cut of 1 is 6.6 kHz, above a ninth of these
        a.setSampleRate(rate);
        setValues(a, 1.0f, 1.0f, 0.0f);
        // The coefficient is 2 pi times cutoff over rate, and the cutoff is held to a ninth of the
        // rate: 2,450 Hz at 22050 and 4,900 Hz at 44100. The rate cancels out, so both give 2 pi /
        // 9.
        EXPECT_NEAR(a.targets(0).g, 2.0 * M_PI / 9.0, 1e-6) << rate;
        EXPECT_EQ(a.targets(0).k, 0.0f);
    }

    // Full resonance: the first stage's band stays within -1..1 however hard it is driven.
    a.setSampleRate(44100.0f);
    setValues(a, 0.5f, 1.0f, 0.0f);
    a.setMode(0);
    std::vector<float> left(4096), right(4096);
    // A square wave of 30 times full scale that changes sign every 50 samples, which is 441 Hz at
    // this rate.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (i / 50) % 2 ? 30.0f : -30.0f;
    processStereo(a, left, right, 128);
    EXPECT_LE(std::fabs(a.element(0).state[0][3][0]), 1.0f);
    EXPECT_TRUE(a.isVoiceActive(0));
    a.resetVoice(0);
    EXPECT_FALSE(a.isVoiceActive(0));
}

TEST(CombFilter, LongestDelayBelowAnEighthOfTheRangeAtEveryRate)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        CombFilter comb;
        comb.setSampleRate(rate);
        comb.setVoiceCount(2);
        ASSERT_TRUE(comb.isActive());
        // The longest delay is a quarter of the rate over twice the frequency of note zero, cut
        // down to whole samples, so it grows with the rate and the longest delay in seconds stays
        // nearly the same.
        const int expectedMax = static_cast<int>(rate * 0.25f / (2.0f * comb.noteZeroFrequency()));
        EXPECT_EQ(comb.maximumDelay(), expectedMax);
        for (float cut : {0.0f, 0.1f, 0.18f}) {
            setValues(comb, cut, 0.5f, 0.0f);
            // All three cuts land on the same delay, one sample short of the maximum: the low end
            // of the range is flat.
            EXPECT_EQ(comb.targetDelay(0), comb.maximumDelay() - 1) << rate << " " << cut;
        }
        setValues(comb, 1.0f, 0.5f, 0.0f);
        // The top of the range is 128 semitones above note zero or half the rate, whichever is
        // lower. Where half the rate is the lower one, the delay comes out as exactly 1 sample.
        const float top = std::min(comb.noteZeroFrequency() * std::pow(2.0f, 128.0f / 12.0f), rate / 2.0f);
        EXPECT_NEAR(comb.targetDelay(0), rate / (2.0f * top), 1e-3f) << rate;
    }
}

TEST(CombFilter, EchoesCarryTheModeFeedbackSign)
{
    struct Case { int mode; float echo; float first; };
    // Modes 0 and 2 feed back with a plus sign and modes 1 and 3 with a minus sign. Modes 2 and 3
    // also pass the input itself inverted, which is the -1 at sample 0.
    const Case cases[] = {{0, 0.5f, 0.0f}, {1, -0.5f, 0.0f}, {2, 0.5f, -1.0f}, {3, -0.5f, -1.0f}};
    for (const Case& c : cases) {
        CombFilter comb;
        comb.setSampleRate(44100.0f);
        comb.setVoiceCount(1);
        comb.setMode(c.mode);
        setValues(comb, 0.5f, 0.5f, 0.0f); // s = 0: feedback = r = 0.5
        const float delay = comb.targetDelay(0);
        // The delay is rarely a whole number. With a fraction of 0.25 the impulse would come back
        // as 0.75 at n and 0.25 at n + 1, and the two always add up to 1.
        const int n = static_cast<int>(delay);
        const float frac = delay - n;
        std::vector<float> left(1024, 0.0f), right(1024, 0.0f);
        left[0] = 1.0f;
        processStereo(comb, left, right, 1024);
        EXPECT_EQ(left[0], c.first) << c.mode;
        // The impulse returns split over samples n and n + 1, then again one delay later scaled
        // by the feedback.
        EXPECT_NEAR(left[n] + left[n + 1], 1.0f, 1e-5f) << c.mode;
        EXPECT_NEAR(left[n], 1.0f - frac, 1e-5f);
        float second = 0.0f;
        // The second echo has been split twice, so it is spread over up to three samples from 2n
        // on. Summing a slightly wider window gives the feedback gain alone, whatever the
        // fraction.
        for (int i = 2 * n - 1; i <= 2 * n + 3; ++i)
            second += left[i];
        EXPECT_NEAR(second, c.echo, 1e-4f) << c.mode;
    }
}

// Chosen before the sample rate is known, the comb is active without lines and leaves the
// signal; the rate's arrival alone gives it its lines.
TEST(CombFilter, ChosenBeforeTheRateItFiltersOnceTheRateArrives)
{
    CombFilter comb; // no sample rate: no line length
    EXPECT_STREQ(comb.name(), "comb");
    comb.setVoiceCount(160);
    EXPECT_TRUE(comb.isActive());
    std::vector<float> left(64, 0.25f), right(64, 0.25f);
    processStereo(comb, left, right, 64);
    EXPECT_EQ(left[10], 0.25f);

    comb.setSampleRate(44100.0f);
    EXPECT_TRUE(comb.isActive());
    EXPECT_GT(comb.maximumDelay(), 1);
    std::vector<float> l2(64, 0.0f), r2(64, 0.0f);
    l2[0] = r2[0] = 1.0f;
    comb.resetVoice(0);
    processStereo(comb, l2, r2, 64);
    // With no line the impulse would come straight through as 1 at sample 0, as the constant did
    // before the rate was set. In the default mode the output holds only the delayed signal.
    EXPECT_EQ(l2[0], 0.0f) << "the impulse goes into the line the rate gave";
    comb.setSampleRate(96000.0f); // reallocates for the new rate
    EXPECT_TRUE(comb.isActive());
    EXPECT_EQ(comb.maximumDelay(), static_cast<int>(96000.0f * 0.25f / (2.0f * comb.noteZeroFrequency())));
    // Dropping to no voices must also end the active state, which setting a rate alone did not do.
    comb.setVoiceCount(0);
    EXPECT_FALSE(comb.isActive());
}

TEST(VoiceDistortion, ShaperTable)
{
    struct Case { float drive, offset, boost, x, expected; };
    // At drive 1 the curve term is 40 * 1 = 40 and the default trim leaves a gain of 0.2, so 0.5
    // becomes 0.2 * 41 * 0.5 / 21 = 0.195. At drive 0.5 the term is 40 * 0.0625 = 2.5, the boost
    // factor 4 * 0.25 + 1 = 2 and the trim gain 0.6, so 0.3 becomes 1.26 / 1.75 = 0.72.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.7f, 0.7f},                                    // untouched
        {1.0f, 0.0f, 0.0f, 0.5f, 0.2f * 41 * 0.5f / (40 * 0.5f + 1)},      // full drive, defaults
        {1.0f, 0.0f, 0.0f, -1.0f, -0.2f},                                  // full scale keeps level before trim
        {0.5f, 0.5f, 0.0f, 0.5f, 0.2f * 41 * 0.5f / (40 * 0.5f + 1)},      // the voice offset adds
        {0.5f, 0.0f, 1.0f, 0.3f, 2.0f * 0.6f * 3.5f * 0.3f / (2.5f * 0.3f + 1)},
        {-1.0f, 0.0f, 0.0f, 0.3f, 0.3f},                                   // clamped to 0
    };
    for (const Case& c : cases) {
        VoiceDistortion d;
        d.setParameter(VoiceDistortion::kDrive, c.drive);
        d.setParameter(VoiceDistortion::kBoost, c.boost);
        // The offset belongs to one voice, so process has to be called for the same voice 4. Drive
        // 0.5 plus offset 0.5 must give what drive 1 gives alone, and a drive of -1 must act as 0.
        d.setDriveOffset(4, c.offset);
        float l[1] = {c.x}, r[1] = {c.x};
        float* bus[2] = {l, r};
        d.process(bus, nullptr, 1, 4);
        EXPECT_NEAR(l[0], c.expected, 1e-5f) << c.drive << " " << c.x;
        EXPECT_EQ(l[0], r[0]);
    }
}

// The shaper runs eight (AVX2) or four samples a step: every sample, in every position of a
// step and in the tail, from the input or in place, rounds as the one-sample formula does.
TEST(VoiceDistortion, StepsMatchTheOneSampleShaperBitForBit)
{
    // With 47 samples, steps of eight leave a tail of 7 and steps of four a tail of 3. The first
    // entries are edge values: both signed zeros, a subnormal, a sample beyond full scale and a
    // very large one.
    const std::vector<float> x = [] {
        std::vector<float> v = noise(47, 9u);
        v[0] = 0.0f;
        v[1] = -0.0f;
        v[2] = 1e-40f; // subnormal
        v[3] = -3.5f;
        v[4] = 1e30f;
        return v;
    }();
    struct Case { float drive, boost; };
    for (bool avx2 : {false, true})
        for (const Case c : {Case{0.3f, 0.0f}, Case{1.0f, 0.0f}, Case{0.3f, 0.6f}, Case{1.0f, 0.6f}})
            for (int32_t frames : {1, 3, 4, 5, 8, 13, 47})
                for (bool inPlace : {false, true}) {
                    setAvx2LanesAllowed(avx2);
                    VoiceDistortion d;
                    d.setParameter(VoiceDistortion::kDrive, c.drive);
                    d.setParameter(VoiceDistortion::kBoost, c.boost);
                    const float a = c.drive;
                    // The order of these float operations matters: the test compares bits, and
                    // regrouping the products or using a power function could round the last bit
                    // differently.
                    const float h = 40.0f * a * a * a * a;
                    const float gain = ((4.0f * a * a + 1.0f) * c.boost + (1.0f - c.boost)) *
                                       (1.0f - a * d.value(VoiceDistortion::kTrim)) * (h + 1.0f);
                    // Without in-place processing the output is filled with 7, so a step that
                    // writes past the requested frames shows as a changed 7. In place, the samples
                    // after the frames must still hold the input.
                    std::vector<float> l = inPlace ? x : std::vector<float>(x.size(), 7.0f), r = l;
                    float* out[2] = {l.data(), r.data()};
                    // The casts only satisfy the parameter type. The input is shared by all
                    // combinations and is read again for the expected values, so process must not
                    // write to it.
                    float* in[2] = {const_cast<float*>(x.data()), const_cast<float*>(x.data())};
                    d.process(out, inPlace ? nullptr : in, frames, 0);
                    // The switch is global, so it goes back on before the assertions; one that
                    // fails returns from the test at once and would otherwise leave AVX2 off for
                    // later tests.
                    setAvx2LanesAllowed(true);
                    for (int32_t i = 0; i < static_cast<int32_t>(x.size()); ++i) {
                        const float expected = i < frames ? gain * x[i] / (h * std::fabs(x[i]) + 1.0f)
                                                          : (inPlace ? x[i] : 7.0f);
                        // Comparing bits tells -0 from 0, which a comparison of floats would treat
                        // as equal.
                        ASSERT_EQ(std::bit_cast<uint32_t>(l[i]), std::bit_cast<uint32_t>(expected))
                            << "avx2 " << avx2 << " drive " << c.drive << " boost " << c.boost << " frames "
                            << frames << " at " << i;
                        ASSERT_EQ(std::bit_cast<uint32_t>(r[i]), std::bit_cast<uint32_t>(expected));
                    }
                }
}

} // namespace
} // namespace orvan
