#pragma once

#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// "stenhancer": mid/side width and gain over the whole signal or over the band between two
// edges; the parts outside the band pass unchanged. Written over the destination.
class StereoEnhancer : public Module {
public:
    enum Parameter : int32_t { kWidth = 0, kGain, kLowEdge, kHighEdge, kParameterCount };

    StereoEnhancer();

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setParameter(int32_t index, float value) override;

private:
    // A two-pole split: low is the part below the edge, the input minus low the rest.
    struct Split {
        float band = 0.0f, low = 0.0f, high = 0.0f;
        float tick(float x, float k);
    };

    Split splits_[2][2]; // [low edge, high edge][channel]
};

} // namespace orvan
