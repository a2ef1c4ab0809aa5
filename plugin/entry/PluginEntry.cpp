#include "plugin/entry/PluginEntry.h"

#include "editor/SynthEditor.h"
#include "plugin/Synth.h"
#include "plugin/entry/EditorFactory.h"

#include <new>

namespace orvan {

vst::AudioEffect* createEffectInstance(vst::HostCallback host)
{
    Synth* synth = new (std::nothrow) Synth(host);
    if (!synth)
        return nullptr;
    // An instance exists only together with its editor object.
    synth->attachEditor(makeEditor(*synth));
    if (!synth->getEditor()) {
        delete synth;
        return nullptr;
    }
    return synth;
}

} // namespace orvan

extern "C" orvan::vst::AEffect* VSTPluginMain(orvan::vst::HostCallback host)
{
    if (!host || host(nullptr, orvan::vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try {
        orvan::vst::AudioEffect* effect = orvan::createEffectInstance(host);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr; // nothing may cross the plug-in boundary as an exception
    }
}
