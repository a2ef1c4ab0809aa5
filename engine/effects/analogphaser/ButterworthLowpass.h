#pragma once

#include <cstdint>

namespace orvan {

// A fourth-order Butterworth low-pass (two bilinear second-order sections in direct form II,
// prewarped to the cutoff) with an optional resonance that narrows both sections' damping.
class ButterworthLowpass {
public:
    struct Coefficients {
        float gain = 1.0f;
        float a1 = 0.0f, a2 = 0.0f;   // section 1
        float b1 = 0.0f, b2 = 0.0f;   // section 2
    };

    ButterworthLowpass();

    // Recomputes the rate's constants and clears the state; the design stays as it was.
    void setSampleRate(float rate);
    // cutoff is held to 0.0005..0.4999 of the rate, resonance to 0..1.
    void design(float cutoff, float resonance);
    const Coefficients& coefficients() const { return c_; }
    void setCoefficients(const Coefficients& c) { c_ = c; }
    // 1 for n <= 1 (one section, its output x 1.7), else 2.
    void setSections(int32_t n) { sections_ = n <= 1 ? 1 : 2; }
    int32_t sections() const { return sections_; }
    void clear() { s1_ = s2_ = s3_ = s4_ = 0.0f; }

    float process(float x)
    {
        const float v = x + 1e-18f;
        const float w = c_.gain * v - c_.a1 * s1_ - c_.a2 * s2_;
        const float y = w + 2.0f * s1_ + s2_;
        s2_ = s1_;
        s1_ = w;
        if (sections_ == 1)
            return y * 1.7f;
        const float w2 = y - c_.b1 * s3_ - c_.b2 * s4_;
        const float out = w2 + 2.0f * s3_ + s4_;
        s4_ = s3_;
        s3_ = w2;
        return out;
    }

private:
    Coefficients c_;
    float s1_ = 0.0f, s2_ = 0.0f, s3_ = 0.0f, s4_ = 0.0f;
    int32_t sections_ = 2;
    float twiceRate_ = 0.0f;
    float piOverRate_ = 0.0f;
    float lowest_ = 0.0f, highest_ = 0.0f;
};

} // namespace orvan
