/*
 * Routes editor creation through one shared function pointer, so a call to setEditorFactory
 * affects later makeEditor calls; the default allocates with nothrow and returns null when memory
 * runs out.
 */
#include "plugin/entry/EditorFactory.h"

#include "editor/SynthEditor.h"
#include "plugin/Synth.h"

#include <new>

namespace orvan {

namespace {

SynthEditor* defaultEditor(Synth& synth)
{
    return new (std::nothrow) SynthEditor(&synth, synth.parameterNames(), synth.skinPath());
}

EditorFactory currentFactory = &defaultEditor;

} // namespace

SynthEditor* makeEditor(Synth& synth) { return currentFactory(synth); }
void setEditorFactory(EditorFactory factory) { currentFactory = factory ? factory : &defaultEditor; }

} // namespace orvan
