#pragma once

#include "engine/reverb/AllpassDiffuser.h"
#include "engine/reverb/CrossfadeBiquad.h"
#include "engine/reverb/EarlyReflections.h"
#include "engine/reverb/ModulatedDelay.h"
#include "engine/reverb/PreDelayLine.h"
#include "engine/reverb/ReverbEngineBase.h"
#include "engine/reverb/SampleRateConverter.h"
#include "engine/reverb/TapComb.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace orvan {

// The reverb: the host signal is converted to an internal rate (44100 or 22050 Hz), pre-delayed,
// modulated, turned into early reflections, fed through a bank of tapped combs and allpass
// diffusers, mixed, filtered, converted back and added to the output with a dry share.
//
// Every setter holds the engine lock, so the audio thread, which only tries it, never sees a
// half-made change: while another thread holds it, a block passes its input unchanged.
class ReverbEngine final : public ReverbEngineBase {
public:
    static constexpr int32_t kPairs = 40;
    static constexpr int32_t kCombCapacity = 15000;
    static constexpr int32_t kPreDelayCapacity = 50000;
    static constexpr float kHighRate = 44100.0f;
    static constexpr float kLowRate = 22050.0f;

    ReverbEngine();
    ~ReverbEngine() override;

    void process(float** input, float** output, int32_t frames, bool replace) override;
    void writeSilence(float** input, float** output, int32_t frames) override;
    void setDecay(float seconds) override;
    void setDry(float gain) override;
    void setWet(float gain) override;
    void setRoomType(int32_t type) override;
    void setDamping(float hz) override;
    void setSize(float x) override;
    void resetEarlyDirect(float ignored) override;
    void setEarlyDiffusion(float x) override;
    void resetEarlyLevel(float ignored) override;
    void resetDensity(float ignored) override;
    void setLateDelay(float ignored, float ms) override;
    void setPreDelay(float ms) override;
    void setSpread(float x) override;
    void setModulation(float x) override;
    void setCuts(float lowHz, float highHz) override;
    void getCuts(float& lowHz, float& highHz) const override;
    void setCutSwitches(bool lowOn, bool highOn) override;
    void getCutSwitches(bool& lowOn, bool& highOn) const override;
    void setQuality(int32_t flag) override;
    void setSampleRate(float hz) override;
    void setBlockSize(int32_t frames) override;
    float getSampleRate() const override { return hostRate_; }
    int32_t getBlockSize() const override { return capacity_.load(std::memory_order_relaxed); }
    int32_t getQuality() const override { return quality_; }
    void clear() override;
    float getDecay() const override { return decay_; }
    float getDamping() const override { return dampingHz_; }
    float getDry() const override { return dryTarget_; }
    float getWet() const override { return wetTarget_; }
    int32_t getRoomType() const override { return roomType_; }
    float getSize() const override { return size_ * size_; }
    float getPreDelay() const override { return preDelayMs_; }
    float getModulation() const override { return (modulation_ - 0.1f) * 1.1111112f; }
    bool isValid() const override { return valid_; }

    // Inspection of the derived state, for tests and measurement.
    float internalRate() const { return rate_; }
    int32_t combPairs() const { return combPairs_; }
    int32_t allpassPairs() const { return allpassPairs_; }
    const TapComb& comb(int32_t pair, int32_t side) const { return combs_[2 * pair + side]; }
    const AllpassDiffuser& allpass(int32_t pair, int32_t side) const { return allpasses_[2 * pair + side]; }
    const PreDelayLine& preDelay(int32_t side) const { return preDelay_[side]; }
    const EarlyReflections& early() const { return early_; }
    const ModulatedDelay& inputModulator() const { return inputModulator_; }
    const ModulatedDelay& lateFeeder() const { return lateFeeder_; }
    const CrossfadeBiquad& highCut(int32_t side) const { return highCut_[side]; }
    const CrossfadeBiquad& lowCut(int32_t side) const { return lowCut_[side]; }
    int32_t ringLength() const { return ringLength_; }
    int32_t workFrames() const { return workFrames_; }
    float spread() const { return spread_; }
    float width() const { return width_; }
    float duplicateShare() const { return share_; }
    float earlyDiffusion() const { return earlyDiffusion_; }
    float lateDelay() const { return lateDelayMs_; }
    float combDamping() const { return combDamping_; }
    float delayDamping() const { return delayDamping_; }
    float earlyLevel() const { return earlyLevel_; }
    float lateLevel() const { return lateLevel_; }
    float feedGain() const { return feedGain_; }
    double averageGain() const { return averageGain_; }
    float currentDry() const { return dryGain_; }
    float currentWet() const { return wetGain_; }

private:
    // The coefficient groups a setting change recomputes, in this order when several do.
    enum class Group : uint8_t {
        kCounts, kCombLengths, kDecay, kCombTaps, kAllpassDelays, kAllpassGains, kCuts, kModulation,
    };
    void runGroups(std::initializer_list<Group> groups);
    void groupCounts();
    void groupCombLengths();
    void groupDecay();
    void groupCombTaps();
    void groupAllpassDelays();
    void groupAllpassGains();
    void groupCuts();
    void groupModulation();
    void updateLevels();
    bool allocateBuffers(int32_t frames, int32_t workFrames, int32_t ringLength);
    static void addDenormalOffsets(float* left, float* right, int32_t n);
    void feedRings(const float* left, const float* right, int32_t n, float a, float b);
    static float mixLevels(const float* earlyLeft, const float* earlyRight, float* left, float* right, int32_t n,
                           float e, float lv, float wet, float wetTarget);
    static float addDry(const float* dryLeft, const float* dryRight, float* left, float* right, int32_t frames,
                        float dry, float dryTarget);

    bool valid_ = false;

    std::unique_ptr<float[]> combMemory_;
    TapComb combs_[2 * kPairs];        // pair j: left 2j, right 2j + 1
    AllpassDiffuser allpasses_[2 * kPairs];
    PreDelayLine preDelay_[2] = {PreDelayLine(kPreDelayCapacity), PreDelayLine(kPreDelayCapacity)};
    EarlyReflections early_;
    ModulatedDelay inputModulator_;
    ModulatedDelay lateFeeder_;
    CrossfadeBiquad highCut_[2];
    CrossfadeBiquad lowCut_[2];
    SampleRateConverter input_[2];
    SampleRateConverter output_[2];

    // One block of storage: dry copies, internal-rate work buffers and the two feed rings.
    std::unique_ptr<float[]> work_;
    size_t workCapacity_ = 0;
    float* dryCopy_[2] = {};
    float* converted_[2] = {};
    float* late_[2] = {};
    float* earlyOut_[2] = {};
    float* ring_[2] = {};
    int32_t ringLength_ = 0;
    int32_t ringPosition_[2] = {};
    float emphasis_[2] = {};
    int32_t workFrames_ = 0;

    float hostRate_ = kHighRate;
    float rate_ = kHighRate;
    int32_t quality_ = -1;
    std::atomic<int32_t> capacity_{0};

    float decay_ = 1.8f;
    float dampingHz_ = 10000.0f;
    float combDamping_ = 0.0f;  // a1
    float delayDamping_ = 0.0f; // a2
    float size_ = 0.70710677f;
    float preDelayMs_ = 0.0f;
    int32_t roomType_ = 1;
    float dryTarget_ = 0.0f, wetTarget_ = 1.0f;
    float dryGain_ = 0.0f, wetGain_ = 1.0f;
    float spread_ = 0.55f;
    float width_ = 1.0f;
    float share_ = 0.0f;
    float modulation_ = 0.0f;
    float earlyDiffusion_ = 0.0f;
    float lateDelayMs_ = 200.0f;
    float lowCutHz_ = 20.0f, highCutHz_ = 10000.0f;
    bool lowCutOn_ = false, highCutOn_ = false;
    float earlyLevelConstant_ = 0.3f;
    float density_ = 1.0f;

    // What the coefficient groups derive from the room type and the settings.
    int32_t combPairs_ = 0;    // comb pairs in use
    int32_t allpassPairs_ = 0; // allpass pairs in use
    float baseLength_ = 0.0f;  // the shortest comb, ms
    float lengthRatio_ = 0.0f; // longest over shortest comb
    float allpassBase_ = 0.0f; // the shortest allpass, ms
    float shortShape_ = 0.0f;  // the room type's shape of the short combs
    float earlyLevel_ = 0.0f;  // gain of the early reflections
    float lateLevel_ = 0.0f;   // gain of the late tail
    double averageGain_ = 1.0; // mean of the combs' and the late feeder's gain over the shortest comb
    float feedGain_ = 0.0f;    // gain into the comb bank
};

} // namespace orvan
