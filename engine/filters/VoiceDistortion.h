#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

#include <algorithm>
#include <cstdint>

namespace orvan {

// Per-voice soft clipper "distortion": x / (h |x| + 1) scaled by h + 1, with trim and boost.
class VoiceDistortion : public Module {
public:
    enum Parameter : int32_t { kDrive, kTrim, kBoost, kParameterCount };
    static constexpr int32_t kVoices = kVoiceCapacity;

    VoiceDistortion();

    void reset() override {}
    void resetVoice(int32_t voice) override;
    // Up to two channels, stopping at a missing one; reads input (or in place when it is null).
    // Without drive the signal passes untouched, so that test stays inline for the callers.
    void process(float** output, float** input, int32_t frames, int32_t voice) override
    {
        const float a = drive(voice);
        if (a == 0.0f || !output)
            return;
        shape(output, input, frames, a);
    }

    // The drive with the voice's offset, held to 0..1; 0 leaves the signal as it is.
    float drive(int32_t voice) const { return std::clamp(value(kDrive) + driveOffset(voice), 0.0f, 1.0f); }

    void setDriveOffset(int32_t voice, float offset);
    float driveOffset(int32_t voice) const { return valid(voice) ? offsets_[voice] : 0.0f; }

private:
    static bool valid(int32_t voice) { return voice >= 0 && voice < kVoices; }
    void shape(float** output, float** input, int32_t frames, float a) const;

    float offsets_[kVoices] = {};
};

} // namespace orvan
