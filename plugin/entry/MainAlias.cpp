#include "plugin/entry/PluginEntry.h"

// Older hosts look the entry up as "main". The label gives the symbol that name without
// declaring a C++ main; this file goes only into the plug-in library.
extern "C" __attribute__((visibility("default"))) orvan::vst::AEffect* orvanMainEntry(orvan::vst::HostCallback host)
    __asm__("main");

extern "C" orvan::vst::AEffect* orvanMainEntry(orvan::vst::HostCallback host) { return VSTPluginMain(host); }
