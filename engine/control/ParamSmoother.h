#pragma once

#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// Glides a control value per voice so that a value read once per control tick changes
// smoothly; 1/256 of a change is left after the glide time. Processes no audio.
class ParamSmoother : public Module {
public:
    // name nullptr: "MFlt%i" from a process-wide counter starting at 1.
    ParamSmoother(const char* name, float seconds);
    ~ParamSmoother() override;

    void parameterChanged(int32_t index) override;
    bool setSampleRate(float rate) override;
    void setControlRate(float ticksPerSecond) override;
    bool setVoiceCount(int32_t n) override;
    void reset() override;
    void resetVoice(int32_t voice) override;
    // The middle argument is the voice, the last the samples until the next control tick.
    float processValue(float x, int32_t voice, int32_t samples) override;

    float current(int32_t voice) const { return valid(voice) ? records_[voice].current : 0.0f; }
    // processValue, then the voice's stored current value; a settled voice takes no call.
    float follow(float x, int32_t voice, int32_t samples)
    {
        if (!valid(voice))
            return 0.0f;
        Record& r = records_[voice];
        if (r.remaining <= 0.0f && r.target == x)
            r.started = true;
        else
            ParamSmoother::processValue(x, voice, samples);
        return r.current;
    }
    float coefficient() const { return k_; }
    float settleTicks() const { return settle_; }

private:
    struct Record {
        float current;
        float target;
        float remaining;
        bool started;
    };

    bool valid(int32_t voice) const { return voice >= 0 && voice < recordCount_; }

    float k_ = 1.0f;
    float settle_ = 0.0f;
    Record* records_ = nullptr;
    int32_t recordCount_ = 0;
};

} // namespace orvan
