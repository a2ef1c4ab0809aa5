#pragma once

#include "engine/reverb/AllpassDiffuser.h"
#include "engine/reverb/EarlyReflectionTaps.h"

#include <cstdint>
#include <memory>

namespace orvan {

// The first reflections: each input sample is scattered into a stereo ring at the taps'
// future positions with a panned gain per tap, after three stages of allpass diffusion (the
// first third of the taps is fed from the first stage, and so on). The output is the ring
// at the current position plus an inverted share of the direct input.
class EarlyReflections {
public:
    static constexpr int32_t kRingFrames = 32000;
    static constexpr int32_t kMaxTaps = kEarlyTableRows;
    static constexpr int32_t kDiffusers = 6;
    // Frames scattered before they are read; the ring keeps this much room past the longest tap.
    static constexpr int32_t kChunk = 256;

    EarlyReflections();

    bool valid() const { return ring_ != nullptr; }

    void setRoomType(int32_t type);
    void setSampleRate(float rate);
    void setSize(float x);
    void setDecayShape(float x);
    void setDiffusion(float x);
    void setDirect(float a);
    void setStages();
    void setSpread(float x);
    bool allocate(int32_t frames);
    void clear();
    void process(const float* inputL, const float* inputR, float* outputL, float* outputR, int32_t frames);

    int32_t tapCount() const { return count_; }
    // The diffusion stage (1..3) that feeds tap j.
    int32_t stageOfTap(int32_t j) const { return j < count_ / 3 ? 1 : j < 2 * count_ / 3 ? 2 : 3; }
    int32_t longestDelay() const { return longest_ > 0 ? t_ : 0; }
    int32_t ringFrames() const { return used_; }
    int32_t position() const { return current_; }
    int32_t tapDelay(int32_t side, int32_t j) const { return side == 0 ? offsetL_[j] : offsetR_[j]; }
    float tapGain(int32_t side, int32_t j) const { return side == 0 ? gainL_[j] : gainR_[j]; }
    float tapPan(int32_t side, int32_t j) const { return side == 0 ? panL_[j] : panR_[j]; }
    // Mixing gains of tap j: into left and right from the left tap (side 0) or the right tap.
    float mixGain(int32_t side, int32_t j, int32_t channel) const;
    float directGain() const { return direct_; }
    const AllpassDiffuser& diffuser(int32_t i) const { return diffusers_[i]; }

private:
    void updatePositions();
    void updateGains();
    void updatePans();
    void updateMixing();
    void scatter(const float* source, int32_t position, float toLeft, float toRight, int32_t frames);

    std::unique_ptr<float[]> ring_; // interleaved left, right
    int32_t t_ = 0;       // the longest tap's delay in frames
    int32_t used_ = kChunk; // frames of the ring in use
    int32_t chunk_ = kChunk;
    int32_t current_ = 0;
    int32_t written_ = 0; // frames beyond this are known to be zero

    EarlyReflectionTap rows_[kMaxTaps] = {};
    int32_t count_ = 0;
    float shortest_ = 10000.0f;
    float longest_ = 0.0f;

    int32_t offsetL_[kMaxTaps] = {}, offsetR_[kMaxTaps] = {};
    float gainL_[kMaxTaps] = {}, gainR_[kMaxTaps] = {};
    float panL_[kMaxTaps] = {}, panR_[kMaxTaps] = {};
    float gLL_[kMaxTaps] = {}, gLR_[kMaxTaps] = {}, gRL_[kMaxTaps] = {}, gRR_[kMaxTaps] = {};

    AllpassDiffuser diffusers_[kDiffusers];
    std::unique_ptr<float[]> stages_; // three stages x two channels
    int32_t stageFrames_ = 0;
    int32_t stageCapacity_ = 0;

    float sizeFactor_ = 0.5f;
    float sampleRate_ = 44100.0f;
    float decayShape_ = 0.1f;
    float diffusion_ = 0.1f;
    float direct_ = 0.1f;
    float stageSetting_ = 1.0f;
    float spread_ = 1.0f;
};

} // namespace orvan
