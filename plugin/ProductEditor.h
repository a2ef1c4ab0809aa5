#pragma once

#include "platform/vst/AEffEditor.h"

#include <cstdint>

namespace orvan {

// What the product tells its editor. The editor implements it; the product knows no more of
// the editor than this, so the host boundary does not stand on the editor.
class ProductEditor {
public:
    virtual ~ProductEditor() = default;

    // The editor as the host's dispatcher drives it (open, close, idle, rectangle).
    virtual vst::AEffEditor* hostEditor() = 0;

    // A host parameter changed: the bound control re-reads its value.
    virtual void setParameter(int32_t index, float value) = 0;
    // Re-reads every control, all of them when forced.
    virtual void updateControls(bool force) = 0;
    virtual void setPresetNameText(const char* text) = 0;
    // From the audio thread: the MIDI activity lamp of a channel, 1 lit or 0 dark.
    virtual void setMidiActivity(int32_t channel, float level) = 0;
    virtual void bindSkinElements(bool force) = 0;
    // Progress of the sample-set loader: slot 0-3 and the fraction of its set read so far.
    virtual void setLoadProgress(int32_t slot, float fraction) = 0;
};

} // namespace orvan
