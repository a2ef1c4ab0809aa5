#pragma once

#include "engine/reverb/ReverbEngineBase.h"
#include "engine/reverb/ReverbProcessor.h"

#include <cstdint>
#include <memory>

namespace orvan {

// The reverb engine behind numbered parameters, dispatched through tables of setters and
// getters. Parameter values are in the engine's physical units (seconds, ms, Hz).
class ReverbAdapter final : public ReverbProcessor {
public:
    enum Parameter : int32_t {
        kDry = 0,
        kWet,
        kDecay,
        kPreDelay,
        kDamping,
        kSize,
        kModulation,
        kLowCut,
        kHighCut,
        kRoomType,
        kQuality,
        kParameterCount
    };

    // Null when the engine cannot be built.
    static std::unique_ptr<ReverbAdapter> create(float sampleRate, int32_t blockSize);

    void resume() override;
    void suspend() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    float getSampleRate() const override;
    int32_t getBlockSize() const override;
    void process(float** inputs, float** outputs, int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) const override;

    ReverbEngineBase& engine() { return *engine_; }
    const ReverbEngineBase& engine() const { return *engine_; }

private:
    ReverbAdapter() = default;

    std::unique_ptr<ReverbEngineBase> engine_;
};

} // namespace orvan
