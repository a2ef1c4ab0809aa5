#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"
#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/GatePatternView.h"
#include "gui/BitmapLayer.h"

namespace orvan {

using namespace editor_names;

// The editor finds its own elements again after every skin load.
void SynthEditor::bindSkinElements(bool force)
{
    if (!force && !open_)
        return;
    const bool loaded = frame() != nullptr;
    auto find = [&](const char* name) { return loaded ? findControl(name) : nullptr; };
    midiLamp_ = find("MIDI.receiveLED");
    arpPattern_ = dynamic_cast<ArpPatternView*>(find("Arpeggiator.pattern"));
    gatePattern_ = dynamic_cast<GatePatternView*>(find("Trancegate.pattern"));
    oscilloscope_ = dynamic_cast<Oscilloscope*>(find("Freq_Oscilloscope.oscilloscope"));
    spectrum_ = dynamic_cast<SpectrumView*>(find("Freq_FFT.fft"));
    readout_ = find("Readout.readout");
    presetName_ = find("Preset.Name");
    for (size_t i = 0; i < std::size(kOverlays); ++i)
        overlays_[i] = find(kOverlays[i].control);
    LayerEntry* layer = loaded ? layouts().findLayer("Screen") : nullptr;
    screenLayer_ = layer ? layer->layer.get() : nullptr;
    bindLibraryLists();
    bindNewsElements();
    bindAnalyserElements();
    bindContentElements();
}

} // namespace orvan
