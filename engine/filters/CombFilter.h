#pragma once

#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Voice filter "comb": a feedback comb per voice and channel whose delay follows the cut.
// Modes: 0 +feedback, 1 -feedback, 2 and 3 the same with the input subtracted from the output.
// Holds delay memory only while it has voices; without memory it is inactive and leaves the
// signal untouched.
class CombFilter : public Module {
public:
    static constexpr int32_t kModes = 4;

    CombFilter();
    ~CombFilter() override;

    void reset() override;
    bool setVoiceCount(int32_t n) override;
    void resetVoice(int32_t voice) override;
    void process(float** output, float** input, int32_t frames, int32_t voice) override;
    bool setSampleRate(float rate) override;
    void setMode(int32_t mode) override;

    int32_t mode() const { return mode_; }
    int32_t maximumDelay() const { return maxDelay_; }
    // Target delay in samples and feedback for a voice's current values.
    float targetDelay(int32_t voice) const;
    float targetFeedback(int32_t voice) const;
    float currentDelay(int32_t voice, int channel) const { return elements_[voice].channel[channel].delay; }

private:
    struct Line {
        float* data;
        int32_t write;
        float delay;
        float feedback;
    };
    struct Element {
        Line channel[2];
        bool initialised;
    };

    void freeElements();
    void processChannel(Line& line, float delayStep, float feedbackStep, const float* in, float* out,
                        int32_t frames) const;

    // Set by the preset application on the host's or the editor's thread while voices render.
    std::atomic<int32_t> mode_{0};
    int32_t maxDelay_ = 0;
    float halfRate_ = 0.0f;
    Element* elements_ = nullptr;
    float* memory_ = nullptr;
    int32_t elementCount_ = 0;
};

} // namespace orvan
