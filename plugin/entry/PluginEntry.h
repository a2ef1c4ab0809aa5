#pragma once

#include "platform/vst/AudioEffect.h"

namespace orvan {

// Builds one instance; null when it could not be built or has no editor object.
vst::AudioEffect* createEffectInstance(vst::HostCallback host);

} // namespace orvan

// The library's entry: null when the host does not answer the version query or no
// instance could be made.
extern "C" __attribute__((visibility("default"))) orvan::vst::AEffect* VSTPluginMain(orvan::vst::HostCallback host);
