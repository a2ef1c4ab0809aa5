#pragma once

#include "engine/arp/ArpMode.h"

#include <atomic>
#include <cstdint>

namespace orvan {

class ChannelState;

// The note generator of a layer's arpeggiator: it orders the held keys of the layer's channel
// state into a play list and walks it through the octaves, optionally with a step pattern.
//
// The settings (mode, octaves, pattern) are written by whichever thread applies a preset
// while the audio thread walks them, so they are atomics and every index taken from them is
// held to its range where it is used: a pattern, an octave count or a held-key list that
// shrinks under a running arpeggio wraps rather than reading past its end.
class Arpeggiator {
public:
    static constexpr int kSteps = 32;
    static constexpr int kPlayListSize = 256; // up-down needs 2 * 128 - 2
    static constexpr int kStepBytes = 4;      // gate, octave, semitone, velocity

    explicit Arpeggiator(ChannelState* state = nullptr);
    Arpeggiator(const Arpeggiator&) = delete;
    Arpeggiator& operator=(const Arpeggiator&) = delete;

    void setChannelState(ChannelState* state) { state_ = state; }
    ChannelState* channelState() const { return state_; }

    // --- settings, any thread ---------------------------------------------------------
    // Mode, octaves, pattern length, loop start, pattern and note filter from a 172-byte
    // arpeggiator record.
    void configure(const int8_t* record);
    void setMode(int32_t mode) { mode_.store(mode, std::memory_order_relaxed); }
    void setOctaves(int32_t octaves) { octaves_.store(octaves, std::memory_order_relaxed); }
    void setPatternLength(int32_t steps) { patternLength_.store(steps, std::memory_order_relaxed); }
    void setLoopStart(int32_t step) { loopStart_.store(step, std::memory_order_relaxed); }
    void setNoteFilter(int32_t filter) { noteFilter_.store(filter, std::memory_order_relaxed); }
    // The steps below the pattern length from 4-byte records {gate, octave, semitone, velocity}.
    void loadPattern(const int8_t* steps);

    int32_t mode() const { return mode_.load(std::memory_order_relaxed); }
    int32_t noteFilter() const { return noteFilter_.load(std::memory_order_relaxed); }
    int32_t octaves() const;       // at least 1
    int32_t patternLength() const; // 0 (no pattern) .. 32
    int32_t loopStart() const;     // below the pattern length, 0 without a pattern
    int32_t stepGate(int step) const { return gate_[step & (kSteps - 1)].load(std::memory_order_relaxed); }
    int32_t stepVelocityAt(int step) const { return velocity_[step & (kSteps - 1)].load(std::memory_order_relaxed); }
    int32_t stepTranspose(int step) const { return transpose_[step & (kSteps - 1)].load(std::memory_order_relaxed); }

    // --- play state, audio thread ----------------------------------------------------
    void reset();   // positions and counters to the start, gate fraction 1, step velocity 127
    void restart(); // reset and an empty play list
    void rebuildPlayList();
    // The next key of the play list through the octaves, or -1 without keys.
    int32_t nextNote();
    // The next pattern step's key (-1 for a rest or without keys); advances the pattern.
    int32_t nextStep();

    int32_t playCount() const { return playCount_; }
    int32_t playListEntry(int i) const { return playList_[i & (kPlayListSize - 1)]; }
    int32_t playPosition() const { return position_; }
    int32_t octaveCounter() const { return octaveCounter_; }
    int32_t lastTranspose() const { return lastTranspose_; }
    int32_t lastOctave() const { return lastOctave_; }
    int32_t stepPosition() const { return stepPosition_; }
    int32_t lastStep() const { return lastStep_; }
    int32_t stepVelocity() const { return stepVelocity_; }
    float gateFraction() const { return gateFraction_; }

private:
    ChannelState* state_;

    std::atomic<int32_t> mode_{kArpUp};
    std::atomic<int32_t> noteFilter_{kArpAllKeys};
    std::atomic<int32_t> octaves_{1};
    std::atomic<int32_t> patternLength_{0};
    std::atomic<int32_t> loopStart_{0};
    std::atomic<int8_t> gate_[kSteps];
    std::atomic<int8_t> velocity_[kSteps];
    std::atomic<int16_t> transpose_[kSteps];

    int32_t playCount_ = 0;
    int32_t position_ = 0;
    int32_t octaveCounter_ = 0;
    int32_t lastTranspose_ = 0;
    int32_t lastOctave_ = 0;
    int32_t stepPosition_ = 0;
    int32_t lastStep_ = 0;
    int32_t stepVelocity_ = 127;
    float gateFraction_ = 1.0f;
    uint8_t playList_[kPlayListSize] = {};
};

} // namespace orvan
