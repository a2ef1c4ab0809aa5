#pragma once

#include "plugin/model/Module.h"

#include <algorithm>
#include <cstdint>

namespace orvan {

// The three parameters shared by the voice filters, each the module value plus the voice's
// modulation, held to 0..1.
struct VoiceFilterValues {
    enum : int32_t { kCut, kRes, kSat, kCount };

    float cut, res, sat;

    static VoiceFilterValues of(const Module& m, int32_t voice)
    {
        const bool hasVoice = voice >= 0 && voice < m.voiceCount();
        auto get = [&](int32_t i) {
            const float offset = hasVoice ? m.voiceValue(voice, i) : 0.0f;
            return std::clamp(m.value(i) + offset, 0.0f, 1.0f);
        };
        return {get(kCut), get(kRes), get(kSat)};
    }
};

// Keeps filter states away from denormal numbers.
constexpr float kDenormalGuard = 1e-18f;

} // namespace orvan
