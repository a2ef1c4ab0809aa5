// A test build of the synth base whose engine writes what the driver does into its output,
// so a host can see it: the first sample after every control tick is 0.5 on the left, the
// first sample after a dispatched note on is 1 + its channel on the right. Controller 21
// switches to a constant 1.0 on both outputs with DC removal after the render.

#include "platform/vst/AudioEffectX.h"
#include "plugin/SynthBase.h"

#include <new>

namespace {

class ProbeSynth : public orvan::SynthBase {
public:
    explicit ProbeSynth(orvan::vst::HostCallback host) : SynthBase(host, orvan::productDescription) {}

    void controlTick(int32_t) override { tickMark_ = true; }
    void noteOn(int32_t channel, int32_t, int32_t, int32_t) override { noteMark_ = 1.0f + static_cast<float>(channel); }
    void controller(int32_t channel, int32_t number, float value) override
    {
        if (number == 21)
            step_ = value > 0.0f;
        SynthBase::controller(channel, number, value);
    }
    void render(float** pair, int32_t frames) override
    {
        for (int32_t i = 0; i < frames; ++i)
            pair[0][i] = pair[1][i] = step_ ? 1.0f : 0.0f;
        if (step_ || frames == 0)
            return;
        if (tickMark_)
            pair[0][0] = 0.5f;
        pair[1][0] = noteMark_;
        tickMark_ = false;
        noteMark_ = 0.0f;
    }
    void postRender(float** buffers, int32_t frames) override
    {
        if (step_)
            for (int i = 0; i < 2; ++i)
                removeDc(buffers[i], frames, i);
    }

private:
    bool tickMark_ = false;
    float noteMark_ = 0.0f;
    bool step_ = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) orvan::vst::AEffect* VSTPluginMain(orvan::vst::HostCallback host)
{
    if (!host || host(nullptr, orvan::vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* synth = new (std::nothrow) ProbeSynth(host);
    return synth ? synth->getAeffect() : nullptr;
}
