/*
 * Replaces the live record with the contents of a host chunk and brings the engine in line with
 * it. read() settles which kind of chunk it has, and readEntries() fills a cleared record from the
 * entries or hands the bytes to the legacy import. The remaining steps rework that one record in
 * place, so their order matters: byte order before the version is compared, sample sets before
 * layers are counted, upgrade and merge before locked sections return. Apart from the early exits
 * at the start and the final parameter binding, the work runs inside the audio lock.
 */
#include "plugin/model/PresetChunkReader.h"

#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/ChunkEntry.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/SkinName.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orvan {

namespace {

constexpr int kSwitchByte = 32; // arpeggiator and trance gate "on"
constexpr int kGateLengthByte = 37;
constexpr int kVelocityCurveLimit = 10; // tenths; beyond +-1.02 the curve's denominator crosses 0

template <typename T>
T byteSwapped(T v)
{
    if constexpr (sizeof(T) == 2)
        return T(__builtin_bswap16(uint16_t(v)));
    else
        return T(__builtin_bswap32(uint32_t(v)));
}

void swapBand(EqBandSection& band)
{
    for (int16_t& v : band.values)
        v = byteSwapped(v);
}

bool hasMagic(const uint8_t* data, int32_t size, const char (&magic)[kChunkMagicSize])
{
    return size >= kChunkMagicSize && std::memcmp(data, magic, kChunkMagicSize) == 0;
}

template <size_t N>
void copyWhen(int8_t (&to)[N], const int8_t (&from)[N], bool restore)
{
    if (restore)
        std::memcpy(to, from, N);
}

} // namespace

bool isSafeSkinName(std::string_view name)
{
    return name.find("..") == std::string_view::npos && !name.starts_with('/') &&
           name.find('\\') == std::string_view::npos;
}

int32_t PresetChunkReader::read(const void* data, int32_t byteSize, bool isPreset)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int32_t size = bytes == nullptr ? 0 : std::max(byteSize, 0);
    // Nothing a host can mean as a sound: the instance stays as it is.
    if (size == 0)
        return 0;
    // Our own chunk of the other kind is read as what it is, not as an old record.
    if (hasMagic(bytes, size, kPresetChunkMagic))
        isPreset = true;
    else if (hasMagic(bytes, size, kBankChunkMagic))
        isPreset = false;
    else if (!hooks_.acceptsLegacyRecord(bytes, size, isPreset))
        return byteSize;

    // No step between here and unlockAudio() may return early, or the audio lock would stay held.
    hooks_.lockAudio(); // the audio thread reads the load error count
    results_.clear();
    hooks_.resetVoiceState();
    record_.version = 0;
    const bool fromEntries = readEntries(bytes, size, isPreset);
    // Without the swap a stored 2000 (0x000007D0) would read as 0xD0070000, and upgradeVersion()
    // would pass it by.
    if (fromEntries && record_.endian != 0)
        repairByteOrder(isPreset);
    record_.terminateTexts();
    record_.bank.velocityCurve = int8_t(
        std::clamp<int>(record_.bank.velocityCurve, -kVelocityCurveLimit, kVelocityCurveLimit));

    // Must precede the count: a slot left without a source loses its byte in every layer here,
    // which can leave a layer unused.
    reloadSampleSets();
    const int used = countUsedLayers();
    for (int i = 0; i < PresetRecord::kOscillatorSlots; ++i)
        hooks_.setSlotPlayerMode(i, record_.osc[i][2]);
    upgradeVersion();
    if (used >= 0)
        mergeSingleLayer(used);
    // Locked sections return last, so the merge cannot move a layer's settings into them and the
    // upgrade cannot widen the saved trance gate length again.
    if (isPreset)
        restoreLockedSections();
    else
        checkSkin();

    hooks_.applyPreset();
    hooks_.resetNotes(false);
    hooks_.unlockAudio();
    hooks_.bindParameters();
    return size;
}

// Clears what the chunk replaces and reads its entries; false when the chunk went to the legacy
// import instead.
bool PresetChunkReader::readEntries(const uint8_t* data, int32_t size, bool isPreset)
{
    if (isPreset) {
        // Offsets within the bank section: 64 + 64 + 1 + 63 bytes from 14 up to skinName at 206,
        // the row type byte among them.
        constexpr int kBrowserTexts = 14, kBrowserTextsEnd = 206; // the browser's three texts
        std::memset(record_.bytes() + PresetRecord::kPresetBytes + kBrowserTexts, 0, kBrowserTextsEnd - kBrowserTexts);
        // Saved before the clear, because restoreLockedSections() takes the old sections from this
        // copy. It stops at the bank section, where the clear below stops too.
        std::memcpy(static_cast<void*>(&saved_), &record_, PresetRecord::kPresetBytes);
        std::memset(static_cast<void*>(&record_), 0, PresetRecord::kPresetBytes);
    } else {
        record_.clear();
    }
    // After the clear, so effect parameters that the chunk does not set hold defaults rather than
    // zeros.
    record_.resetFxSlots();
    if (!hasMagic(data, size, isPreset ? kPresetChunkMagic : kBankChunkMagic)) {
        hooks_.importLegacyPreset(data, size, isPreset);
        return false;
    }
    const uint8_t* end = data + size;
    // A chunk shorter than 272 bytes gets an empty entry range: at 100 bytes both pointers sit at
    // its end.
    const uint8_t* entries = data + std::min(size, kChunkEntriesOffset);
    readChunkEntries(directories_.preset, entries, end);
    if (!isPreset)
        readChunkEntries(directories_.bank, entries, end);
    return true;
}

// Covers the record's 16- and 32-bit fields; a new one has to be added here. A preset load leaves
// the bank's two alone: they belong to the running instance, already in native order, and swapping
// would turn a tuning of 440 into -18431.
void PresetChunkReader::repairByteOrder(bool isPreset)
{
    record_.version = byteSwapped(record_.version);
    record_.prop.value28 = byteSwapped(record_.prop.value28);
    for (EqBandSection& band : record_.outputEq)
        swapBand(band);
    for (LayerSection& l : record_.layer)
        for (EqBandSection& band : l.eq)
            swapBand(band);
    if (!isPreset) {
        record_.bank.tuning = byteSwapped(record_.bank.tuning);
        record_.bank.polyphony = byteSwapped(record_.bank.polyphony);
    }
}

void PresetChunkReader::reloadSampleSets()
{
    results_.sampleSetReferences = 0;
    for (int i = 0; i < PresetRecord::kOscillatorSlots; ++i) {
        char* name = record_.oscName(i);
        const std::string_view text = record_.oscNameView(i);
        const size_t slash = text.find('/');
        // An empty set name, or one starting with "-", means no set: "Piano/" and "Piano/-x" both
        // become "ROM/".
        if (slash != std::string_view::npos && (slash + 1 == text.size() || text[slash + 1] == '-')) {
            std::memset(name, 0, PresetRecord::kOscNameSize);
            std::memcpy(name, "ROM/", 4); // no set
        }
        // Read again because the name may just have changed; "ROM/" has nothing after the slash
        // and is not counted, "ROM/Strings" is.
        const std::string_view now = record_.oscNameView(i);
        const size_t at = now.find('/');
        const bool waveform = now.size() >= 3 && strncasecmp(now.data(), "OSC", 3) == 0;
        if (!waveform && at != std::string_view::npos && at + 1 < now.size())
            ++results_.sampleSetReferences;
    }

    for (int i = 0; i < PresetRecord::kOscillatorSlots; ++i)
        hooks_.unloadSampleSet(i);
    for (int i = 0; i < PresetRecord::kOscillatorSlots; ++i) {
        char* name = record_.oscName(i);
        const size_t n = record_.oscNameView(i).size();
        // A name may fill all 32 bytes without a terminator, so the loader gets a 33-byte copy.
        // Bytes after a shorter name are zeroed in the record.
        std::memset(name + n, 0, PresetRecord::kOscNameSize - n);
        char terminated[PresetRecord::kOscNameSize + 1] = {};
        std::memcpy(terminated, name, n);
        if (!hooks_.loadSampleSet(i, terminated))
            ++results_.missingSampleSets;
        if (!hooks_.slotHasSource(i))
            for (LayerSection& l : record_.layer)
                l.srcs[i] = 0;
    }
}

// Switches off layers without sources; returns the one used layer, or -1 when none or several.
int PresetChunkReader::countUsedLayers()
{
    int used = 0;
    int last = -1;
    for (int i = 0; i < PresetRecord::kLayers; ++i) {
        LayerSection& l = record_.layer[i];
        // Used means having a source, so a layer that has one counts even when its on byte is 0.
        if (std::all_of(std::begin(l.srcs), std::end(l.srcs), [](int8_t b) { return b == 0; })) {
            l.prop[0] = 0;
            continue;
        }
        ++used;
        last = i;
        if (l.amp[7] != 0)
            l.amp[6] = 0;
    }
    return used == 1 ? last : -1;
}

// The upgrades chain: version 0 becomes 2000 and goes straight on through the next step to 2200.
// Other versions are left alone.
void PresetChunkReader::upgradeVersion()
{
    if (record_.version == 0) {
        // Works on the unsigned value: 3 becomes 32, and 15 becomes 128, which the signed byte
        // holds as -128.
        auto widen = [](int8_t& length) { length = int8_t(uint8_t(uint8_t(length) * 8 + 8)); };
        for (LayerSection& l : record_.layer)
            widen(l.tranceGate[kGateLengthByte]);
        widen(record_.tranceGate[kGateLengthByte]);
        record_.version = PresetRecord::kVersion2000;
    }
    if (record_.version == PresetRecord::kVersion2000) {
        for (LayerSection& l : record_.layer)
            for (auto& lfo : l.lfo)
                if (lfo[0] == 6)
                    lfo[6] = 0;
        record_.version = PresetRecord::kVersionCurrent;
    }
}

// The one used layer's own glide, arpeggiator, insert slots, trance gate and delay move to the
// preset level wherever the preset level's are off.
void PresetChunkReader::mergeSingleLayer(int index)
{
    LayerSection& l = record_.layer[index];
    l.keyZone[0] = 0;
    l.keyZone[1] = 127;
    // The switch lies inside the copied block, so the copy also turns the preset level on;
    // clearing the layer's switch keeps the section from being on at both levels. When both are
    // already on, neither changes.
    auto move = [](auto& to, auto& from, int8_t& toSwitch, int8_t& fromSwitch) {
        if (toSwitch == 0 && fromSwitch != 0) {
            std::memcpy(&to, &from, sizeof(to));
            fromSwitch = 0;
        }
    };
    PresetRecord& r = record_;
    move(r.portamento, l.portamento, r.portamento[0], l.portamento[0]);
    move(r.arpeggiator, l.arpeggiator, r.arpeggiator[kSwitchByte], l.arpeggiator[kSwitchByte]);
    for (int j = 0; j < 2; ++j)
        move(r.masterInsert[j], l.insert[j], r.masterInsert[j].header[0], l.insert[j].header[0]);
    move(r.tranceGate, l.tranceGate, r.tranceGate[kSwitchByte], l.tranceGate[kSwitchByte]);
    move(r.masterDelay, l.delay, r.masterDelay[0], l.delay[0]);
}

void PresetChunkReader::restoreLockedSections()
{
    const int8_t* locks = record_.bank.sectionLocks;
    const int8_t* modules = record_.bank.moduleBytes;
    PresetRecord& r = record_;
    const PresetRecord& s = saved_;
    if (locks[kLockVibratoBend] != 0) {
        copyWhen(r.vibrato, s.vibrato, true);
        copyWhen(r.pitchBend, s.pitchBend, true);
        r.prop.velocityToVolume = s.prop.velocityToVolume;
    }
    copyWhen(r.portamento, s.portamento, locks[kLockPortamento] != 0);
    if (locks[kLockModulation] != 0) {
        std::memcpy(r.modSlot, s.modSlot, sizeof(r.modSlot));
        std::memcpy(r.globalLfo, s.globalLfo, sizeof(r.globalLfo));
    }
    copyWhen(r.arpeggiator, s.arpeggiator, locks[kLockArpeggiator] != 0);
    copyWhen(r.tranceGate, s.tranceGate, locks[kLockTranceGate] != 0);
    if (locks[kLockMasterEffects] != 0)
        std::memcpy(r.masterInsert, s.masterInsert, sizeof(r.masterInsert));
    if (locks[kLockOutputEq] != 0)
        std::memcpy(r.outputEq, s.outputEq, sizeof(r.outputEq));
    // Only bit 0 locks: a module byte of 2 is switched off but unlocked, 3 is both.
    copyWhen(r.ampModifier, s.ampModifier, (modules[kModuleAmpModifier] & 1) != 0);
    copyWhen(r.masterFilter, s.masterFilter, (modules[kModuleMasterFilter] & 1) != 0);
    copyWhen(r.masterDelay, s.masterDelay, (modules[kModuleMasterDelay] & 1) != 0);
    copyWhen(r.reverb, s.reverb, (modules[kModuleReverb] & 1) != 0);
    copyWhen(r.filterModifier, s.filterModifier, (modules[kModuleFilterModifier] & 1) != 0);
}

void PresetChunkReader::checkSkin()
{
    char* skin = record_.bank.skinName; // terminated by terminateTexts
    char base[sizeof(record_.bank.skinName)];
    skinBaseName(skin, base, sizeof(base));
    // The full name is checked as well as the base, since "../x" has the base name "x", which may
    // be installed.
    if (isSafeSkinName(skin) && hooks_.skinInstalled(base))
        return;
    std::memset(skin, 0, sizeof(record_.bank.skinName));
    std::memcpy(skin, kFallbackSkinName, std::strlen(kFallbackSkinName));
}

} // namespace orvan
