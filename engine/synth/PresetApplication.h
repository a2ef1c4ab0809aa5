#pragma once

#include "engine/synth/EngineContext.h"

#include <cstdint>

namespace orvan {

class Module;

// Pushes the whole preset record into the engine's units, and the engine's reset
// operations. Runs on the host's or the editor's thread while the audio thread may render:
// it takes the fade-and-wait lock at most once, and only to activate or deactivate a unit
// or to move voice memory to another voice filter.
class PresetApplication {
public:
    explicit PresetApplication(EngineContext& c) : c_(c) {}

    void applyPreset();
    // Seeds the shared generator, clears the gates' state and the notes, applies the record.
    void initialize();
    void resetVoiceState();
    void resetNotes(bool notesOnly);

    void setModuleEnabled(Module* module, bool on);
    void switchFilterModule(Module* from, Module* to);

private:
    void takeLock();
    void setTuningIfChanged(Module& module, float a4);
    void applySlots();
    void applyLayer(int32_t layer);
    void applyInsertSlot(EffectSlot& slot, const InsertSlotSection& section, bool master, bool enabled);

    EngineContext& c_;
};

} // namespace orvan
