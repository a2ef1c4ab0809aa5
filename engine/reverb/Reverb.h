#pragma once

#include "engine/reverb/ReverbAdapter.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvan {

// The master chain's reverb, the module "aareverb". Nine 0..1 parameters are mapped onto the
// engine's physical ranges. Every operation that reaches the engine runs with MXCSR at 0x1F80.
//
// Parameter changes never wait for the engine: a change that finds the engine lock taken is
// kept and applied by the next holder or at the start of the next block, in index order.
// Processing only tries the lock; while another thread holds it the block passes its input.
class Reverb final : public Module {
public:
    enum Parameter : int32_t {
        kRoomType = 0,
        kDecay,
        kPreDelay,
        kDamping,
        kSize,
        kModulation,
        kLowCut,
        kHighCut,
        kEconomy,
        kParameterCount
    };

    static constexpr float kDefaults[kParameterCount] = {
        1.0f, 0.08318840712308884f, 0.010999999940395355f, 0.9851250052452087f, 1.0f,
        0.3499999940395355f, 0.007699999958276749f, 0.7100499868392944f, 1.0f,
    };

    Reverb();
    ~Reverb() override;

    bool activate() override;
    void deactivate() override;
    bool setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    void reset() override;
    void setParameter(int32_t index, float value) override;
    // Adds the reverb into the output; when the output is the input, the input is replaced by
    // dry x input + wet x reverb.
    void process(float** output, float** input, int32_t frames, int32_t voice) override;

    // The adapter while active, else null.
    ReverbAdapter* adapter() { return adapter_.get(); }
    // The value the adapter receives for module parameter index.
    float mappedValue(int32_t index, float value) const;

private:
    static constexpr uint32_t kClearRequest = 1u << 31;

    void send(int32_t index, float value);
    void applyPending();
    void flushPending();
    static void passInput(float** output, float** input, int32_t frames);

    std::unique_ptr<ReverbAdapter> adapter_;
    std::atomic<uint32_t> pending_{0};
};

} // namespace orvan
