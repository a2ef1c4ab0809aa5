#pragma once

namespace orvan {

class Synth;
class SynthEditor;

// Makes the editor object of an instance; null when it cannot be made. Tests replace the
// factory to see what the host gets then; null restores the default.
using EditorFactory = SynthEditor* (*)(Synth& synth);
SynthEditor* makeEditor(Synth& synth);
void setEditorFactory(EditorFactory factory);

} // namespace orvan
