/*
 * Builds the engine's state and the parts that work on it, which share it through one context,
 * then connects them to the host's channels.
 */
#include "engine/synth/SynthEngine.h"

#include "engine/aggregates/EnginePlacement.h"

namespace orvan {

// state_ must come first, since context_ binds a reference to it. presets_ is built after tick_,
// so the reset callback must not run during construction.
SynthEngine::SynthEngine(EngineHost& host, PresetRecord& record)
    : state_(std::make_unique<EngineState>()),
      context_{host, record, *state_},
      notes_(context_),
      tick_(context_, notes_, &SynthEngine::resetNotesFromTick, this),
      renderer_(context_),
      presets_(context_)
{
    state_->modChannel = &host.channel(0);
    // Layer i arpeggiates the held keys of channel state i.
    for (int32_t l = 0; l < EngineState::kLayers; ++l) {
        state_->layers[l].arpeggiator.setChannelState(&host.channel(l));
        state_->layers[l].arpClock.setChannelState(&host.channel(l));
    }
}

void SynthEngine::resetNotesFromTick(void* self, bool notesOnly)
{
    static_cast<SynthEngine*>(self)->presets_.resetNotes(notesOnly);
}

void SynthEngine::placeModules(Module& voice, Module& global)
{
    EngineState& s = *state_;
    placeEngineModules(voice, global, s.slots, s.layers, s.master);
}

} // namespace orvan
