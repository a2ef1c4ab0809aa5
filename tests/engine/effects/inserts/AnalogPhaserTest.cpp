#include "engine/effects/UnitAllocation.h"
#include "engine/effects/analogphaser/AnalogPhaser.h"
#include "engine/effects/analogphaser/ButterworthLowpass.h"
#include "engine/effects/analogphaser/PhaserAdapter.h"
#include "engine/effects/analogphaser/PhaserEngine.h"
#include "tests/engine/effects/inserts/UnitSignals.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvan::inserts {
namespace {

// The response of a filter at hz: a tone run through it, measured once settled.
template <typename Process>
std::complex<double> response(Process&& process, double hz, double rate = kRate)
{
    const size_t settle = size_t(0.2 * rate), n = size_t(0.2 * rate);
    const std::vector<float> in = sine(hz, 0.5, settle + n, rate);
    std::vector<float> out(in.size());
    process(in, out);
    return phasor(out, hz, settle, settle + n, rate) / phasor(in, hz, settle, settle + n, rate);
}

double lowpassDecibels(float cutoff, double hz)
{
    ButterworthLowpass lp;
    lp.setSampleRate(kRate);
    lp.design(cutoff, 0.0f);
    return decibels(std::abs(response([&](const std::vector<float>& in, std::vector<float>& out) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = lp.process(in[i]);
    }, hz)));
}

TEST(ButterworthLowpass, HalfPowerAtItsCornerAnd24DbAnOctaveAbove)
{
    for (float cutoff : {200.0f, 1000.0f, 5000.0f}) {
        SCOPED_TRACE(cutoff);
        // The bilinear fourth-order Butterworth: 1 / (1 + (tan(pi f / fs) / tan(pi fc / fs))^8).
        auto ideal = [&](double hz) {
            const double r = std::tan(std::numbers::pi * hz / kRate) / std::tan(std::numbers::pi * cutoff / kRate);
            return -10.0 * std::log10(1.0 + std::pow(r, 8.0));
        };
        EXPECT_NEAR(lowpassDecibels(cutoff, cutoff), -3.0103, 0.01);
        for (double share : {0.05, 0.25, 0.5, 2.0, 3.0})
            EXPECT_NEAR(lowpassDecibels(cutoff, cutoff * share), ideal(cutoff * share), 0.02) << share;
    }
    const double octave = lowpassDecibels(100.0f, 1600.0) - lowpassDecibels(100.0f, 800.0);
    EXPECT_NEAR(octave, -24.0, 0.3);
}

// An engine at 44.1 kHz, smoothers settled on the given parameters.
std::unique_ptr<PhaserEngine> engineWith(std::initializer_list<std::pair<int32_t, float>> settings, float rate = kRate)
{
    std::unique_ptr<PhaserEngine> e;
    EXPECT_TRUE(createPhaserEngine(e, rate));
    for (auto [index, value] : settings)
        e->setParameter(index, value);
    e->reset();
    return e;
}

std::complex<double> engineResponse(PhaserEngine& e, double hz)
{
    return response([&](const std::vector<float>& in, std::vector<float>& out) {
        std::vector<float> right(in.size());
        for (size_t at = 0; at < in.size(); at += kBlock) {
            const int32_t n = int32_t(std::min(size_t(kBlock), in.size() - at));
            float* inputs[2] = {const_cast<float*>(in.data()) + at, const_cast<float*>(in.data()) + at};
            float* outputs[2] = {out.data() + at, right.data() + at};
            e.process(inputs, outputs, n);
        }
    }, hz);
}

// With the sweep stopped at the low corner the stages sit still: the wet signal alone has the
// level of the input at every frequency, and the phase the stage coefficients give.
TEST(PhaserEngine, StagesAreFlatAllpassesWithThePhaseOfTheirCoefficients)
{
    for (float stages : {1.0f, 1.99f, 4.0f, 16.0f, 16.01f}) {
        SCOPED_TRACE(stages);
        auto e = engineWith({{PhaserEngine::kStages, stages}, {PhaserEngine::kRate, 0.0f}, {PhaserEngine::kDry, 0.0f},
                             {PhaserEngine::kWet, 1.0f}, {PhaserEngine::kSweepLow, 600.0f}, {PhaserEngine::kCutoff, 20000.0f}});
        EXPECT_EQ(e->stageCount(), int32_t(stages));
        EXPECT_FALSE(e->lowpassOn());
        for (double hz : {100.0, 1000.0, 5000.0, 15000.0}) {
            const std::complex<double> h = engineResponse(*e, hz);
            EXPECT_NEAR(decibels(std::abs(h)), 0.0, 0.01) << hz;
            // (z^-1 - c) / (1 - c z^-1) for every stage that runs.
            const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
            std::complex<double> expected = 1.0;
            for (int32_t k = 0; k < e->stageCount(); ++k) {
                const double c = e->coefficient(0, k);
                expected *= (z1 - c) / (1.0 - c * z1);
            }
            EXPECT_NEAR(std::arg(h / expected), 0.0, 1e-3) << hz;
        }
        const double low = 600.0 / kRate;
        EXPECT_NEAR(e->coefficient(0, 0), (1.0 - low) / (1.0 + low), 1e-6) << "the low corner";
    }
}

// The sweep position of a chain, 0 at the low corner and 1 at the high one, from its first
// stage: f = (1 - c) / (1 + c) = low + (high - low) x position^2.
double sweepPosition(const PhaserEngine& e, int32_t chain, double low, double high)
{
    const double c = e.coefficient(chain, 0);
    const double f = (1.0 - c) / (1.0 + c);
    return std::sqrt(std::max(0.0, (f - low) / (high - low)));
}

TEST(PhaserEngine, TheStereoPhaseOffsetsTheRightChannelsSweep)
{
    struct Case {
        float degrees;
        double expectedSum; // left + right positions; < 0: equal positions
    };
    const Case cases[] = {{0.0f, -1.0}, {180.0f, 1.0}};
    const double low = 300.0 / kRate, high = 3000.0 / kRate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        auto e = engineWith({{PhaserEngine::kStereoPhase, c.degrees}, {PhaserEngine::kRate, 1.3f}});
        std::vector<float> l(kBlock, 0.1f), r(kBlock, 0.1f);
        float* io[2] = {l.data(), r.data()};
        double widest = 0.0;
        for (int block = 0; block < 200; ++block) {
            e->process(io, io, kBlock);
            const double left = sweepPosition(*e, 0, low, high), right = sweepPosition(*e, 1, low, high);
            widest = std::max(widest, left);
            if (c.expectedSum < 0.0)
                EXPECT_NEAR(left, right, 1e-3);
            else
                EXPECT_NEAR(left + right, c.expectedSum, 1e-3);
        }
        EXPECT_GT(widest, 0.9) << "the sweep covers the range";
    }
}

TEST(PhaserEngine, CornersRateAndControlInterval)
{
    // Rate 0: the sweep stops, gliding to the low corner.
    auto stopped = engineWith({{PhaserEngine::kRate, 0.0f}});
    std::vector<float> l(kBlock, 0.1f), r(kBlock, 0.1f);
    float* io[2] = {l.data(), r.data()};
    stopped->process(io, io, kBlock);
    const double low = 300.0 / kRate;
    EXPECT_NEAR(stopped->coefficient(1, 1), (1.0 - low) / (1.0 + low), 1e-6);
    EXPECT_NEAR(stopped->coefficient(0, 2), (1.0 - low * 0.957) / (1.0 + low * 0.957), 1e-6);

    // A corner above half the rate gives coefficient 0; a negative one is held at 0 Hz.
    auto above = engineWith({{PhaserEngine::kRate, 0.0f}, {PhaserEngine::kSweepLow, 30000.0f}});
    above->process(io, io, kBlock);
    EXPECT_EQ(above->coefficient(0, 0), 0.0f);
    auto negative = engineWith({{PhaserEngine::kRate, 0.0f}, {PhaserEngine::kSweepLow, -5000.0f}});
    negative->process(io, io, kBlock);
    EXPECT_EQ(negative->coefficient(0, 0), 1.0f);

    // The LFO covers 2 x rate of its range a second, with a control step every millisecond,
    // or every sample below 1 kHz.
    struct Rate {
        float rate;
        int32_t interval;
    };
    for (const Rate& c : {Rate{44100.0f, 44}, Rate{96000.0f, 96}, Rate{800.0f, 1}, Rate{400.0f, 1}}) {
        SCOPED_TRACE(c.rate);
        auto e = engineWith({{PhaserEngine::kRate, 1.0f}, {PhaserEngine::kSweepLow, 20.0f}, {PhaserEngine::kSweepHigh, 150.0f}}, c.rate);
        EXPECT_EQ(e->controlInterval(), c.interval);
        const int32_t quarter = int32_t(c.rate / 4.0f); // a quarter second: half the range
        std::vector<float> x(size_t(quarter), 0.1f), y(size_t(quarter), 0.1f);
        float* buffers[2] = {x.data(), y.data()};
        e->process(buffers, buffers, quarter);
        e->process(buffers, buffers, 1); // the next step shows where the last one left off
        EXPECT_NEAR(sweepPosition(*e, 0, 20.0 / c.rate, 150.0 / c.rate), 0.5, 0.01);
        EXPECT_TRUE(allFinite(x));
    }
}

TEST(AnalogPhaser, ModuleParametersMapOntoTheEngine)
{
    struct Case {
        int32_t parameter;
        float value;
        int32_t engineParameter;
        float engineValue;
    };
    const Case cases[] = {
        {AnalogPhaser::kCutoff, 1.0f, PhaserEngine::kCutoff, 20000.0f},
        {AnalogPhaser::kCutoff, 0.5f, PhaserEngine::kCutoff, 5000.0f},
        {AnalogPhaser::kStages, 0.0f, PhaserEngine::kStages, 1.01f},
        {AnalogPhaser::kStages, 0.2f, PhaserEngine::kStages, 4.01f},
        {AnalogPhaser::kStages, 1.0f, PhaserEngine::kStages, 16.0f},
        {AnalogPhaser::kSweepLow, 0.0625f, PhaserEngine::kSweepLow, 1000.0f},
        {AnalogPhaser::kSweepHigh, 0.5f, PhaserEngine::kSweepHigh, 8000.0f},
        {AnalogPhaser::kRate, 0.02f, PhaserEngine::kRate, 0.1f},
        {AnalogPhaser::kFeedback, 0.75f, PhaserEngine::kFeedback, 0.4995f},
        {AnalogPhaser::kFeedback, 0.0f, PhaserEngine::kFeedback, -0.999f},
        {AnalogPhaser::kStereoPhase, 0.25f, PhaserEngine::kStereoPhase, 45.0f},
    };
    AnalogPhaser phaser;
    phaser.setSampleRate(kRate);
    ASSERT_TRUE(phaser.isActive());
    auto& engine = static_cast<PhaserAdapter*>(phaser.processor())->engine();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.parameter << " = " << c.value);
        phaser.setParameter(c.parameter, c.value);
        EXPECT_NEAR(phaser.processor()->getParameter(c.engineParameter), c.engineValue, 1e-3);
    }
    phaser.setParameter(AnalogPhaser::kStages, 0.0f);
    EXPECT_EQ(engine.stageCount(), 1);
    phaser.setParameter(AnalogPhaser::kStages, 1.0f);
    EXPECT_EQ(engine.stageCount(), 16);
    phaser.setParameter(AnalogPhaser::kCutoff, 1.0f);
    EXPECT_FALSE(engine.lowpassOn());
    phaser.setParameter(AnalogPhaser::kCutoff, 0.999f);
    EXPECT_TRUE(engine.lowpassOn());
}

// After a reset the new engine's gains start at 0, so the output glides in from silence.
TEST(AnalogPhaser, OutputFadesInAfterReset)
{
    AnalogPhaser phaser;
    phaser.setSampleRate(kRate);
    phaser.setBlockSize(kBlock);
    phaser.setDryWet(1.0f, 0.0f); // the dry signal alone: it too fades in
    const size_t n = size_t(0.05 * kRate);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "new unit" : "after reset");
        if (pass == 1)
            phaser.reset();
        ASSERT_TRUE(phaser.isActive());
        const Stereo y = runInPlace(phaser, {std::vector<float>(n, 0.5f), std::vector<float>(n, 0.5f)});
        EXPECT_LT(std::fabs(y.left[0]), 0.5 * 0.7) << "starts from silence";
        EXPECT_NEAR(y.left[size_t(0.02 * kRate)], 0.5, 1e-3) << "settled after 20 ms";
        EXPECT_NEAR(y.right.back(), 0.5, 1e-4);
    }
}

// Memory running out leaves the unit inactive, passing the signal as it is; the engine's
// creation reports it instead of leaving an empty engine behind.
TEST(AnalogPhaser, AllocationFailuresLeaveTheUnitInactive)
{
    struct Case {
        const char* what;
        uint32_t failing; // bit i: the i-th allocation fails
    };
    const Case cases[] = {{"the adapter", 1u}, {"the engine", 2u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failingUnitAllocations.store(c.failing);
        EXPECT_EQ(createPhaserAdapter(kRate, kBlock), nullptr);
        failingUnitAllocations.store(c.failing);
        AnalogPhaser phaser;
        EXPECT_FALSE(phaser.isActive());
        EXPECT_EQ(phaser.processor(), nullptr);
        phaser.setParameter(AnalogPhaser::kStages, 1.0f);
        EXPECT_FALSE(phaser.setSampleRate(kRate));
        const std::vector<float> in = sine(440.0, 0.5, kBlock);
        const Stereo y = runInPlace(phaser, {in, in});
        EXPECT_EQ(y.left, in);
        EXPECT_EQ(y.right, in);

        failingUnitAllocations.store(c.failing);
        phaser.reset();
        EXPECT_FALSE(phaser.isActive()) << "a reset without memory";
        phaser.reset();
        EXPECT_TRUE(phaser.isActive()) << "a later reset builds it";
        EXPECT_EQ(phaser.processor()->getParameter(PhaserEngine::kStages), 16.0f) << "the parameters sent again";
    }
    failingUnitAllocations.store(2u);
    std::unique_ptr<PhaserEngine> slot;
    EXPECT_TRUE(createPhaserEngine(slot, kRate));
    EXPECT_FALSE(createPhaserEngine(slot, kRate));
    EXPECT_EQ(slot, nullptr);
    failingUnitAllocations.store(0);
}

} // namespace
} // namespace orvan::inserts
