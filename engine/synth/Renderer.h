#pragma once

#include "engine/filters/StateVariableFilter.h"
#include "engine/synth/EngineContext.h"

#include <cstdint>

namespace orvan {

struct Voice;

// The two audio operations of the engine: render plays the voices into the layer buses,
// runs the layer chains, mixes them into the output pair and runs the master insert slots
// and the global trance gate; postRender runs the rest of the master chain and sets the
// output gain targets.
class Renderer {
public:
    static constexpr int32_t kQualityTable[3] = {0, 3, 4};
    static constexpr float kGainCoefficient = 0.0075f; // per sample at 44.1 kHz
    static constexpr float kSnap = 6.103515625e-05f;   // 2^-14
    static constexpr float kFreeThreshold = 0.000030500823f;

    explicit Renderer(EngineContext& c) : c_(c) {}

    void render(float** pair, int32_t frames);
    void postRender(float** pair, int32_t frames);

private:
    // Voices wait in a batch of sixteen per layer: their oscillators are rendered and their filters run
    // side by side. Pieces longer than a batch buffer go one voice at a time.
    static constexpr int32_t kBatchVoices = StateVariableFilter::kGroupVoices;
    static constexpr int32_t kBatchFrames = 256;
    struct Batch {
        int32_t count = 0;
        Module* filter = nullptr; // the voice filter of every voice in it, null when off
        Voice* voices[kBatchVoices] = {};
        uint8_t deferred[kBatchVoices] = {}; // source units left to render at the flush
    };
    // The units a voice plays, one bit each (unit 1 of a slot is the octave-up double).
    static constexpr uint8_t unitBit(int32_t slot, int32_t unit) { return static_cast<uint8_t>(1u << (2 * slot + unit)); }
    struct SourceCalls {
        uint8_t units = 0;
        bool anyRandom = false; // a unit that draws random numbers, so it runs in visiting order
    };

    // What planSources reads of a layer's record and slots, read once per render call, as unit
    // bits where it is per unit: the slots it plays (source switch and render mask), their
    // start delays, their units (the octave-up double only where switched on), the oscillator
    // slots and units, and the units that draw no random numbers.
    struct LayerPlan {
        uint8_t slots = 0;
        float startDelay[EngineState::kSlots] = {};
        uint8_t units = 0;
        uint8_t oscillatorSlots = 0;
        uint8_t oscillatorUnits = 0;
        uint8_t segmentUnits = 0;
    };
    void planLayers();
    bool planSources(const Voice& v, SourceCalls& calls) const; // false: free the voice
    // Out of line: a plan of oscillators only then needs no saved registers.
    [[gnu::noinline]] bool addPlayingPlayers(const Voice& v, uint32_t players, SourceCalls& calls) const;
    void runSources(const Voice& v, uint8_t units, float** bus, int32_t frames);
    Module* voiceFilter(int32_t layer) const;
    // An entry's two channels lie side by side, each batchStride_ floats long, so that one
    // clear covers both.
    float* batchBuffer(int32_t layer, int32_t entry, int channel)
    {
        return batchBuffers_[layer] + (2 * entry + channel) * batchStride_;
    }
    void flushBatch(int32_t layer, int32_t frames);
    // The rest of a voice after the sources it ran at once: its deferred oscillators (four
    // voices at a time), the voice filter, the distortion and the mix into the layer bus.
    void renderVoices(int32_t layer, Voice* const* voices, const uint8_t* deferred,
                      const StateVariableFilter::VoiceBus* buses, int32_t count, Module* filter, int32_t frames);
    // The voices' buses into their layer's bus, in their order; the first of a block clears it.
    void mixIntoLayer(int32_t layer, Voice* const* voices, const StateVariableFilter::VoiceBus* buses, int32_t count,
                      int32_t frames);
    // fresh: the bus holds an older block, and is written as if cleared first.
    void mixVoices(int32_t layer, Voice* const* voices, const StateVariableFilter::VoiceBus* buses, int32_t count,
                   float** bus, bool fresh, int32_t frames);
    bool finished(const Voice& v) const;
    bool freeable(const Voice& v) const;
    void runLayer(int32_t layer, float** output, int32_t frames);
    void runMasterInserts(float** output, int32_t frames, bool layersActive);
    bool layerGateOn(int32_t layer) const;
    // The master chain after the inserts, in this order; the delay and the reverb return the
    // tail they need in samples.
    void runMasterFilter(float** output, int32_t frames);
    void runOutputEqualizer(float** output, int32_t frames);
    int32_t runMasterDelay(float** output, int32_t frames);
    int32_t runReverb(float** output, int32_t frames);
    void updateMasterActivity(float** output, int32_t frames, int32_t tail);

    EngineContext& c_;
    Batch batches_[EngineState::kLayers];
    LayerPlan layerPlans_[EngineState::kLayers];
    alignas(16) float batchBuffers_[EngineState::kLayers][kBatchVoices * 2 * kBatchFrames] = {};
    int32_t batchStride_ = kBatchFrames; // the piece's frames, rounded up to four
};

} // namespace orvan
