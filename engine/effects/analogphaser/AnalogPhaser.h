#pragma once

#include "engine/effects/analogphaser/PhaserProcessor.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvan {

// "aa phaser": the insert phaser with an input low-pass, up to 16 stages and feedback. Its
// seven 0..1 parameters are mapped onto a phaser processor's physical ranges; the module's
// dry and wet gains go to the processor at every block. Active exactly while it holds a
// processor: when memory runs out the unit stays inactive and leaves the signal as it is.
class AnalogPhaser : public Module {
public:
    enum Parameter : int32_t { kCutoff = 0, kStages, kSweepLow, kSweepHigh, kRate, kFeedback, kStereoPhase, kParameterCount };
    static constexpr float kDefaults[kParameterCount] = {1.0f, 0.2f, 0.0625f, 0.5f, 0.02f, 0.75f, 0.25f};

    AnalogPhaser();
    ~AnalogPhaser() override;

    void setParameter(int32_t index, float value) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    // Replaces the processor with a new one, which fades in from silence.
    void reset() override;
    bool setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;

    float parameter(int32_t index) const { return parameters_[index].load(std::memory_order_relaxed); }
    // The engine parameter and the value parameter index sends for value.
    static int32_t engineParameter(int32_t index);
    static float mappedValue(int32_t index, float value);
    PhaserProcessor* processor() { return processor_.get(); }

private:
    void rebuild();

    std::atomic<float> parameters_[kParameterCount] = {};
    std::unique_ptr<PhaserProcessor> processor_;
};

} // namespace orvan
