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
#include "tools/testhost/Plugin.h"
#endif

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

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
    orvan::bench::timeAsShareOfCore(state, kRate, kBlock, [&](float** in, float** out, int32_t frames) {
        std::memcpy(out[0], in[0], sizeof(float) * static_cast<size_t>(frames));
        std::memcpy(out[1], in[1], sizeof(float) * static_cast<size_t>(frames));
        unit->process(out, out, frames, 0);
    });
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
    if (access(path, R_OK) != 0) {
        state.SkipWithError("plug-in not installed");
        return;
    }
    std::string error;
    auto plugin = orvan::testhost::Plugin::load(path, {}, &error);
    if (!plugin) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin->setSampleRate(kRate);
    plugin->setBlockSize(kBlock);
    plugin->resume();
    orvan::vst::AEffect* effect = plugin->effect();
    if (effect->numInputs < 1 || effect->numOutputs < 1 || effect->numInputs > 8 || effect->numOutputs > 8 ||
        !effect->processReplacing) {
        state.SkipWithError("not an audio effect");
        return;
    }
    state.SetLabel(std::to_string(effect->numInputs) + " in, " + std::to_string(effect->numOutputs) + " out");
    std::vector<float> spare(kBlock * 16, 0.0f);
    orvan::bench::timeAsShareOfCore(state, kRate, kBlock, [&](float** in, float** out, int32_t frames) {
        float* inputs[8] = {in[0], in[1]};
        float* outputs[8] = {out[0], out[1]};
        for (int32_t c = 2; c < 8; ++c) {
            inputs[c] = spare.data() + static_cast<size_t>(c) * kBlock;
            outputs[c] = spare.data() + static_cast<size_t>(8 + c) * kBlock;
        }
        effect->processReplacing(effect, inputs, outputs, frames);
    });
    state.counters["ns_per_stereo_sample"] = benchmark::Counter(static_cast<double>(kBlock),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    plugin->suspend();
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
