// How every adding insert unit mixes: wet x its signal plus dry x the input added into the
// destination; in place the input already there counts as the dry part.

#include "InsertTestSignals.h"
#include "engine/effects/Chorus.h"
#include "engine/effects/Degrader.h"
#include "engine/effects/Distortion.h"
#include "engine/effects/Phaser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvan::inserts {
namespace {

// One row of the unit table: a label for failure messages and a factory. The factory builds a new
// unit at each call, so no run inherits state left by another.
struct UnitCase {
    const char* what;
    std::function<std::unique_ptr<Module>()> make;
};

// Makes a factory for the units that are run without an activate call. The setup is copied into
// the returned closure, so a table row owns it, and it runs after the rate and block size are set.
// Unit can't be deduced from a lambda, so the rows name it.
template <typename Unit>
std::function<std::unique_ptr<Module>()> unitWith(std::function<void(Unit&)> setup)
{
    return [setup] {
        auto u = std::make_unique<Unit>();
        u->setSampleRate(kRate);
        u->setBlockSize(256);
        setup(*u);
        return std::unique_ptr<Module>(std::move(u));
    };
}

// The chorus takes its mode in the constructor and is activated before use, hence a factory of its
// own. A failed activate is reported here, but the unit is still returned and run.
std::function<std::unique_ptr<Module>()> chorusIn(Chorus::Mode mode)
{
    return [mode] {
        auto c = std::make_unique<Chorus>(mode);
        c->setSampleRate(kRate);
        c->setBlockSize(256);
        c->setParameter(Chorus::kBothFeedbacks, 0.5f);
        EXPECT_TRUE(c->activate());
        return std::unique_ptr<Module>(std::move(c));
    };
}

const UnitCase kUnits[] = {
    {"degrader, crushing", unitWith<Degrader>([](Degrader& d) { d.setParameter(Degrader::kSmoothing, 0.3f); })},
    {"degrader, saturating", unitWith<Degrader>([](Degrader& d) { d.setParameter(Degrader::kMode, 1.0f); })},
    {"distortion, soft", unitWith<Distortion>([](Distortion&) {})},
    {"distortion, hard", unitWith<Distortion>([](Distortion& d) { d.setParameter(Distortion::kMode, 1.0f); })},
    {"distortion, exponential", unitWith<Distortion>([](Distortion& d) { d.setParameter(Distortion::kMode, 2.0f); })},
    {"phaser, mono sum", unitWith<Phaser>([](Phaser& p) { p.setParameter(Phaser::kMode, 0.0f); })},
    {"phaser, stereo", unitWith<Phaser>([](Phaser&) {})},
    {"chorus mode 0", chorusIn(Chorus::kMonoChorus)},
    {"chorus mode 1", chorusIn(Chorus::kStereoChorus)},
    {"chorus mode 3", chorusIn(Chorus::kEnsemble)},
    {"chorus mode 4", chorusIn(Chorus::kMonoFlanger)},
    {"chorus mode 5", chorusIn(Chorus::kStereoFlanger)},
};

// Three runs of fresh units on one input: into a cleared destination, in place, and into a
// destination that already holds another signal. In place at full wet no input may remain.
TEST(InsertMix, WetAndDryAddIntoTheDestinationAndInPlaceTakesTheInputAsDry)
{
    // 6000 is not a multiple of 256: 23 full blocks cover 5888 frames and the last call gets 112,
    // so a short block is tested too.
    constexpr size_t kFrames = 6000;
    const Stereo input(noise(kFrames, 7), tone(700.0, kFrames, 0.4));
    const Stereo prior(tone(90.0, kFrames, 0.3), noise(kFrames, 9, 0.2));
    const struct {
        float dry, wet;
    } mixes[] = {{0.0f, 1.0f}, {0.6f, 0.3f}, {1.0f, 0.0f}};
    for (const UnitCase& u : kUnits) {
        for (const auto& mix : mixes) {
            SCOPED_TRACE(::testing::Message() << u.what << ", dry " << mix.dry << " wet " << mix.wet);
            // Passing one object as both in and out makes the two pointer pairs equal, which is
            // the in-place case.
            auto run = [&](Stereo& in, Stereo& out) {
                auto unit = u.make();
                unit->setDryWet(mix.dry, mix.wet);
                for (size_t at = 0; at < kFrames; at += 256) {
                    float* i[2] = {in.left.data() + at, in.right.data() + at};
                    float* o[2] = {out.left.data() + at, out.right.data() + at};
                    unit->process(o, i, static_cast<int32_t>(std::min<size_t>(256, kFrames - at)), 0);
                }
            };
            // The same input buffer serves the first and third runs, so the comparison relies on
            // the unit leaving a separate input unchanged.
            Stereo in = input, cleared(kFrames);
            run(in, cleared);
            Stereo inPlace = input;
            run(inPlace, inPlace);
            Stereo onTop = prior;
            run(in, onTop);

            // What the unit alone adds: cleared minus dry x input.
            double wetSignal = 0;
            // With dry 0 this is the peak of the whole left output. With dry 1 and wet 0 it is
            // what remains after the input is taken away.
            for (size_t i = 0; i < kFrames; ++i)
                wetSignal = std::max(wetSignal, double(std::fabs(cleared.left[i] - mix.dry * input.left[i])));
            if (mix.wet > 0.0f)
                EXPECT_GT(wetSignal, 1e-3) << "the unit adds a signal";
            else
                EXPECT_LT(wetSignal, 1e-6) << "no wet, only the dry input";
            // The buffer starts as the input yet must end like the cleared run: at dry 0.6 and wet
            // 0.3 it holds 0.6 x input plus 0.3 x signal, not 1.6 x input.
            EXPECT_LT(maxDifference(inPlace.left, cleared.left), 2e-5);
            EXPECT_LT(maxDifference(inPlace.right, cleared.right), 2e-5);
            // Subtracting the earlier content leaves what the unit added. The addition and
            // subtraction round in float, so the match is close, not exact.
            for (size_t i = 0; i < kFrames; ++i) {
                onTop.left[i] -= prior.left[i];
                onTop.right[i] -= prior.right[i];
            }
            EXPECT_LT(maxDifference(onTop.left, cleared.left), 2e-5);
            EXPECT_LT(maxDifference(onTop.right, cleared.right), 2e-5);
        }
    }
}

} // namespace
} // namespace orvan::inserts
