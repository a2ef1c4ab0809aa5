// The insert units next to Debian's VST 2.4 effects of the same kind, on the same input in
// the same timing loop: the plug-ins are loaded and set up through the test host, then their
// processReplacing runs on the prepared input. Orvan.so is an instrument and cannot feed an
// insert an input, so each unit runs on its own in that loop, in place as the slots run it.

#include "benchmarks/reverb/BenchmarkSignal.h"
#include "engine/effects/Chorus.h"
#include "engine/effects/Degrader.h"
#include "engine/effects/Distortion.h"
#include "engine/effects/Phaser.h"
#include "engine/effects/StereoEnhancer.h"

#ifdef ORVAN_HAVE_TESTHOST
#include "benchmarks/reverb/PluginSideBySide.h"
#endif

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int32_t kBlock = 512;
constexpr float kRate = 44100.0f;

void orvanUnit(benchmark::State& state, std::function<std::unique_ptr<orvan::Module>()> make)
{
    auto unit = make();
    unit->setSampleRate(kRate);
    unit->setBlockSize(kBlock);
    unit->activate();
    unit->setMix(0.5f);
    orvan::bench::timeInPlace(state, kRate, kBlock, *unit);
    state.counters["ns_per_stereo_sample"] = benchmark::Counter(static_cast<double>(kBlock),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Unit, typename... Args>
std::function<std::unique_ptr<orvan::Module>()> make(std::function<void(Unit&)> setup, Args... args)
{
    return [=] {
        auto u = std::make_unique<Unit>(args...);
        setup(*u);
        return std::unique_ptr<orvan::Module>(std::move(u));
    };
}

#ifdef ORVAN_HAVE_TESTHOST
void debianPlugin(benchmark::State& state, const char* path)
{
    if (orvan::bench::timePlugin(state, path, kRate, kBlock))
        state.counters["ns_per_stereo_sample"] = benchmark::Counter(static_cast<double>(kBlock),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
#endif

const bool registered = [] {
    using namespace orvan;
    const struct {
        const char* name;
        std::function<std::unique_ptr<Module>()> make;
    } units[] = {
        {"OrvanChorus", make<Chorus>([](Chorus&) {}, Chorus::kStereoChorus)},
        {"OrvanFlanger", make<Chorus>([](Chorus& c) { c.setParameter(Chorus::kBothFeedbacks, 0.6f); }, Chorus::kStereoFlanger)},
        {"OrvanEnsemble", make<Chorus>([](Chorus&) {}, Chorus::kEnsemble)},
        {"OrvanPhaser", make<Phaser>([](Phaser&) {})},
        {"OrvanDegrader", make<Degrader>([](Degrader&) {})},
        {"OrvanDegraderNoise", make<Degrader>([](Degrader& d) { d.setParameter(Degrader::kMode, 1.0f); })},
        {"OrvanDistortion", make<Distortion>([](Distortion&) {})},
        {"OrvanDistortionShaper", make<Distortion>([](Distortion& d) { d.setParameter(Distortion::kMode, 2.0f); })},
        {"OrvanStereoEnhancerBand", make<StereoEnhancer>([](StereoEnhancer& e) {
             e.setParameter(StereoEnhancer::kLowEdge, 0.02f);
             e.setParameter(StereoEnhancer::kHighEdge, 0.5f);
         })},
    };
    for (const auto& u : units)
        benchmark::RegisterBenchmark((std::string("Side/") + u.name).c_str(), orvanUnit, u.make);
#ifdef ORVAN_HAVE_TESTHOST
    const struct {
        const char* name;
        const char* path;
    } plugins[] = {
        {"ZynChorus", "/usr/lib/vst/ZynChorus.so"},
        {"ZynPhaser", "/usr/lib/vst/ZynPhaser.so"},
        {"ZynDistortion", "/usr/lib/vst/ZynDistortion.so"},
        {"MaBitcrush", "/usr/lib/vst/MaBitcrush-vst.so"},
    };
    for (const auto& p : plugins)
        benchmark::RegisterBenchmark((std::string("Side/") + p.name).c_str(), debianPlugin, p.path);
#endif
    return true;
}();

} // namespace
