#pragma once

#include "gui/Color.h"
#include "gui/Control.h"

#include <cstdint>

namespace orvan {

// The arpeggiator's step editor: up to 32 steps in five octave rows, each step holding at
// most one note with a length (in 1/32 of a step, up to four steps), an octave, a semitone
// offset and a velocity; a loop-start marker and the play position.
class ArpPatternView : public Control {
public:
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kSemitoneStrip = 10;
    static constexpr int32_t kMaxLength = 128;
    static constexpr int32_t kStepUnits = 32;

    struct Step {
        uint8_t length = 0; // 0: no note
        int8_t octave = 0;
        int8_t semitone = 0;
        uint8_t velocity = 127;
    };
    static_assert(sizeof(Step) == 4);

    struct Colors {
        Color grid{255, 255, 255, 255};
        Color empty{187, 187, 187, 255};
        Color fill{119, 119, 119, 255};
        Color play{255, 255, 255, 255};
        Color velocity{0, 0, 170, 85};
        Color note{255, 255, 255, 255};
    };

    enum class Drag { None, Length, Velocity, Semitone, LoopStart };

    ArpPatternView(const Rect& size, ControlListener* listener, const Colors& colors);

    // Pattern bytes {length, octave, semitone, velocity} per step, pattern length steps.
    void setPattern(const uint8_t* bytes);
    void getPattern(uint8_t* bytes) const;
    void setPatternLength(int32_t steps);
    void setPlayPosition(float steps);
    void setStepCount(int32_t steps);
    void setShuffle(int32_t amount, int32_t period);
    int32_t loopStart() const { return loopStart_; }
    void setLoopStart(int32_t step) { loopStart_ = step; }
    int32_t stepCount() const { return steps_; }
    int32_t patternLength() const { return patternLength_; }
    int32_t shuffleOffset() const { return shuffleOffset_; }
    const Step& step(int32_t i) const { return pattern_[i]; }
    Drag drag() const { return drag_; }

    // The step whose note covers step (itself when none does).
    int32_t noteStartStep(int32_t step) const;
    // length limited to 1..128 and, beyond one step, to the free visible steps after it.
    int32_t clampNoteLength(int32_t step, int32_t length) const;

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point where, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point where, uint32_t buttons) override;
    void mouseUp(DrawContext& context, Point where, uint32_t buttons) override;

private:
    float stepWidth() const { return float(size_.width()) / float(steps_); }
    int32_t columnAt(int32_t x) const;
    int32_t rowAt(int32_t y) const; // -1 above the rows, kRows and more below
    void changed();
    void setCursor(int type);

    Colors colors_;
    int32_t patternLength_ = 16;
    int32_t steps_ = 16;
    int32_t loopStart_ = 0;
    int32_t shuffleOffset_ = 0;
    int32_t shufflePeriod_ = 2;
    float playPosition_ = -1.0f;
    Step pattern_[32];
    Drag drag_ = Drag::None;
    int32_t dragStep_ = 0;
    int32_t dragStart_ = 0;
    int32_t dragStartValue_ = 0;
};

} // namespace orvan
