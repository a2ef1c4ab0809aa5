#pragma once

#include "plugin/model/Module.h"

#include <cstdint>

namespace orvan {

// "phaser": a single-sideband shifter with feedback. Two all-pass chains 90 degrees apart
// are mixed by the sine and cosine of a slow sweep, which moves the notches that the dry
// signal makes with them through the spectrum.
class Phaser : public Module {
public:
    enum Parameter : int32_t {
        kMode = 0, // 0: both channels take the mono sum, 1: each its own input
        kLeftAmount,
        kLeftRate,
        kLeftFeedback,
        kRightAmount,
        kRightRate,
        kRightFeedback,
        kBothAmounts, // also set the left and right values
        kBothRates,
        kBothFeedbacks,
        kRightReversed, // >= 0.5 turns the right channel's shift the other way
        kParameterCount
    };

    Phaser();

    void reset() override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    void setParameter(int32_t index, float value) override;

private:
    // The two chains of both channels as four lanes (left in-phase, left quadrature, right
    // in-phase, right quadrature), each three second-order all-pass sections
    // y = x[n-2] + k (y[n-2] - x[n]).
    struct Chains {
        alignas(16) float x1[3][4] = {}, x2[3][4] = {}, y1[3][4] = {}, y2[3][4] = {};
        alignas(16) float late[4] = {}; // the last output: the quadrature lanes are used one sample late
    };
    struct Channel {
        float phase = 0.0f;
        float previous = 0.0f; // the last output before the DC tracker, fed back
        float dc = 0.0f;
    };

    Chains chains_;
    Channel channels_[2];
};

} // namespace orvan
