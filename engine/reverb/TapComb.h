#pragma once

#include <cstdint>

namespace orvan {

// A damped comb filter whose input is read through a tap from a ring buffer shared by
// several combs. The engine writes that ring backwards, so the tap moves backwards too.
// The comb's own delay memory is lent to it by the owner.
class TapComb {
public:
    static constexpr int32_t kMinLength = 10;

    void attachBuffer(float* memory, int32_t capacity);

    void setRing(const float* base, int32_t length);
    void setTapOffset(int32_t offset, int32_t ringPosition);
    void setLength(int32_t n);
    void setDecay(float damping, double perSampleDecay);
    void setTapLevel(float level);
    void setShape(float shape, int32_t shortLength);

    // Adds the comb's output into the accumulator.
    void process(float* accumulator, int32_t frames);
    // As if combs[i].process(accumulators[i], frames) ran for i = 0 .. count - 1 in turn, with
    // the same bits: four or eight combs share the lanes of one vector (TapCombKernels.h).
    static void processBank(TapComb* combs, float* const* accumulators, int32_t count, int32_t frames);
    void clear();

    int32_t length() const { return length_; }
    int32_t tapOffset() const { return tapOffset_; }
    float tapGain() const { return tapGain_; }
    float feedback() const { return feedback_; }
    int32_t tapPosition() const { return tapMoved_ ? pendingTap_ : tap_; }
    bool clean() const { return clean_; }

private:
    // Takes up a pending tap; false when there is no delay memory.
    bool beginBlock();
    bool readsRing() const { return ring_ && ringLength_ > 0; }

    void updateTapGain();
    int32_t wrapRing(int64_t index, int32_t length) const;

    float* buffer_ = nullptr;
    int32_t capacity_ = 0;
    int32_t length_ = kMinLength;
    int32_t position_ = 0;
    int32_t written_ = 0;
    float feedback_ = 0.0f;
    double decay_ = 0.9;
    float damping_ = 0.0f;
    float pass_ = 1.0f;
    float state_ = 0.0f;

    const float* ring_ = nullptr;
    int32_t ringLength_ = 0;
    int32_t tap_ = 0;
    const float* pendingRing_ = nullptr;
    int32_t pendingRingLength_ = 0;
    int32_t pendingTap_ = 0;
    int32_t tapOffset_ = 0;
    float tapGain_ = 1.0f;
    float tapLevel_ = 1.0f;
    float shape_ = 0.0f;
    int32_t shortLength_ = 3000;
    bool clean_ = true;
    bool tapMoved_ = false;
};

} // namespace orvan
