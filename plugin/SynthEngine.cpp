#include "plugin/Synth.h"

// The engine's side of the product class. Until the engine's members are built the
// instance plays silence: notes go to the base's channel bookkeeping and the renderer
// leaves the cleared buffers as they are.

namespace orvan {

void Synth::initialize() {}
void Synth::resetNotes(bool notesOnly) { resetEngine(notesOnly); }
void Synth::unloadSampleSet(int32_t) {}

void Synth::noteOn(int32_t channel, int32_t note, int32_t velocity, int32_t detune)
{
    SynthBase::noteOn(channel, note, velocity, detune);
}

void Synth::noteOff(int32_t channel, int32_t note, int32_t velocity) { SynthBase::noteOff(channel, note, velocity); }
void Synth::sustain(int32_t channel, bool on) { SynthBase::sustain(channel, on); }
void Synth::pitchBend(int32_t channel, float value) { SynthBase::pitchBend(channel, value); }
void Synth::controller(int32_t channel, int32_t number, float value) { SynthBase::controller(channel, number, value); }
void Synth::render(float** pair, int32_t frames) { SynthBase::render(pair, frames); }
void Synth::controlTick(int32_t samplesToNextTick) { SynthBase::controlTick(samplesToNextTick); }
void Synth::postRender(float** buffers, int32_t frames) { SynthBase::postRender(buffers, frames); }

} // namespace orvan
