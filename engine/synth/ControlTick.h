#pragma once

#include "engine/core/VoiceCapacity.h"
#include "engine/synth/EngineContext.h"
#include "engine/synth/ModulationMatrix.h"
#include "engine/synth/Modifier.h"

#include <cstdint>
#include <cstring>

namespace orvan {

class NoteEngine;
struct Voice;

// Everything that changes at control rate: the matrix, the filter and amp modifiers, the
// arpeggiators, bend and vibrato, the global LFOs, and for every voice its glide, LFOs,
// source pitches, level, pan, filter values and gain targets; last the trance gates.
class ControlTick {
public:
    // resetNotes is called when an arpeggiator starts or stops.
    using ResetNotes = void (*)(void* owner, bool notesOnly);

    ControlTick(EngineContext& c, NoteEngine& notes, ResetNotes resetNotes, void* owner)
        : c_(c), notes_(notes), matrix_(c), resetNotes_(resetNotes), owner_(owner)
    {
        for (VoicePan& cache : voicePan_)
            cache.take({}); // every entry holds the values for inputs of 0

    }

    void tick(int32_t samplesToNextTick);
    ModulationMatrix& matrix() { return matrix_; }

private:
    struct LfoOutput {
        float bipolar;
        float unipolar;
    };
    // An LFO record's routing amounts, as the voice step reads them.
    struct LfoRouting {
        float toPitch, toShape, toFx0, toFx1;
        float toVolume, toPanSquared;
        float toCutoff, toResonance;
    };
    // What every voice of a layer shares in one tick, computed before the voice step.
    struct LayerValues {
        bool prepared;   // in this tick
        bool gliding;    // a portamento record
        bool filterOn;
        bool lfoUsed[2]; // LFO records with a routing
        bool anyLfo;
        bool arpLfo[2];  // the record follows the layer's arpeggiator instance
        int32_t slotCount;
        int32_t slots[EngineState::kSlots]; // the slots the layer plays, in order
        LfoRouting lfo[2];
        float level;     // before spike, velocity, envelope and LFOs
        float pan;       // before the voice's own offsets
        // What a voice's velocity and key are weighed by; a new generation whenever it changes.
        struct Weights {
            VelocitySensitivity amp, preset;
            VelocitySensitivity cutoff, resonance, amount;
            float keyTracking;
        } weights;
        uint64_t generation; // 0 before the first preparation
        float drive;
        Module* filter;  // the voice filter taking the values, null when it cannot
    };
    // What every voice playing a source slot shares in one tick; the slot's units take their
    // parameters when its first voice prepares it.
    struct SlotValues {
        float tracking;
        float offset; // transpose and detune, before the voice's LFO pitch
        float volume[2];
        float pan;
        float value60;
        int32_t units;
        bool oscillator;
        bool prepared; // in this tick, at its first voice
    };

    // A voice's pan before its LFOs and the pan law's gains there. They are functions of the
    // layer's pan and the voice's own three offsets only, which rarely change while a voice
    // plays: kept with those inputs, to the bit, and computed again when one differs.
    struct VoicePan {
        struct Inputs {
            float layerPan, randomPan, alternatingPan, keyPan;
        };
        uint64_t inputs[2]; // their bits
        static_assert(sizeof(Inputs) == sizeof inputs);
        float pan;
        float left, right;

        bool holds(const Inputs& x) const
        {
            uint64_t bits[2];
            std::memcpy(bits, &x, sizeof bits);
            return bits[0] == inputs[0] && bits[1] == inputs[1];
        }
        [[gnu::noinline]] void take(const Inputs& x);
    };

    // A voice's factors of velocity and key under its layer's weights: they change only with
    // the voice's note and velocity or with the layer's weights, so they are kept with the
    // generation of those weights.
    struct VoiceWeights {
        uint64_t generation; // of the layer's weights; 0 for none
        float velocity;
        int32_t note;
        float level;     // amp velocity times preset velocity
        float cutoff, resonance, amount;
        float keyTerm;   // the key's cutoff offset
    };

    void updateModifiers();
    void runArpeggiators();
    void updateBendAndVibrato();
    void runGlobalLfos();
    void prepareVoiceValues();
    void prepareLayer(int32_t layer);
    void prepareSlot(int32_t slot);
    void tickVoice(Voice& v, int32_t samples);
    LfoOutput layerLfo(Layer& layer, const int8_t* lfo, int32_t index, int32_t voice);
    void setSlotValues(Voice& v, const LayerValues& lv, float lfoPitch, float shape);
    [[gnu::noinline]] static void weigh(VoiceWeights& w, const LayerValues& lv, float velocity, int32_t note);

    EngineContext& c_;
    NoteEngine& notes_; // the arpeggiators start and release voices
    ModulationMatrix matrix_;
    ResetNotes resetNotes_;
    void* owner_;
    LfoOutput arpLfo_[EngineState::kLayers][2] = {};
    LayerValues layerValues_[EngineState::kLayers] = {};
    SlotValues slotValues_[EngineState::kSlots] = {};
    VoicePan voicePan_[kVoiceCapacity];
    VoiceWeights voiceWeights_[kVoiceCapacity] = {};
    uint64_t generations_ = 0; // of layer weights handed out
    float bend_ = 0.0f;           // bend follower plus vibrato
    float spikeStep_ = 0.0f;      // spike time taken off per tick
    // The amp modifier's pan amount and the preset's volume and velocity, for the layers.
    int32_t panAmount_ = 0;
    bool ampActive_ = false;
    float presetVolume_ = 0.0f;
    VelocitySensitivity presetVelocity_;
};

} // namespace orvan
