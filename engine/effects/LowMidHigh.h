#pragma once

#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// "lmh", a layer's three-band shaper: two state-variable splits per channel at a settable
// crossover, each band scaled before and after the second split. Written over the destination.
class LowMidHigh : public Module {
public:
    enum Parameter : int32_t {
        kCrossover = 0, // x 7900 + 100 Hz
        kLeftLow,
        kLeftMid,
        kLeftHigh,
        kRightLow,
        kRightMid,
        kRightHigh,
        kBothLow, // also set the left and right gains of that band
        kBothMid,
        kBothHigh,
        kParameterCount
    };

    LowMidHigh();
    ~LowMidHigh() override;

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setParameter(int32_t index, float value) override;

private:
    struct Split {
        float low = 0, band = 0;
    };
    struct Gains {
        float low, mid, high;
    };
    static float tick(Split& a, Split& b, const Gains& g, float h, float x);

    Split splits_[2][2]; // per channel, first and second split
};

} // namespace orvan
