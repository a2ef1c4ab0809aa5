#pragma once

#include <cstdint>

namespace orvan {

class Arpeggiator;
class ChannelState;

// What a clock step asks of the note engine for its layer.
class ArpVoices {
public:
    // Starts a voice; a new voice waits startOffset control ticks before it sounds. False
    // when no voice was started.
    virtual bool startVoice(int32_t key, int32_t velocity, int32_t startOffset) = 0;
    virtual void releaseNote(int32_t key) = 0;
    virtual void releaseLayer() = 0;
    // Glides the sounding voices to key without restarting them.
    virtual void glideVoices(int32_t key, int32_t velocity) = 0;
    // The first step restarts the layer's arpeggiator-triggered LFOs and their fades.
    virtual void restartArpLfos() = 0;

protected:
    ~ArpVoices() = default;
};

// Per-tick values the clock reads besides its own settings.
struct ArpTickInputs {
    double ticksPerSecond = 1000.0;
    double tempo = 120.0;  // a tempo that is not positive counts as 120
    float shuffle = 0.0f;  // clamp01(global arpeggiator shuffle / 127 + destination 92)
    bool portamento = false; // the layer has a portamento record: a held-over note glides
};

// The step clock of a layer's arpeggiator: it runs the step and gate phases at control rate,
// swings the off-beats, strums chords and starts and releases the voices the arpeggiator's
// steps ask for.
class ArpClock {
public:
    explicit ArpClock(ChannelState* state = nullptr) : state_(state) {}

    void setChannelState(ChannelState* state) { state_ = state; }

    // No note sounding, phases and counters 0, gate fraction 1, no record (the all-notes-off
    // controllers); a running clock keeps running.
    void clear();
    // The first key of an empty play list starts the arpeggio: the first tick plays a step.
    void restart(int32_t velocity, const int8_t* record);
    // The settings of this tick from the record in use: step and gate lengths, strum and the
    // chord and legato flags. gateMod is destination 13; legatoPortamento is true for
    // portamento modes 2 and 3.
    void configure(const int8_t* record, float gateMod, bool legatoPortamento);
    // One control tick.
    void tick(Arpeggiator& arp, const ArpTickInputs& inputs, ArpVoices& voices);

    // A key pressed while the first chord still sounds joins it, one more strum offset on
    // from the chord step; addStrum returns the strum count with the new key.
    bool chordJoinOpen() const { return chord_ && chordJoin_ && currentNote_ >= 0; }
    int32_t addStrum() { return ++strumCount_; }

    bool running() const { return running_; }
    void setRunning(bool on) { running_ = on; }
    void setVelocity(int32_t velocity) { velocity_ = velocity; }

    int32_t currentNote() const { return currentNote_; }
    int32_t velocity() const { return velocity_; }
    bool chord() const { return chord_; }
    bool legato() const { return legato_; }
    int32_t strum() const { return strum_; }
    int32_t strumDirection() const { return strumDirection_; }
    int32_t swingCounter() const { return swingCounter_; }
    int32_t ticksSinceChordStep() const { return ticksSinceChordStep_; }
    bool firstStep() const { return firstStep_; }
    double stepValue() const { return stepValue_; }
    double gateValue() const { return gateValue_; }
    double gateFraction() const { return gateFraction_; }
    double stepPhase() const { return stepPhase_; }
    double gatePhase() const { return gatePhase_; }
    const int8_t* record() const { return record_; }

private:
    void releaseSounding(ArpVoices& voices);
    int32_t swingDelay(const ArpTickInputs& inputs, double stepIncrement);

    bool firstStep_ = false;
    ChannelState* state_;
    bool running_ = false;
    bool legato_ = false;
    bool chord_ = false;
    bool chordJoin_ = false;
    int32_t currentNote_ = -1;
    int32_t velocity_ = 0;
    int32_t strum_ = 0; // control ticks
    int32_t ticksSinceChordStep_ = 0;
    int32_t strumCount_ = 0;
    int32_t strumDirection_ = 0; // 0 up, 1 down
    double directionPhase_ = 0.0;
    int32_t swingCounter_ = 0;
    double stepValue_ = 0.0; // seconds at 1 bpm
    double gateValue_ = 0.0;
    double gateFraction_ = 1.0;
    double stepPhase_ = 0.0;
    double gatePhase_ = 0.0;
    const int8_t* record_ = nullptr;
};

// The position the editor shows: last step plus the step phase, or -1 without keys.
double arpPosition(const Arpeggiator& arp, const ArpClock& clock);

} // namespace orvan
