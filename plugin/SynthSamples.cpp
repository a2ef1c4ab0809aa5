#include "plugin/Synth.h"

#include "content/Catalog.h"
#include "engine/samples/SampleSlots.h"
#include "plugin/ProductEditor.h"

#include <cstring>
#include <strings.h>

// The sample library's side of the product class: the oscillator slots' sample sets, loaded
// by the preset's references while a chunk is read.

namespace orvan {

namespace {

constexpr const char* kFactoryFolder = "ROM";

void reportProgress(void* context, int32_t slot, float fraction)
{
    if (ProductEditor* e = static_cast<Synth*>(context)->editor())
        e->setLoadProgress(slot, fraction);
}

} // namespace

bool Synth::loadSampleSet(int32_t slot, const char* name)
{
    if (slot < 0 || slot >= kOscillatorSlots || !name)
        return true;
    SampleLoadErrors errors;
    errors.sampleLoadError = loadResults_.loaderError;
    errors.missingExpansionCount = loadResults_.missingExpansionCount;
    std::memcpy(errors.missingExpansionName, loadResults_.missingExpansionName, sizeof errors.missingExpansionName);

    char text[PresetRecord::kOscNameSize + 1] = {};
    std::memcpy(text, name, strnlen(name, PresetRecord::kOscNameSize));
    SampleSetSource source;
    source.samplesFolder = samplesFolder_;
    source.catalog = &sampleCatalog();
    source.programVersion = getVendorVersion();
    source.progress = &reportProgress;
    source.progressContext = this;
    OscillatorSlot (&slots)[kSampleSlots] = engine_.state().slots;
    const int32_t missingBefore = errors.missingExpansionCount;
    const bool ok = loadSlotSampleSet(slots, slot, text, source, errors);
    // Without the factory library's own info every factory set is silent: said apart from
    // the expansions, which a user installs.
    if (errors.missingExpansionCount > missingBefore && strcasecmp(errors.missingExpansionName, kFactoryFolder) == 0)
        loadResults_.factoryLibraryUnavailable = true;

    loadResults_.loaderError = errors.sampleLoadError;
    loadResults_.missingExpansionCount = errors.missingExpansionCount;
    std::memcpy(loadResults_.missingExpansionName, errors.missingExpansionName, sizeof errors.missingExpansionName);
    if (ok && slots[slot].sampleSetName[0] && !slots[slot].oscillatorFlag)
        ++loadResults_.loadedSampleSets;
    // Legacy names are rewritten in the record, where the preset keeps them.
    if (std::strncmp(text, name, PresetRecord::kOscNameSize) != 0) {
        char* stored = record_.oscName(slot);
        std::memset(stored, 0, PresetRecord::kOscNameSize);
        std::memcpy(stored, text, std::strlen(text));
    }
    return ok;
}

void Synth::unloadSampleSet(int32_t slot) { unloadSlotSampleSet(engine_.state().slots, slot); }

bool Synth::slotHasSource(int32_t slot)
{
    return slot >= 0 && slot < kOscillatorSlots && orvan::slotHasSource(engine_.state().slots[slot]);
}

void Synth::setSlotPlayerMode(int32_t slot, int8_t mode)
{
    if (slot < 0 || slot >= kOscillatorSlots)
        return;
    for (SamplePlayer& player : engine_.state().slots[slot].player)
        player.setPlayMode(mode);
}

int32_t Synth::countSampleSetUsers(const char* name) { return orvan::countSampleSetUsers(engine_.state().slots, name); }

} // namespace orvan
