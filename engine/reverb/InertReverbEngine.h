#pragma once

#include "engine/reverb/ReverbEngineBase.h"

namespace orvan {

// An engine that does nothing: its setters and processing are empty and its queries return
// fixed values. It lets callers hold an engine without the cost of the real one.
class InertReverbEngine final : public ReverbEngineBase {
public:
    void process(float**, float**, int32_t, bool) override {}
    // Despite the name, the buffers are left untouched, as they are in process. A caller that
    // needs silence or a copy of the input must write it itself.
    void writeSilence(float**, float**, int32_t) override {}
    void setDecay(float) override {}
    void setDry(float) override {}
    void setWet(float) override {}
    void setRoomType(int32_t) override {}
    void setDamping(float) override {}
    void setSize(float) override {}
    void resetEarlyDirect(float) override {}
    void setEarlyDiffusion(float) override {}
    void resetEarlyLevel(float) override {}
    void resetDensity(float) override {}
    void setLateDelay(float, float) override {}
    void setPreDelay(float) override {}
    void setSpread(float) override {}
    void setModulation(float) override {}
    void setCuts(float, float) override {}
    // Both references are written, so callers can pass uninitialised variables.
    void getCuts(float& low, float& high) const override { low = high = 0.0f; }
    void setCutSwitches(bool, bool) override {}
    void getCutSwitches(bool& low, bool& high) const override { low = high = false; }
    void setQuality(int32_t) override {}
    void setSampleRate(float) override {}
    void setBlockSize(int32_t) override {}
    float getSampleRate() const override { return sampleRate_; }
    int32_t getBlockSize() const override { return blockSize_; }
    int32_t getQuality() const override { return quality_; }
    void clear() override {}
    float getDecay() const override { return 0.0f; }
    float getDamping() const override { return 0.0f; }
    float getDry() const override { return 0.0f; }
    float getWet() const override { return 0.0f; }
    int32_t getRoomType() const override { return 0; }
    float getSize() const override { return 0.0f; }
    float getPreDelay() const override { return 0.0f; }
    float getModulation() const override { return 0.0f; }
    bool isValid() const override { return valid_; }

private:
    // These keep their initial values: after setSampleRate(44100), getSampleRate still returns 0,
    // so callers should not divide by it.
    float sampleRate_ = 0.0f;
    int32_t blockSize_ = 0;
    int32_t quality_ = 0;
    // Stays true, so a validity check does not reject this engine.
    bool valid_ = true;
};

} // namespace orvan
