/*
 * Drives a VaOscillator one voice or sub-voice at a time and checks its phase, segment, step and
 * rendered samples against values worked out in the tests. The usual path is makeOscillator, then
 * the morph or start phases, then resetVoice so that the sub-voice takes them up, then
 * renderSubVoice with a step in cycles per sample. Several tests run two oscillators that differ
 * in one change or one call pattern, so one serves as the reference for the other. Aliasing is
 * measured on a windowed spectrum by worstAliasDb, which is itself tried on a naive saw.
 */
#include "engine/oscillator/VaOscillator.h"

#include "engine/core/SemitoneRatio.h"
#include "engine/core/SharedRandom.h"
#include "tools/blepgen/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace orvan {
namespace {

// The default rate is written out again in the expected step of PitchStepAndHeldNoiseRate, so the
// two must change together.
std::unique_ptr<VaOscillator> makeOscillator(const char* waveform, float rate = 44100.0f)
{
    auto osc = std::make_unique<VaOscillator>();
    osc->setSampleRate(rate);
    osc->selectWaveformByName(waveform);
    return osc;
}

TEST(VaOscillator, WaveformSelectionClampsAndFallsBackToTheLastShape)
{
    struct Case { const char* name; int index; const char* selected; };
    // A null name sends the case through selectWaveform by index. Names match whatever their case;
    // an unknown name and an index past the end both give MORPH_SAWSQR, and a negative index gives
    // NOISE_WHITE. One oscillator runs through all the cases in turn, so each selection must also
    // replace the one before.
    const Case cases[] = {
        {"basic_saw", -1, "BASIC_SAW"}, {"NOISE_BLUE", -1, "NOISE_BLUE"}, {"no such wave", -1, "MORPH_SAWSQR"},
        {nullptr, -3, "NOISE_WHITE"},   {nullptr, 12, "MORPH_SAWSQR"},   {nullptr, 2, "BASIC_SINE"},
    };
    VaOscillator osc;
    EXPECT_STREQ(osc.name(), "vaosc");
    // Before a selection the name must be an empty string and not null, since EXPECT_STREQ tells
    // the two apart.
    EXPECT_STREQ(osc.waveformName(), "");
    for (const Case& c : cases) {
        if (c.name)
            osc.selectWaveformByName(c.name);
        else
            osc.selectWaveform(c.index);
        EXPECT_STREQ(osc.waveformName(), c.selected);
    }
}

TEST(VaOscillator, DcTableIsOne64thOfTheNegatedMean)
{
    // Values sampled at j/128: the saw's sum is 0.5; the square holds +0.5 through phase 0.5
    // itself (65 points) and -0.5 after (63 points).
    struct Case { const char* name; float morph0; float morphHalf; };
    // The divisor 8192 is the 128 samples of the mean times the 64 of the scale. The square's sum
    // is 65 * 0.5 - 63 * 0.5 = 1. Both shapes must give the same entry at either morph.
    const Case cases[] = {{"BASIC_SAW", -0.5f / 8192, -0.5f / 8192}, {"BASIC_SQR", -1.0f / 8192, -1.0f / 8192}};
    for (const Case& c : cases) {
        auto osc = makeOscillator(c.name);
        EXPECT_NEAR(osc->dcCorrection(0), c.morph0, 1e-9f) << c.name;
        EXPECT_NEAR(osc->dcCorrection(64), c.morphHalf, 1e-9f) << c.name;
    }
    // The pulse at morph 0 is high for 1 % of the cycle: mean near -0.49.
    auto pulse = makeOscillator("PWM_PULSE");
    // Multiplying by 8192 / 128 = 64 takes the table's scale out again and leaves the negated
    // mean. Of the 128 sample points only j = 0 and 1 lie in the first 1 %, so the sampled mean is
    // (2 - 126) * 0.5 / 128 = -0.484, hence 0.48 here.
    EXPECT_NEAR(pulse->dcCorrection(0) * 8192 / 128, 0.48, 0.01);
    EXPECT_NEAR(pulse->dcCorrection(127) * 8192 / 128, -0.48, 0.01);
}

TEST(VaOscillator, TriangleStartsAtItsZeroCrossingFalling)
{
    auto osc = makeOscillator("BASIC_TRI");
    // The start phase is 0, yet after the reset the phase reads 0.25, because this shape starts a
    // quarter cycle in. At a slope of -2 per cycle the value gets from 0 to -0.5 in the next
    // quarter cycle.
    osc->setVoicePair(0.0f, 0.0f, 3);
    osc->resetVoice(3);
    EXPECT_FLOAT_EQ(osc->subVoicePhase(3, 0), 0.25f);
    EXPECT_FLOAT_EQ(osc->subVoiceValue(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(osc->subVoiceSlope(3, 0), -2.0f);
}

TEST(VaOscillator, PulseWidthFollowsTheMorph)
{
    for (float morph : {0.0f, 1.0f}) {
        auto osc = makeOscillator("PWM_PULSE");
        // The morph has to be set before resetVoice: a cycle that is already running keeps the
        // morph it began with.
        osc->setParameter(VaOscillator::kMorph, morph);
        osc->resetVoice(0);
        std::vector<float> out(3000);
        osc->renderSubVoice(0, 0, 0.001f, out.data(), 3000);
        // At a step of 0.001 the 1,000 samples counted are one whole cycle, so the count does not
        // depend on where in the cycle the window starts. A width of 1 % gives 10 high samples and
        // 99 % gives 990; the tolerance of 3 leaves room for samples at the edges.
        int high = 0;
        for (int i = 1000; i < 2000; ++i)
            high += out[i] > 0.0f;
        EXPECT_NEAR(high, morph == 0.0f ? 10 : 990, 3) << "morph " << morph;
    }
}

TEST(VaOscillator, TwoBoundariesInOneSampleAreBothApplied)
{
    auto osc = makeOscillator("PWM_PULSE");
    osc->setParameter(VaOscillator::kMorph, 0.0f);
    // One step of 0.02 from 0.995 ends at 1.015, so it passes both the wrap at 1.0 and the falling
    // edge at 0.01 and leaves the phase at 0.015. Code that handled one boundary per sample would
    // be left in segment 0.
    osc->setVoicePair(0.995f, 0.0f, 0);
    osc->resetVoice(0);
    // Without this start in the low segment, the same final segment could be reached with no
    // boundary crossed.
    ASSERT_EQ(osc->subVoiceSegment(0, 0), 1);
    float out[1];
    osc->renderSubVoice(0, 0, 0.02f, out, 1);
    EXPECT_EQ(osc->subVoiceSegment(0, 0), 1); // wrapped into the 1 % part and out of it again
    EXPECT_NEAR(osc->subVoicePhase(0, 0), 0.015f, 1e-6f);
    // The rising and falling jumps cancel: the value barely moves from the low level.
    EXPECT_LT(out[0], 0.0f);
}

TEST(VaOscillator, MorphChangesWaitForTheNextCycle)
{
    auto steady = makeOscillator("MORPH_SAWSQR");
    auto changed = makeOscillator("MORPH_SAWSQR");
    for (auto* osc : {steady.get(), changed.get()}) {
        osc->setParameter(VaOscillator::kMorph, 0.0f);
        osc->resetVoice(0);
    }
    // A cycle is 100 samples, so the morph changes in mid-cycle, at sample 50. The steady
    // oscillator is split into the same two calls, which leaves the morph as the only difference
    // between the two.
    std::vector<float> a(200), b(200);
    steady->renderSubVoice(0, 0, 0.01f, a.data(), 50);
    changed->renderSubVoice(0, 0, 0.01f, b.data(), 50);
    changed->setParameter(VaOscillator::kMorph, 1.0f);
    steady->renderSubVoice(0, 0, 0.01f, a.data() + 50, 150);
    changed->renderSubVoice(0, 0, 0.01f, b.data() + 50, 150);
    // Samples 0 to 98 must be equal to the bit pattern's value, not just close. Sample 99 is in
    // neither loop, as it lies next to the boundary between the two cycles.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    float difference = 0.0f;
    for (int i = 100; i < 200; ++i)
        difference = std::fmax(difference, std::fabs(a[i] - b[i]));
    EXPECT_GT(difference, 0.3f);
}

// A sub-voice keeps its waveform's segment values from one boundary to the next; a morph or
// waveform change after a whole cycle must still shape the next cycle.
TEST(VaOscillator, ChangesAfterAWholeCycleShowFromTheNextOne)
{
    struct Case { const char* waveform; float morph; const char* changedWaveform; float changedMorph; };
    // The first case changes only the morph and the second only the waveform, so each kind of
    // change is shown to reach the next cycle by itself.
    const Case cases[] = {{"MORPH_SAWSQR", 0.0f, "MORPH_SAWSQR", 1.0f}, {"BASIC_SAW", 0.5f, "BASIC_SQR", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.waveform) + " to " + c.changedWaveform);
        auto steady = makeOscillator(c.waveform);
        auto changed = makeOscillator(c.waveform);
        for (auto* osc : {steady.get(), changed.get()}) {
            osc->setParameter(VaOscillator::kMorph, c.morph);
            osc->resetVoice(0);
        }
        // A cycle is 100 samples: boundaries near 100 and 200, the change at 150.
        std::vector<float> a(300), b(300);
        steady->renderSubVoice(0, 0, 0.01f, a.data(), 150);
        changed->renderSubVoice(0, 0, 0.01f, b.data(), 150);
        changed->selectWaveformByName(c.changedWaveform);
        changed->setParameter(VaOscillator::kMorph, c.changedMorph);
        steady->renderSubVoice(0, 0, 0.01f, a.data() + 150, 150);
        changed->renderSubVoice(0, 0, 0.01f, b.data() + 150, 150);
        float difference = 0.0f;
        // Counting starts a few samples after the boundary near 200, so that the difference comes
        // from the shape and not from the correction at the jump. In the second case the saw has
        // fallen to about 0 just before phase 0.5 while the square still holds 0.5, well above the
        // limit of 0.3.
        for (int i = 205; i < 300; ++i)
            difference = std::fmax(difference, std::fabs(a[i] - b[i]));
        EXPECT_GT(difference, 0.3f);
    }
}

// The pending corrections move within each sub-voice's slots as it renders; where the calls
// split a render must not show in it, at pitches with a boundary every few samples.
TEST(VaOscillator, CallLengthsDoNotChangeTheRender)
{
    constexpr int32_t kFrames = 600;
    // The lengths must add up to kFrames, which the assertion on done checks. They mix very short
    // calls, lengths on either side of 32 and one long call.
    const int32_t splits[] = {1, 31, 32, 33, 5, 64, 97, 2, 44, 291};
    for (int w = 0; w < kWaveformCount; ++w) {
        if (!waveformTable[w].chain)
            continue;
        // A step of 0.003 makes a cycle of 333 samples, so a whole render holds only a wrap or
        // two; at 0.9 the phase wraps in nine samples out of ten.
        for (float step : {0.003f, 0.07f, 0.31f, 0.9f}) {
            SCOPED_TRACE(std::string(waveformTable[w].name) + " step " + std::to_string(step));
            auto whole = makeOscillator(waveformTable[w].name);
            auto split = makeOscillator(waveformTable[w].name);
            for (auto* osc : {whole.get(), split.get()}) {
                osc->setParameter(VaOscillator::kMorph, 0.3f);
                osc->setVoicePair(0.37f, 0.0f, 0);
                osc->resetVoice(0);
            }
            std::vector<float> a(kFrames), b(kFrames);
            whole->renderSubVoice(0, 0, step, a.data(), kFrames);
            int32_t done = 0;
            for (int32_t n : splits) {
                split->renderSubVoice(0, 0, step, b.data() + done, n);
                done += n;
            }
            ASSERT_EQ(done, kFrames);
            // Equality is exact, since a tolerance would let through a correction that was
            // slightly misplaced at a split.
            for (int32_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(a[i], b[i]) << i;
        }
    }
}

TEST(VaOscillator, UnisonCountIsHeldToTwoToFive)
{
    struct Case { float value; int count; };
    // Preset bytes reach this parameter divided by 3: -42.7 .. 42.3.
    const Case cases[] = {{-42.7f, 2}, {0.0f, 2}, {0.26f, 3}, {0.5f, 3}, {0.6f, 4}, {1.0f, 5}, {42.3f, 5}};
    VaOscillator osc;
    for (const Case& c : cases) {
        osc.setParameter(VaOscillator::kUnisonVoices, c.value);
        EXPECT_EQ(osc.unisonCount(), c.count) << c.value;
    }
}

TEST(VaOscillator, UnisonOffInitialisesAndRendersOnlyTheFirstSubVoice)
{
    auto osc = makeOscillator("BASIC_SAW");
    float left[64] = {}, right[64] = {}, scratch[16 * 64];
    osc->setScratchBuffers(scratch, 64);
    // This first reset, with unison on and five sub-voices, leaves the known phases 0, 0.1, 0.2,
    // 0.3 and 0.4. The later checks need them: after a reset and a render with unison off,
    // sub-voices 1 to 4 must still hold these values, which shows that neither call touched them.
    osc->setParameter(VaOscillator::kUnisonOn, 1.0f);
    osc->setParameter(VaOscillator::kUnisonVoices, 1.0f);
    osc->resetVoice(0);
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(osc->subVoicePhase(0, j), 0.1f * j, 1e-6f);
    osc->setParameter(VaOscillator::kUnisonOn, 0.0f);
    osc->setVoicePair(0.5f, 0.0f, 0);
    osc->resetVoice(0);
    osc->setVoicePitch(60.0f, 0);
    float* out[2] = {left, right};
    osc->process(out, nullptr, 64, 0);
    // The phase is the start of 0.5 plus 64 steps, wrapped. The tolerance allows for the rounding
    // of 64 float additions.
    EXPECT_NEAR(osc->subVoicePhase(0, 0), std::fmod(0.5f + 64 * osc->voiceStep(0), 1.0f), 1e-4f);
    for (int j = 1; j < 5; ++j)
        EXPECT_NEAR(osc->subVoicePhase(0, j), 0.1f * j, 1e-6f) << j;
    EXPECT_NE(left[10], 0.0f);
    EXPECT_FLOAT_EQ(left[10], right[10]); // centre pan, equal power
}

TEST(VaOscillator, PitchStepAndHeldNoiseRate)
{
    auto osc = makeOscillator("NOISE_BLUE");
    osc->setVoicePitch(69.0f, 0);
    // Factor 32 with the half-rate step: 16 held values per period of the note.
    const float expected = std::pow(semitoneRatio, 69.0f) * 32.0f * osc->noteZeroFrequency() * 0.5f / 44100.0f;
    EXPECT_FLOAT_EQ(osc->voiceStep(0), expected);
    // The noise draws from a state shared between objects, so a fixed seed is needed for a
    // repeatable count.
    SharedRandom::setState(99u);
    std::vector<float> out(44100);
    osc->renderSubVoice(0, 0, osc->voiceStep(0), out.data(), 44100);
    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i)
        changes += out[i] != out[i - 1];
    // The buffer is one second long, and note 69 is 440 Hz, so 440 * 16 = 7,040 held values are
    // expected, each seen as one change between neighbouring samples. The tolerance of 3 covers
    // the ends of the buffer and neighbours that happen to be equal.
    EXPECT_NEAR(changes, 440 * 16, 3);

    // Extreme pitches stay below one cycle per sample; an unset rate stays silent.
    auto saw = makeOscillator("BASIC_SAW");
    // Note 400 is about 33 octaves above note zero, so the computed step is far over the limit and
    // must be held at exactly 1.
    saw->setVoicePitch(400.0f, 1);
    EXPECT_EQ(saw->voiceStep(1), 1.0f);
    // No sample rate is set here, and the step must come out as 0 rather than as the result of a
    // division by an unset rate.
    VaOscillator unset;
    unset.selectWaveform(4);
    unset.setVoicePitch(60.0f, 0);
    EXPECT_EQ(unset.voiceStep(0), 0.0f);
}

TEST(VaOscillator, SineMatchesTheReferenceSine)
{
    auto osc = makeOscillator("BASIC_SINE");
    osc->setVoicePair(0.0f, 0.0f, 0);
    osc->resetVoice(0);
    std::vector<float> out(1000);
    // The reference adds this same float to a double phase, so both sides run at the same rounded
    // step and only the oscillator's own error is measured.
    const float step = 0.0123f;
    osc->renderSubVoice(0, 0, step, out.data(), 1000);
    double phase = 0.0;
    for (int i = 0; i < 1000; ++i) {
        // The shift by pi means the sine starts at zero and falls.
        EXPECT_NEAR(out[i], std::sin(2.0 * M_PI * phase - M_PI), 2e-4) << i;
        phase = std::fmod(phase + step, 1.0);
    }
}

// Largest spectral line below 16 kHz that is not a harmonic, relative to the fundamental, in dB.
double worstAliasDb(const std::vector<float>& signal, double f0, double rate)
{
    const size_t n = signal.size();
    std::vector<std::complex<double>> bins(n);
    for (size_t i = 0; i < n; ++i) {
        // This is the four-term Blackman-Harris window. Its side lobes lie about 92 dB down, so
        // leakage from the harmonics stays below the -70 dB that the tests look for; a plain cut
        // of the signal would bury the aliases.
        const double t = 2.0 * M_PI * i / (n - 1);
        const double window = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        bins[i] = signal[i] * window;
    }
    fft(bins, false);
    const double binHz = rate / n;
    auto power = [&](size_t k) { return std::norm(bins[k]); };
    // A fundamental seldom falls on the centre of a bin, so the peak is searched for 6 bins either
    // side of the nearest one.
    double fundamental = 0.0;
    for (long k = std::lround(f0 / binHz) - 6; k <= std::lround(f0 / binHz) + 6; ++k)
        fundamental = std::fmax(fundamental, power(k));
    double worst = 0.0;
    for (size_t k = 8; k < static_cast<size_t>(16000.0 / binHz); ++k) {
        const double f = k * binHz;
        // The nearest harmonic decides whether a bin counts: with f0 = 1000, a line at 1700 Hz is
        // 300 Hz from 2000 and counts as an alias. The window's main lobe reaches 4 bins either
        // side, so the margin of 6 keeps the harmonics themselves out.
        const double harmonic = std::round(f / f0) * f0;
        if (std::fabs(f - harmonic) <= 6 * binHz)
            continue;
        worst = std::fmax(worst, power(k));
    }
    // The values are squared magnitudes, hence 10 and not 20 times the logarithm: a ratio of 1e-7
    // is -70 dB.
    return 10.0 * std::log10(worst / fundamental);
}

TEST(VaOscillator, BandLimitedSawAndSquareKeepAliasesSeventyDbDown)
{
    constexpr double kRate = 44100.0;
    constexpr size_t kLength = 1 << 16;
    for (const char* name : {"BASIC_SAW", "BASIC_SQR"}) {
        // The pitches are chosen so that folded harmonics miss the true ones. At 4321 Hz the 7th
        // harmonic, 30247 Hz, folds to 44100 - 30247 = 13853 Hz, between the 3rd and 4th harmonics
        // and inside the range measured.
        for (double f0 : {1000.0, 1870.0, 3000.0, 4321.0, 5000.0}) {
            auto osc = makeOscillator(name);
            osc->resetVoice(0);
            std::vector<float> out(kLength + 4096);
            osc->renderSubVoice(0, 0, static_cast<float>(f0 / kRate), out.data(), static_cast<int32_t>(out.size()));
            out.erase(out.begin(), out.begin() + 4096); // the start-up transient
            const double worst = worstAliasDb(out, f0, kRate);
            EXPECT_LT(worst, -70.0) << name << " at " << f0 << " Hz";
            // The measured level goes into the test report even when the check passes, so a slow
            // drift towards the limit can be seen.
            RecordProperty(std::string(name) + "_" + std::to_string(static_cast<int>(f0)), std::to_string(worst));
        }
    }
    // The measurement itself: a naive saw aliases far above that line.
    std::vector<float> naive(kLength);
    // The harmonics of a saw fall as 1 / n, so the folded 7th harmonic lies only about 17 dB below
    // the fundamental. A measurement that reported less than -40 here could not be relied on
    // above.
    double phase = 0.0;
    for (float& x : naive) {
        x = static_cast<float>(0.5 - phase);
        phase = std::fmod(phase + 4321.0 / kRate, 1.0);
    }
    EXPECT_GT(worstAliasDb(naive, 4321.0, kRate), -40.0);
}

} // namespace
} // namespace orvan
