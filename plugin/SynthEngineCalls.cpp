/*
 * Connects the plug-in's calls to the synthesis engine and takes the engine's requests back
 * through EngineHostAdapter. Notes, presets and rendering go straight to the engine, while pitch
 * bend and controllers pass through the base class first. Within a block, SynthBase::renderPiece
 * calls render for the stretches between ticks, controlTick at each tick and postRender once after
 * the last stretch.
 */
#include "plugin/Synth.h"

#include "engine/synth/ArpStepper.h"

#include <cstring>

// The engine's side of the product class: every operation is the engine's own.

namespace orvan {

void Synth::initialize() { engine_.presets().initialize(); }
void Synth::applyPreset() { engine_.presets().applyPreset(); }
void Synth::resetVoiceState() { engine_.presets().resetVoiceState(); }
void Synth::resetNotes(bool notesOnly) { engine_.presets().resetNotes(notesOnly); }

void Synth::noteOn(int32_t channel, int32_t note, int32_t velocity, int32_t detune)
{
    engine_.notes().noteOn(channel, note, velocity, detune);
}

void Synth::noteOff(int32_t channel, int32_t note, int32_t velocity) { engine_.notes().noteOff(channel, note, velocity); }
void Synth::sustain(int32_t channel, bool on) { engine_.notes().sustain(channel, on); }

void Synth::pitchBend(int32_t channel, float value)
{
    SynthBase::pitchBend(channel, value);
    engine_.notes().pitchBend(channel, value);
}

void Synth::controller(int32_t channel, int32_t number, float value)
{
    SynthBase::controller(channel, number, value);
    engine_.notes().controller(channel, number, value);
}

void Synth::render(float** pair, int32_t frames) { engine_.renderer().render(pair, frames); }
void Synth::controlTick(int32_t samplesToNextTick)
{
    engine_.controlTick().tick(samplesToNextTick);
    // Published after the tick, so the display gets the positions this tick left. Relaxed order is
    // enough for lone values that guard no other data.
    arpDisplayPosition_.store(arpDisplayPosition(engine_.state()), std::memory_order_relaxed);
    gateDisplayPosition_.store(engine_.state().master.tranceGate.position, std::memory_order_relaxed);
}
void Synth::postRender(float** buffers, int32_t frames) { engine_.renderer().postRender(buffers, frames); }

void Synth::EngineHostAdapter::setOutputGainTarget(float gain)
{
    // Outputs 0 and 1 get the same target, which keeps the stereo balance.
    synth_.setTargetGain(0, gain);
    synth_.setTargetGain(1, gain);
}

void Synth::EngineHostAdapter::setMidiInput(int32_t transpose, float velocityCurve)
{
    synth_.setTranspose(0, transpose);
    synth_.setVelocityCurve(0, velocityCurve);
}

bool Synth::EngineHostAdapter::ultraQualityExport()
{
    // Both conditions must hold: with the export option on, a host that reports any level but
    // offline still gets false.
    return synth_.exportUltraQuality() && synth_.getCurrentProcessLevel() == vst::kVstProcessLevelOffline;
}

void Synth::EngineHostAdapter::feedAnalyser(float* const* pair, int32_t frames)
{
    synth_.analyserFeed_.feed(pair, frames);
}

} // namespace orvan
