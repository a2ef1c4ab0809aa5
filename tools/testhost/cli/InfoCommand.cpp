/*
 * Loads a plug-in and prints what it says about itself: identity, flags, programs, capabilities,
 * output pins and the parameter list. No audio is processed and the plug-in is not resumed. The
 * queries themselves can break host rules, so the checks are reported last and decide the exit
 * status.
 */
#include "tools/testhost/Describe.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/cli/Commands.h"

#include <cstdio>
#include <stdexcept>

namespace orvan::testhost::cli {

int runInfo(const Options& options)
{
    HostConfig config;
    // Without the option, the product name that HostConfig starts with stays in use.
    if (!options.hostProduct.empty())
        config.product = options.hostProduct;
    std::string error;
    auto plugin = Plugin::load(options.plugin, config, &error);
    // A failed load gives a null pointer and fills in the error text, which main prints before it
    // exits with 2.
    if (!plugin)
        throw std::runtime_error(error);
    // Set before the queries, since latency, tail and parameter texts may depend on the rate or
    // block size.
    plugin->setSampleRate(static_cast<float>(options.rate));
    plugin->setBlockSize(options.block);
    // A reference, so each field is read at the moment it is printed and shows changes made by the
    // plug-in meanwhile. It is valid only while the plug-in is loaded.
    const vst::AEffect& e = *plugin->effect();

    std::printf("plugin:         %s (entry %s)\n", plugin->path().c_str(), plugin->entryName().c_str());
    std::printf("effect name:    %s\n", plugin->effectName().c_str());
    std::printf("vendor:         %s\n", plugin->vendorString().c_str());
    std::printf("product:        %s\n", plugin->productString().c_str());
    std::printf("vendor version: %d\n", plugin->vendorVersion());
    std::printf("VST version:    %d\n", plugin->vstVersion());
    std::printf("unique id:      %s\n", fourCharText(e.uniqueID).c_str());
    std::printf("record version: %d\n", e.version);
    std::printf("category:       %s (%d)\n", plugCategoryName(plugin->plugCategory()), plugin->plugCategory());
    std::printf("inputs:         %d\n", e.numInputs);
    std::printf("outputs:        %d\n", e.numOutputs);
    std::printf("flags:          %s\n", effectFlagsText(e.flags).c_str());
    std::printf("programs:       %d (current: \"%s\")\n", e.numPrograms, plugin->programName().c_str());
    std::printf("latency:        %d\n", e.initialDelay);
    std::printf("tail:           %d\n", plugin->tailSize());
    // The answers are printed as raw numbers. By VST 2 convention 1 means yes, -1 no and 0 don't
    // know.
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",
                             "sendVstMidiEvent", "midiProgramNames"})
        std::printf("canDo %-20s %ld\n", what, static_cast<long>(plugin->canDo(what)));
    for (int32_t i = 0; i < e.numOutputs; ++i) {
        vst::VstPinProperties pin;
        // The precisions stop printf after 63 and 7 characters, even when the plug-in filled a
        // label without a terminator.
        if (plugin->outputProperties(i, pin))
            std::printf("output %d:       \"%.63s\" \"%.7s\" flags %d arrangement %d\n", i, pin.label, pin.shortLabel,
                        pin.flags, pin.arrangementType);
    }
    std::printf("parameters:     %d\n", e.numParams);
    for (int32_t i = 0; i < e.numParams; ++i) {
        // Fetched in separate statements because the order in which function arguments are
        // evaluated is not fixed; this way the plug-in is asked for name, display and label in
        // that order.
        const std::string name = plugin->parameterName(i);
        const std::string display = plugin->parameterDisplay(i);
        const std::string label = plugin->parameterLabel(i);
        std::printf("  %3d  %-24s %-16s %s\n", i, name.c_str(), display.c_str(), label.c_str());
    }
    return reportChecks(*plugin) ? 1 : 0;
}

} // namespace orvan::testhost::cli
