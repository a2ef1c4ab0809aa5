#pragma once

#include "engine/synth/ControlTick.h"
#include "engine/synth/EngineContext.h"
#include "engine/synth/NoteEngine.h"
#include "engine/synth/PresetApplication.h"
#include "engine/synth/Renderer.h"

#include <memory>

namespace orvan {

class Module;

// The sound engine of one instance: its members and the parts that work on them. The
// instance forwards its note, render, tick and preset operations here.
class SynthEngine {
public:
    SynthEngine(EngineHost& host, PresetRecord& record);
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Hangs the units into the module tree under the "voice" and "global" nodes.
    void placeModules(Module& voice, Module& global);

    EngineState& state() { return *state_; }
    const EngineState& state() const { return *state_; }
    EngineContext& context() { return context_; }

    NoteEngine& notes() { return notes_; }
    ControlTick& controlTick() { return tick_; }
    Renderer& renderer() { return renderer_; }
    PresetApplication& presets() { return presets_; }

private:
    static void resetNotesFromTick(void* self, bool notesOnly);

    std::unique_ptr<EngineState> state_;
    EngineContext context_;
    NoteEngine notes_;
    ControlTick tick_;
    Renderer renderer_;
    PresetApplication presets_;
};

} // namespace orvan
