// The render qualities through the built plug-in: the bank's quality setting and the offline
// export setting pick the player's interpolation, and each one renders the recording.

#include "tests/samplehost/SampleHostSupport.h"

#include <algorithm>

namespace orvan::samplehost {
namespace {

// Squared residual of the best sine of frequency hz over x, relative to x's energy.
double sineResidualSquared(const std::vector<float>& x, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0, xx = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double c = std::cos(w * double(i)), s = std::sin(w * double(i));
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += x[i] * c;
        xs += x[i] * s;
        xx += double(x[i]) * x[i];
    }
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
    return std::max(0.0, xx - a * xc - b * xs) / xx;
}

// What a pure sine near hz leaves unexplained in x (rms, relative): the frequency is refined by
// parabolas through the squared residual.
double sineResidual(const std::vector<float>& x, double hz)
{
    double f = hz, h = hz * 1e-5;
    for (int round = 0; round < 4; ++round, h *= 0.1) {
        const double a = sineResidualSquared(x, f - h), b = sineResidualSquared(x, f), c = sineResidualSquared(x, f + h);
        const double curve = a - 2.0 * b + c;
        if (curve > 0.0)
            f += std::clamp(0.5 * h * (a - c) / curve, -h, h);
    }
    return std::sqrt(sineResidualSquared(x, f));
}

enum class Interpolation { None, Linear, Smooth }; // Smooth: cubic or fifth order

// A test tone key off its root makes the player interpolate; how much of the sine it leaves
// over tells the interpolation apart, down to the recording's own 16-bit floor for the
// smooth ones.
TEST(QualitiesThroughHost, TheBankQualityAndTheOfflineExportSettingPickTheInterpolation)
{
    struct Case {
        const char* what;
        int8_t bankQuality;
        bool exportSetting; // "exportUltraQuality"
        bool offline;
        int key; // 70: a step within 0.1 of 1, 76: a step of 1.5
        Interpolation expected;
        int sameAs; // a case whose output this one repeats sample for sample, or -1
    };
    const Case cases[] = {
        {"bank 0: none", 0, false, false, 70, Interpolation::None, -1},
        {"bank 1, step near 1: cubic", 1, false, false, 70, Interpolation::Smooth, -1},
        {"bank 1, step 1.5: linear", 1, false, false, 76, Interpolation::Linear, -1},
        {"bank 2: fifth order", 2, false, false, 76, Interpolation::Smooth, -1},
        {"bank 2, step near 1: fifth order", 2, false, false, 70, Interpolation::Smooth, -1},
        {"export setting, offline: fifth order", 0, true, true, 76, Interpolation::Smooth, 3},
        {"export setting in realtime: the bank's", 0, true, false, 70, Interpolation::None, 0},
        {"offline without the setting: the bank's", 1, false, true, 76, Interpolation::Linear, 2},
    };
    std::vector<std::vector<float>> outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = sampleRecord("ROM/0TestTone");
        r->bank.renderQuality = c.bankQuality;
        HostOptions options;
        if (c.exportSetting)
            options.settings.emplace_back("exportUltraQuality", "true");
        options.offline = c.offline;
        SampleHost host(testContent(), *r, options);
        ASSERT_TRUE(host);
        host->noteOn(0, c.key, 100);
        outputs.push_back(host->renderSeconds(1.0)[0]);
        const auto steady = slice(outputs.back(), 0.3, 0.9);
        ASSERT_GT(rms(steady), 0.05);
        const double residual = sineResidual(steady, keyFrequency(c.key));
        switch (c.expected) {
        case Interpolation::None:
            EXPECT_GT(residual, 5e-3);
            EXPECT_LT(residual, 5e-2);
            break;
        case Interpolation::Linear:
            EXPECT_GT(residual, 6e-5);
            EXPECT_LT(residual, 1e-3);
            break;
        case Interpolation::Smooth:
            EXPECT_LT(residual, 4e-5);
            break;
        }
        if (c.sameAs >= 0) {
            EXPECT_EQ(outputs.back(), outputs[size_t(c.sameAs)]);
        }
        EXPECT_EQ(host->violationTotal(), 0u);
    }
    EXPECT_NE(outputs[1], outputs[4]) << "near a step of 1 the bank's middle quality is cubic, not fifth order";
}

// The arch sets played at steps 0.9375 and 0.75 (rates 45000 and 36000 into a 48000 host,
// steps a float holds exactly): a cubic and the fifth-order polynomial reproduce a parabola
// exactly wherever their four samples lie on one arch; linear interpolation and none do not.
TEST(QualitiesThroughHost, SmoothInterpolationReproducesAQuadratic)
{
    constexpr double kHostRate = 48000.0;
    const auto onOneArch = [](double p) {
        const int j = static_cast<int>(p) % kArchLength;
        return j >= 1 && j <= kArchLength - 2;
    };
    struct Case {
        const char* set;
        double step;
        int8_t bankQuality;
        bool exact;
    };
    const Case cases[] = {
        {"ROM/Arches45000", 0.9375, 1, true}, // cubic
        {"ROM/Arches45000", 0.9375, 2, true}, // fifth order
        {"ROM/Arches36000", 0.75, 2, true},
        {"ROM/Arches36000", 0.75, 1, false},  // linear
        {"ROM/Arches45000", 0.9375, 0, false}, // none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " at bank quality " + std::to_string(c.bankQuality));
        auto r = sampleRecord(c.set);
        r->bank.renderQuality = c.bankQuality;
        HostOptions options;
        options.rate = float(kHostRate);
        SampleHost host(testContent(), *r, options);
        ASSERT_TRUE(host);
        host->noteOn(0, 60, 100);
        const auto out = host->renderSeconds(1.5);
        // Once the voice's fade-in has left the DC blocker.
        const Replay replay = replayOf(out[0], archesAt, c.step, size_t(0.7 * kHostRate), size_t(1.5 * kHostRate),
                                       kHostRate, onOneArch);
        if (c.exact) {
            EXPECT_GT(replay.gain, 0.1);
            EXPECT_LT(replay.residual, 3e-6); // single precision
        } else {
            EXPECT_GT(replay.residual, 3e-5);
        }
    }
}

} // namespace
} // namespace orvan::samplehost
