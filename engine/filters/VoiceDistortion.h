#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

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
    void process(float** output, float** input, int32_t frames, int32_t voice) override;

    void setDriveOffset(int32_t voice, float offset);
    float driveOffset(int32_t voice) const { return valid(voice) ? offsets_[voice] : 0.0f; }

private:
    static bool valid(int32_t voice) { return voice >= 0 && voice < kVoices; }

    float offsets_[kVoices] = {};
};

} // namespace orvan
