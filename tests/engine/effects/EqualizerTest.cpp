/*
 * Checks a multi-band equaliser by sending an impulse through it and comparing the response with
 * the sox command, or with a formula where sox has no counterpart. Helpers turn a band given in Hz
 * and decibels into normalised parameters, run the signal in blocks and measure the gain at one
 * frequency. Filter history lives in the equaliser and carries over between runs, so comparisons
 * start from a new object or after a reset. The remaining tests cover unknown kinds, untouched
 * destinations, stability and channel separation.
 */
#include "engine/effects/Equalizer.h"

#include "SoxRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace orvan {
namespace {

constexpr int kLength = 8192;
// Height of the test impulse. magnitudeAt() divides it out again, and the absolute tolerances
// below are relative to 0.1, not 1.
constexpr float kImpulse = 0.1f;

struct Band {
    Equalizer::Kind kind;
    double hz;
    // Its unit depends on the kind, as the sox suffixes below show: Q for low-pass, high-pass and
    // all-pass, octaves for band-pass, notch and peaking, slope for the shelves.
    float width;
    float gainDb;
};

// The scale is 22050 Hz at every sample rate, so one parameter value means the same frequency
// whatever the host runs at.
float frequencyParameter(double hz) { return static_cast<float>(hz / 22050.0); }
// Maps -24..24 dB onto 0..1: 0 dB is 0.5 and 12 dB is 0.75.
float gainParameter(float db) { return (db + 24.0f) / 48.0f; }

// The frequency the unit designs for a requested one, after the parameter's rounding.
double designedFrequency(double hz)
{
    // The product is formed in double and narrowed to float again. Giving sox the plain hz would
    // compare two filters with slightly different corners.
    return static_cast<float>(static_cast<double>(frequencyParameter(hz)) * 22050.0);
}

// Switches the band on and sets all its values, but leaves the band count to the caller. Tests
// that want a band off or an odd kind must overwrite that parameter after this call.
void setBand(Equalizer& eq, int k, const Band& b)
{
    eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kOn), 1.0f);
    eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kKind), static_cast<float>(b.kind));
    eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kFrequency), frequencyParameter(b.hz));
    eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kWidth), b.width);
    eq.setParameter(Equalizer::parameterIndex(k, Equalizer::kGain), gainParameter(b.gainDb));
}

std::vector<float> impulse()
{
    std::vector<float> x(kLength);
    x[0] = kImpulse;
    return x;
}

// Runs a mono signal through the equaliser in blocks of 256.
std::vector<float> run(Equalizer& eq, std::vector<float> x)
{
    // Works in place on its own copy of the signal, with a null right channel for mono. Nothing is
    // reset first, so the result depends on what eq has processed before.
    for (int at = 0; at < static_cast<int>(x.size()); at += 256) {
        float* io[2] = {x.data() + at, nullptr};
        eq.process(io, io, std::min<int>(256, static_cast<int>(x.size()) - at), 0);
    }
    return x;
}

std::vector<float> bandResponse(const Band& b, float rate)
{
    Equalizer eq;
    eq.setSampleRate(rate);
    // A count of 1 keeps the later bands out of the path, so the response belongs to band 0 alone.
    eq.setParameter(Equalizer::kBandCount, 1.0f);
    setBand(eq, 0, b);
    return run(eq, impulse());
}

// Gain at angular frequency w from an impulse response of the given height.
double magnitudeAt(const std::vector<float>& h, double w)
{
    // One term of a Fourier transform, summed directly. The result is only as good as the response
    // is complete, so it must have died away within kLength samples.
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return std::abs(sum) / kImpulse;
}

// All arguments are passed as doubles, so patterns may use only floating-point conversions.
// Numbered ones such as %3$.9g change the order, since bass and treble take the gain before
// frequency and width.
std::string format(const char* pattern, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

TEST(Equalizer, ImpulseResponsesMatchSoxBiquads)
{
    struct Case {
        Band band;
        int rate;
        std::string sox; // effect with %.9g for the designed frequency, then width, gain
        double soxFrequency = 0; // when the unit clamps the requested one
        double soxWidth = 0;     // likewise
    };
    using E = Equalizer;
    // A zero in the last two fields means the requested value is used as it is; otherwise they
    // hold what the limit leaves. 17000 Hz at a rate of 32000 becomes 0.45 x 32000 = 14400, while
    // at 44100 the fixed 18 kHz limit applies first.
    const Case cases[] = {
        {{E::kLowPass, 1000, 0.707f, 0}, 44100, "lowpass %.9g %.9gq"},
        {{E::kLowPass, 15000, 0.5f, 0}, 96000, "lowpass %.9g %.9gq"},
        {{E::kHighPass, 200, 2.0f, 0}, 48000, "highpass %.9g %.9gq"},
        {{E::kBandPassWithGain, 2000, 1.0f, 0}, 44100, "bandpass -c %.9g %.9go"},
        {{E::kBandPass, 3000, 0.5f, 0}, 44100, "bandpass %.9g %.9go"},
        {{E::kNotch, 1500, 2.0f, 0}, 44100, "bandreject %.9g %.9go"},
        {{E::kPeaking, 800, 1.0f, 9}, 44100, "equalizer %.9g %.9go %.9g"},
        {{E::kPeaking, 5000, 0.3f, -12}, 48000, "equalizer %.9g %.9go %.9g"},
        {{E::kLowShelf, 200, 0.5f, 12}, 44100, "bass %3$.9g %1$.9g %2$.9gs"},
        {{E::kLowShelf, 120, 0.8f, -9}, 48000, "bass %3$.9g %1$.9g %2$.9gs"},
        {{E::kHighShelf, 5000, 1.0f, 12}, 44100, "treble %3$.9g %1$.9g %2$.9gs"},
        {{E::kHighShelf, 3000, 0.3f, -6}, 96000, "treble %3$.9g %1$.9g %2$.9gs"},
        {{E::kAllPass, 1000, 0.707f, 0}, 44100, "allpass %.9g %.9gq"},
        // Limits: 10 Hz .. 18 kHz, at most 0.45 of the rate, shelf slope at most 1, Q at most 8.
        {{E::kLowPass, 25000, 0.707f, 0}, 44100, "lowpass %.9g %.9gq", 18000},
        {{E::kHighPass, 2, 0.707f, 0}, 44100, "highpass %.9g %.9gq", 10},
        {{E::kLowPass, 17000, 0.707f, 0}, 32000, "lowpass %.9g %.9gq", 14400},
        {{E::kLowShelf, 300, 3.0f, 6}, 44100, "bass %3$.9g %1$.9g %2$.9gs", 0, 1},
        {{E::kPeaking, 1000, 20.0f, 3}, 44100, "equalizer %.9g %.9go %.9g", 0, 8},
    };
    for (const Case& c : cases) {
        const double hz = c.soxFrequency > 0 ? c.soxFrequency : designedFrequency(c.band.hz);
        const double width = c.soxWidth > 0 ? c.soxWidth : c.band.width;
        const std::string effect = format(c.sox.c_str(), hz, width, c.band.gainDb);
        std::string error;
        const std::vector<float> expected = test::runSox(impulse(), c.rate, effect, error);
        // Stops before the comparison indexes expected, which is not of full length when sox could
        // not deliver.
        ASSERT_EQ(expected.size(), static_cast<size_t>(kLength)) << effect << ": " << error;
        const std::vector<float> got = bandResponse(c.band, static_cast<float>(c.rate));
        // The largest difference is tracked over the whole response, so a failure names the worst
        // sample and not just the first one.
        double worst = 0;
        int at = 0;
        for (int i = 0; i < kLength; ++i) {
            const double d = std::fabs(static_cast<double>(got[i]) - expected[i]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        // 3e-6 of a 0.1 impulse: float coefficients and arithmetic against sox's doubles (the
        // slow 10 Hz high-pass comes closest, most bands differ by about 4e-8).
        EXPECT_LT(worst, 3e-6) << effect << " at " << c.rate << " Hz, sample " << at;
    }
}

TEST(Equalizer, DefaultBandsMatchTheTwoSoxShelves)
{
    // No band is set here: a new equaliser must already hold a 12 dB low shelf at 200 Hz with
    // slope 0.5 and a 12 dB high shelf at 5000 Hz with slope 1.
    Equalizer eq;
    eq.setSampleRate(44100.0f);
    std::string error;
    const std::string effects = format("bass 12 %.9g 0.5s treble 12 %.9g 1s", designedFrequency(200),
        designedFrequency(5000));
    const std::vector<float> expected = test::runSox(impulse(), 44100, effects, error);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kLength)) << error;
    const std::vector<float> got = run(eq, impulse());
    for (int i = 0; i < kLength; ++i)
        ASSERT_NEAR(got[i], expected[i], 2e-6) << i;
}

// The gain kinds of the band-pass have no sox counterpart; their centre gain is analytic:
// V^2 for the peak-normalised one and V^2 / (2 sinh(ln2/2 BW w0 / sin w0)) for the other.
TEST(Equalizer, BandPassGainsMatchTheirAnalyticCentreResponse)
{
    struct Case {
        Equalizer::Kind kind;
        double hz;
        float octaves;
        float gainDb;
    };
    const Case cases[] = {
        {Equalizer::kBandPass, 1000, 1.0f, 6},       {Equalizer::kBandPass, 2500, 0.5f, -10},
        {Equalizer::kBandPassWithGain, 1000, 1.0f, 6}, {Equalizer::kBandPassWithGain, 400, 2.0f, -3},
        {Equalizer::kBandPassWithGain, 6000, 0.25f, 0},
    };
    const double rate = 44100;
    for (const Case& c : cases) {
        const std::vector<float> h = bandResponse({c.kind, c.hz, c.octaves, c.gainDb}, static_cast<float>(rate));
        const double w0 = 2 * std::numbers::pi * designedFrequency(c.hz) / rate;
        // The gain enters squared, so the decibels are divided by 10 and not 20: a setting of 6 dB
        // gives a magnitude of 3.98, which is 12 dB.
        const double v2 = std::pow(10.0, c.gainDb / 10.0);
        const double expected = c.kind == Equalizer::kBandPass
            ? v2
            : v2 / (2 * std::sinh(std::numbers::ln2 / 2 * c.octaves * w0 / std::sin(w0)));
        EXPECT_NEAR(magnitudeAt(h, w0), expected, 1e-4 * expected) << c.kind << " " << c.hz;
        EXPECT_NEAR(magnitudeAt(h, 0.0), 0.0, 1e-4) << "no DC through a band-pass";
        EXPECT_NEAR(magnitudeAt(h, std::numbers::pi), 0.0, 1e-4) << "nor Nyquist";
    }
}

TEST(Equalizer, UnknownKindsPassTheSignalUnchanged)
{
    for (float kind : {9.0f, 12.0f, -1.0f, -128.0f, NAN}) {
        const std::vector<float> h = bandResponse({Equalizer::kLowPass, 1000, 1, 0}, 44100.0f);
        Equalizer eq;
        eq.setSampleRate(44100.0f);
        eq.setParameter(Equalizer::kBandCount, 1.0f);
        setBand(eq, 0, {Equalizer::kLowPass, 1000, 1, 0});
        // The raw parameter is overwritten because a Band holds a Kind, which cannot carry NaN. A
        // valid low-pass was set just before, so its coefficients must not stay in use.
        eq.setParameter(Equalizer::parameterIndex(0, Equalizer::kKind), kind);
        const std::vector<float> y = run(eq, impulse());
        EXPECT_NEAR(y[0], kImpulse, 1e-9f) << kind;
        for (int i = 1; i < 64; ++i)
            EXPECT_NEAR(y[i], 0.0f, 1e-9f) << kind << " at " << i;
        EXPECT_NE(h[1], 0.0f); // the same band with a real kind filters
    }
}

TEST(Equalizer, DestinationIsUntouchedWithoutAnEnabledBandInTheCount)
{
    struct Case {
        const char* what;
        float bandCount;
        float firstOn;
        bool writes;
    };
    const Case cases[] = {
        {"no bands counted", 0.0f, 1.0f, false},
        {"negative count", -3.0f, 1.0f, false},
        {"counted band switched off", 1.0f, 0.0f, false},
        {"counted band on", 1.0f, 1.0f, true},
        {"count above ten", 40.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        Equalizer eq;
        eq.setSampleRate(44100.0f);
        setBand(eq, 0, {Equalizer::kLowPass, 1000, 1, 0});
        eq.setParameter(Equalizer::parameterIndex(0, Equalizer::kOn), c.firstOn);
        // The second band is on by default, as the two default shelves show. Turning it off leaves
        // the outcome to band 0, even for a count of 40.
        eq.setParameter(Equalizer::parameterIndex(1, Equalizer::kOn), 0.0f);
        eq.setParameter(Equalizer::kBandCount, c.bandCount);
        std::vector<float> inL(64, 0.5f), inR(64, 0.5f), outL(64, -7.0f), outR(64, -7.0f);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        eq.process(out, in, 64, 0);
        // The destination starts at -7 and the input is 0.5, so a value still at -7 was neither
        // filtered into, copied over nor cleared.
        EXPECT_EQ(outL[10] != -7.0f, c.writes) << c.what;
        EXPECT_EQ(outR[10] != -7.0f, c.writes) << c.what;
    }
}

TEST(Equalizer, StaysStableForHighCornersAtLowHostRates)
{
    // Without the share-of-rate limit these corners would lie above Nyquist.
    for (float rate : {22050.0f, 32000.0f}) {
        for (Equalizer::Kind kind : {Equalizer::kLowPass, Equalizer::kPeaking, Equalizer::kHighShelf}) {
            // The limit brings 18000 Hz down to 9922.5 Hz at a rate of 22050 and to 14400 Hz at
            // 32000, both below half the rate.
            const std::vector<float> h = bandResponse({kind, 18000, 0.707f, 12}, rate);
            double tail = 0;
            // The test is negated so that a NaN enters the branch; a plain greater-than would skip
            // it. EXPECT_LT then fails on the NaN, and a response that has not died away fails by
            // its size.
            for (int i = kLength - 256; i < kLength; ++i)
                if (!(std::fabs(h[i]) <= tail)) // NaN counts as a peak
                    tail = std::fabs(h[i]);
            EXPECT_LT(tail, 1e-6) << rate << " kind " << kind;
        }
    }
}

TEST(Equalizer, BothChannelsFilterIndependentlyAndResetClearsHistory)
{
    Equalizer eq;
    eq.setSampleRate(44100.0f);
    std::vector<float> l = impulse(), r(kLength);
    float* io[2] = {l.data(), r.data()};
    // Only the left channel carries an impulse, so anything on the right would be leakage between
    // the two histories.
    eq.process(io, io, kLength, 0);
    const std::vector<float> mono = run(eq, impulse()); // history continues from above
    Equalizer fresh;
    fresh.setSampleRate(44100.0f);
    const std::vector<float> reference = run(fresh, impulse());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(r[i], 0.0f, 1e-12f) << "right stays silent";
    // The run after this must match a new equaliser with default bands, so reset() has to clear
    // the history left by two earlier runs and still keep the band settings.
    eq.reset();
    const std::vector<float> again = run(eq, impulse());
    for (int i = 0; i < kLength; ++i)
        ASSERT_NEAR(again[i], reference[i], 1e-9f) << i;
    EXPECT_NE(mono[kLength / 2], 0.0f);
}

} // namespace
} // namespace orvan
