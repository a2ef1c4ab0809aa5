#include "plugin/Synth.h"

#include "editor/SynthEditor.h"

#include <cstdio>
#include <cstring>

// The preset side of the product class: program name, host chunk and parameter binding.
// Until the preset record and chunk format are linked in, the instance keeps only its
// preset name and hands the host no chunk.

namespace orvan {

void Synth::getProgramName(char* name)
{
    std::memset(name, 0, vst::kVstMaxProgNameLen);
    std::snprintf(name, vst::kVstMaxProgNameLen, "%s", presetName_);
}

void Synth::setProgramName(char* name)
{
    std::memset(presetName_, 0, sizeof presetName_);
    std::snprintf(presetName_, sizeof presetName_, "%.*s", static_cast<int>(sizeof presetName_ - 1), name);
    if (SynthEditor* e = editor())
        e->setPresetNameText(name);
}

int32_t Synth::getChunk(void** data, bool)
{
    *data = nullptr;
    return 0;
}

int32_t Synth::setChunk(void*, int32_t, bool) { return 0; }

void Synth::buildChunkDirectories() {}

void Synth::bindParameters()
{
    if (SynthEditor* e = editor())
        e->updateControls(false);
}

} // namespace orvan
