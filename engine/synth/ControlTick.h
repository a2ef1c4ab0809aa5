#pragma once

#include "engine/synth/EngineContext.h"
#include "engine/synth/ModulationMatrix.h"

#include <cstdint>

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
    }

    void tick(int32_t samplesToNextTick);
    ModulationMatrix& matrix() { return matrix_; }

private:
    struct LfoOutput {
        float bipolar;
        float unipolar;
    };

    void updateModifiers();
    void runArpeggiators();
    void updateBendAndVibrato();
    void runGlobalLfos();
    void tickVoice(Voice& v, int32_t samples);
    LfoOutput layerLfo(Layer& layer, const int8_t* lfo, int32_t index, int32_t voice);

    EngineContext& c_;
    NoteEngine& notes_; // the arpeggiators start and release voices
    ModulationMatrix matrix_;
    ResetNotes resetNotes_;
    void* owner_;
    LfoOutput arpLfo_[EngineState::kLayers][2] = {};
};

} // namespace orvan
