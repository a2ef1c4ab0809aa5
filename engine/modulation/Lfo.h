#pragma once

#include "engine/core/VoiceCapacity.h"
#include "plugin/model/Module.h"

#include <atomic>
#include <cstdint>

namespace orvan {

// Low-frequency control source "lfo": one value per voice and per control tick from a
// 16-entry wave table, a random target or a song-position sample and hold. It processes no
// audio; the control tick calls noteOn, tick and value.
//
// Module-wide settings are written by whichever thread applies a preset and read by the
// audio thread, so they live in the Module's atomic parameters and in atomic tables.
class Lfo : public Module {
public:
    enum Parameter : int32_t {
        kRate,       // 0..1
        kSync,       // on at >= 0.5: rate picks a period from lfoSyncBars
        kTrigger,    // on at >= 0.5: a voice starts at the start phase
        kStartPhase, // 0..1; also the period of the sample-and-hold positions
        kBipolar,    // on at >= 0.5: -1..1, else 0..1
        kQuantise,   // 0: off, 1: six levels per cycle
        kSmoothing,  // 0: stepped table, 1: interpolated; random types: 1 is slowest
        kParameterCount
    };

    enum Waveform : int32_t {
        kSine, kTriangle, kSawDown, kSawUp, kSquare, kConstant, kRandom, kSampleAndHold, kCustom,
    };

    static constexpr int32_t kVoices = kVoiceCapacity;
    static constexpr int32_t kTableSize = 16;
    static constexpr int32_t kSyncPeriods = 24;
    static constexpr float kQuantiseOff = 256.0f;

    // Periods of the synced rates in 4-beat bars: straight, triplet and dotted groups.
    static constexpr float lfoSyncBars[kSyncPeriods] = {
        4.0f, 3.0f, 2.0f, 1.0f, 1.0f / 2, 1.0f / 4, 1.0f / 8, 1.0f / 16,
        8.0f / 3, 2.0f, 4.0f / 3, 2.0f / 3, 1.0f / 3, 1.0f / 6, 1.0f / 12, 1.0f / 24,
        6.0f, 4.5f, 3.0f, 1.5f, 3.0f / 4, 3.0f / 8, 3.0f / 16, 3.0f / 32,
    };

    Lfo();

    void reset() override;
    void noteOn(int32_t voice) override;

    // Stores the type; types 0..5 build their table, 8 copies custom (null keeps the table),
    // the random types keep it. An unknown type keeps the table too.
    void setWaveform(int32_t type, const int8_t* custom = nullptr);
    void tick(int32_t voice);
    float value(int32_t voice) const { return valid(voice) ? voices_[voice].output : 0.0f; }

    // The sample counter of the synth base, set by the engine at every tick.
    void setElapsedSamples(double samples) { elapsedSamples_ = samples; }

    int32_t waveform() const { return type_.load(std::memory_order_relaxed); }
    int8_t tableEntry(int32_t i) const { return bytes_[i & (kTableSize - 1)].load(std::memory_order_relaxed); }
    double phase(int32_t voice) const { return valid(voice) ? voices_[voice].phase : 0.0; }
    uint32_t generatorState(int32_t voice) const { return valid(voice) ? voices_[voice].generator : 0u; }

    // Derived settings, as the tick reads them.
    float quantiseLevels() const;
    // Cycles per second of the free rate, 0.025 .. 100.
    static float freeFrequency(float rate);
    // Period in bars of a synced rate.
    static float syncPeriodBars(float rate);

private:
    struct VoiceState {
        float output;
        float smoothed;
        float target;
        double phase;
        double previousPhase;
        uint32_t generator;
    };

    static bool valid(int32_t voice) { return voice >= 0 && voice < kVoices; }
    bool on(Parameter p) const { return Module::value(p) >= 0.5f; }
    double tempo() const;
    double barPosition() const;
    float tableValue(double phase) const;
    float randomTarget(VoiceState& v) const;
    void storeTable(const int8_t* bytes);

    std::atomic<int32_t> type_{kSine};
    std::atomic<int8_t> bytes_[kTableSize] = {};
    std::atomic<float> table_[kTableSize] = {};
    double elapsedSamples_ = 0.0;
    VoiceState voices_[kVoices] = {};
};

} // namespace orvan
