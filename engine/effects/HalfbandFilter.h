#pragma once

#include <cstdint>

namespace orvan {

// A polyphase IIR halfband low-pass for a stream at twice the output rate: two chains of six
// second-order allpass sections, chain B a sample behind chain A, averaged. Flat to 0.24 of
// its rate, half power at 0.25, more than 100 dB down from 0.26.
class HalfbandFilter {
public:
    static constexpr int32_t kSections = 6;
    static constexpr float kChainA[kSections] = {0.03668150305747986f, 0.2746317684650421f, 0.5610989928245544f,
                                                 0.7697418332099915f, 0.8922607898712158f, 0.9620945453643799f};
    static constexpr float kChainB[kSections] = {0.13654762506484985f, 0.4231386184692383f, 0.6775400638580322f,
                                                 0.839889645576477f, 0.9315419793128967f, 0.9878163933753967f};

    // One output for one input at the doubled rate.
    float process(float x)
    {
        const float out = (a_.process(x) + delayedB_) * 0.5f;
        delayedB_ = b_.process(x);
        return out;
    }

    void clear();

private:
    // y[n] = x[n-2] + k (x[n] - y[n-2]) in each section, fed on to the next.
    struct Chain {
        const float* k;
        float x1[kSections] = {}, x2[kSections] = {}, y1[kSections] = {}, y2[kSections] = {};
        float process(float x)
        {
            for (int32_t s = 0; s < kSections; ++s) {
                const float y = x2[s] + k[s] * (x - y2[s]) + 1e-10f;
                x2[s] = x1[s];
                x1[s] = x;
                y2[s] = y1[s];
                y1[s] = y;
                x = y;
            }
            return x;
        }
    };

    Chain a_{kChainA};
    Chain b_{kChainB};
    float delayedB_ = 0.0f;
};

// The halfband filter fed two samples at a time, keeping the output after the second: the
// same value as two HalfbandFilter::process calls, without the half of each chain that only
// the dropped output needs (chain A on the first samples, chain B on the second).
class HalfbandDecimator {
public:
    float process(float first, float second) { return (a_.process(second) + b_.process(first)) * 0.5f; }
    void clear();

private:
    // One parity of a chain: its sections see every second sample, so one step back is two in
    // the stream.
    struct Phase {
        const float* k;
        float x1[HalfbandFilter::kSections] = {}, y1[HalfbandFilter::kSections] = {};
        float process(float x)
        {
            for (int32_t s = 0; s < HalfbandFilter::kSections; ++s) {
                const float y = x1[s] + k[s] * (x - y1[s]) + 1e-10f;
                x1[s] = x;
                y1[s] = y;
                x = y;
            }
            return x;
        }
    };

    Phase a_{HalfbandFilter::kChainA};
    Phase b_{HalfbandFilter::kChainB};
};

} // namespace orvan
