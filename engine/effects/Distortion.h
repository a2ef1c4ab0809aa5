#pragma once

#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// The insert "distortion": drive into a band pass whose output a soft (mode 0) or hard
// (mode 1) clipper limits, or (mode 2) an exponential shaper followed by a quantiser.
class Distortion : public Module {
public:
    enum Parameter : int32_t { kMode = 0, kDrive, kTone, kLevel, kQuantisation, kParameterCount };

    Distortion();

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setParameter(int32_t index, float value) override;

private:
    enum Shape : int32_t { kSoftClip = 0, kHardClip = 1, kExponential = 2 };
    struct BandPass {
        float low = 0.0f, band = 0.0f;
    };
    // One block's coefficients.
    struct Shaper {
        float drive, gain, q, bandKeep, o, step;
    };

    template <int32_t Shape>
    void run(const Shaper& s, float** output, float** input, int32_t channels, int32_t frames, float wet, float dry);

    BandPass filters_[2];
};

} // namespace orvan
