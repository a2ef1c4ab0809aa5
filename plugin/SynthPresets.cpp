#include "plugin/Synth.h"

#include "engine/synth/InitialPreset.h"
#include "plugin/ParameterTable.h"
#include "plugin/ProductEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The preset side of the product class: program name, host chunk and parameter binding.

namespace orvan {

void Synth::getProgramName(char* name)
{
    std::memset(name, 0, vst::kVstMaxProgNameLen);
    const std::string_view text = boundedText(record_.prop.name, vst::kVstMaxProgNameLen - 1);
    std::memcpy(name, text.data(), text.size());
}

void Synth::setProgramName(char* name)
{
    std::memset(record_.prop.name, 0, sizeof record_.prop.name);
    if (name)
        std::memcpy(record_.prop.name, name, strnlen(name, sizeof record_.prop.name - 1));
    if (ProductEditor* e = editor())
        e->setPresetNameText(name);
}

intptr_t Synth::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (opcode == vst::effGetErrorText)
        return ptr && getErrorText(static_cast<char*>(ptr)) ? 1 : 0;
    if (opcode == vst::effSetProgram) {
        const std::lock_guard<std::recursive_mutex> lock(chunkMutex_);
        return SynthBase::dispatcher(opcode, index, value, ptr, opt);
    }
    return SynthBase::dispatcher(opcode, index, value, ptr, opt);
}

// What the last preset load could not do that a user must know of; false when nothing.
bool Synth::getErrorText(char* text)
{
    text[0] = 0;
    if (!loadResults_.factoryLibraryUnavailable)
        return false;
    std::snprintf(text, kErrorTextCapacity, "%s",
                  "The factory sample library is unavailable (Samples/ROM/!Info.oed is missing, damaged or too "
                  "new): its sample sets are silent.");
    return true;
}

int32_t Synth::getChunk(void** data, bool isPreset)
{
    const std::lock_guard<std::recursive_mutex> lock(chunkMutex_);
    if (!data) // the size query changes nothing
        return chunk_.write(record_, chunkDirectories_, isPreset, nullptr);
    closeParameters();
    const int32_t size = chunk_.write(record_, chunkDirectories_, isPreset, data);
    reopenParameters();
    return size;
}

int32_t Synth::setChunk(void* data, int32_t size, bool isPreset)
{
    // The sample-set catalogs are shared by every instance; that lock always comes first.
    const std::lock_guard<std::recursive_mutex> shared(sharedState().mutex);
    const std::lock_guard<std::recursive_mutex> lock(chunkMutex_);
    // The buffer of the last getChunk stays until the next one: the host may hand it back
    // here, or still be copying it on another thread (an autosave beside a preset load).
    return chunkReader_.read(data, size, isPreset);
}

void Synth::buildChunkDirectories()
{
    chunkDirectories_.build(record_);
    chunk_.release();
}

// The built-in initial preset, as a preset chunk of a record of its own.
void Synth::loadInitialPreset()
{
    auto initial = std::make_unique<PresetRecord>(record_);
    fillInitialPreset(*initial);
    ChunkDirectories directories;
    directories.build(*initial);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*initial, directories, true, &data);
    setChunk(data, size, true);
}

void Synth::bindParameters()
{
    for (int32_t i = 0; i < kBoundParameterCount && i < parameterCount(); ++i)
        bindParameter("%s", record_.bytes() + boundParameterOffset(i), ParameterStorage::Int8, parameterTable[i].name);
    if (ProductEditor* e = editor())
        e->updateControls(false);
}

void Synth::ChunkHooks::lockAudio()
{
    synth_.lockAudio();
    synth_.closeParameters();
}
void Synth::ChunkHooks::unlockAudio()
{
    synth_.unlockAudio();
    synth_.reopenParameters();
}
void Synth::ChunkHooks::resetVoiceState() { synth_.resetVoiceState(); }
void Synth::ChunkHooks::importLegacyPreset(const uint8_t* data, int32_t size, bool isPreset)
{
    synth_.importLegacyPreset(data, size, isPreset);
}
void Synth::ChunkHooks::unloadSampleSet(int slot) { synth_.unloadSampleSet(slot); }
bool Synth::ChunkHooks::loadSampleSet(int slot, const char* name) { return synth_.loadSampleSet(slot, name); }
bool Synth::ChunkHooks::slotHasSource(int slot) { return synth_.slotHasSource(slot); }
void Synth::ChunkHooks::setSlotPlayerMode(int slot, int8_t value) { synth_.setSlotPlayerMode(slot, value); }
bool Synth::ChunkHooks::skinInstalled(std::string_view base)
{
    char text[sizeof(BankPropSection::skinName)] = {};
    std::memcpy(text, base.data(), std::min(base.size(), sizeof(text) - 1));
    return synth_.findSkin(text);
}
void Synth::ChunkHooks::applyPreset() { synth_.applyPreset(); }
void Synth::ChunkHooks::resetNotes(bool hard) { synth_.resetNotes(hard); }
void Synth::ChunkHooks::bindParameters() { synth_.bindParameters(); }

} // namespace orvan
