#pragma once

// The complete sound and bank state of an instance as one fixed-layout byte record. The offsets
// are part of the stored format (older chunks and the legacy import rely on them), so every
// section's offset is checked below. Most values are signed bytes the engine scales by 1/127;
// 16- and 32-bit fields are in the machine's byte order and sit on their natural alignment.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvan {

// An equaliser band: two bytes, then three 16-bit values.
struct EqBandSection {
    int8_t bytes[2];
    int16_t values[3];
};

// An insert slot (a layer's or a master one): on and effect type, one 10-byte parameter block
// per effect type, and the name of the effect preset loaded into it.
struct InsertSlotSection {
    static constexpr int kEffectTypes = 11;
    static constexpr int kParamBytes = 10;

    int8_t header[2]; // 0 on, 1 effect type
    int8_t params[kEffectTypes][kParamBytes];
    char name[32];
};

struct PresetPropSection {
    char name[24]; // the program name, at most 23 characters
    int8_t bytes24[4];
    int32_t value28;
    int8_t presetVolume;
    int8_t outputVolume;
    int8_t velocityToVolume;
    char author[16];
    int8_t spare51;
};

// One layer: sources, filter, amp, equaliser, two insert slots, trance gate, delay, glide,
// key zone, arpeggiator and two LFOs.
struct LayerSection {
    int8_t prop[3]; // 0 on, 1 playable, 2 oscillator pick mode
    int8_t srcs[4]; // one byte per oscillator slot: the layer uses it
    int8_t filter[17];
    int8_t amp[14];
    int8_t bb[5];
    int8_t spare43;
    EqBandSection eq[2];
    InsertSlotSection insert[2];
    int8_t tranceGate[52]; // byte 32 on
    int8_t delay[8];       // byte 0 on
    int8_t portamento[2];  // byte 0 on
    int8_t keyZone[2];     // lowest, highest key
    int8_t arpeggiator[172]; // byte 32 on
    int8_t lfo[2][22];
};

// Bank properties: tuning, polyphony, MIDI input, the editor's state and the section locks.
struct BankPropSection {
    int16_t tuning;    // A4 in Hz
    int16_t polyphony; // voice limit
    int8_t octave;
    int8_t velocityCurve; // tenths
    int8_t outputGainStep;
    int8_t renderQuality;
    int8_t arpVelocitySource;
    int8_t analyser[5];          // bytes 9-13
    char browserSelection[64];   // bytes 14-77: type byte, then name
    char loadedCategory[64];     // bytes 78-141
    uint8_t selectedRowType;     // byte 142, 255 for preset rows
    char loadedPresetName[63];   // bytes 143-205
    char skinName[64];           // bytes 206-269
    int8_t sectionLocks[7];      // bytes 270-276, locked when not 0
    int8_t moduleBytes[5];       // bytes 277-281: bit 0 lock, bit 1 switched off
    int8_t editorState[7];       // bytes 282-288
    int8_t spare289;
};

// Indexes into BankPropSection::sectionLocks.
enum SectionLock : int {
    kLockVibratoBend = 0, // vibrato, bend ranges, velocity to volume
    kLockPortamento,
    kLockModulation, // modulation matrix and global LFOs
    kLockArpeggiator,
    kLockTranceGate,
    kLockMasterEffects,
    kLockOutputEq,
};

// Indexes into BankPropSection::moduleBytes.
enum ModuleByte : int {
    kModuleAmpModifier = 0,
    kModuleMasterFilter,
    kModuleMasterDelay,
    kModuleReverb,
    kModuleFilterModifier,
};

struct PresetRecord {
    static constexpr int kOscillatorSlots = 4;
    static constexpr int kLayers = 4;
    static constexpr int kOscBytes = 61;
    static constexpr int kOscNameOffset = 3;
    static constexpr int kOscNameSize = 32;
    static constexpr int32_t kPresetBytes = 3476;
    static constexpr int32_t kRecordBytes = 3766;
    static constexpr int32_t kVersion2000 = 2000;
    static constexpr int32_t kVersionCurrent = 2200;

    int8_t endian; // 0: written by a little-endian machine
    int8_t spare1[3];
    int32_t version;
    PresetPropSection prop;
    int8_t osc[kOscillatorSlots][kOscBytes]; // bytes 3-34 the sample-set name
    LayerSection layer[kLayers];
    int8_t masterFilter[4];
    int8_t masterDelay[8];
    int8_t reverb[8];
    int8_t filterModifier[8];
    int8_t ampModifier[8];
    int8_t vibrato[3];
    int8_t pitchBend[2];
    int8_t portamento[2];
    int8_t modSlot[10][3]; // source, amount, destination
    int8_t globalLfo[2][5];
    int8_t arpeggiator[172]; // byte 32 on
    int8_t tranceGate[52];   // byte 32 on
    InsertSlotSection masterInsert[2];
    int8_t featureMatrix[kLayers][7];
    int8_t oscMatrix[4];
    int8_t spare3443;
    EqBandSection outputEq[4];
    BankPropSection bank;

    // The whole record, bank properties and the trailing alignment bytes included.
    void clear();
    // Bank defaults after clear(); skinName is cut to its field.
    void setBankDefaults(std::string_view skinName);
    // The default effect block into both master slots, then those two into every layer's slots.
    void resetFxSlots();
    // Puts a terminator at the end of every text field, so no reader runs past a field.
    void terminateTexts();

    char* oscName(int slot) { return reinterpret_cast<char*>(&osc[slot][kOscNameOffset]); }
    std::string_view oscNameView(int slot) const;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

// The default insert slot block: header off, empty name, one parameter row per effect type.
extern const InsertSlotSection kDefaultEffectBlock;

// A text field read without assuming a terminator.
inline std::string_view boundedText(const char* field, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && field[n] != 0)
        ++n;
    return {field, n};
}

template <size_t N>
std::string_view boundedText(const char (&field)[N])
{
    return boundedText(field, N);
}

static_assert(sizeof(EqBandSection) == 8);
static_assert(sizeof(InsertSlotSection) == 144);
static_assert(sizeof(PresetPropSection) == 52);
static_assert(offsetof(PresetPropSection, value28) == 28);
static_assert(offsetof(PresetPropSection, presetVolume) == 32);
static_assert(offsetof(PresetPropSection, outputVolume) == 33);
static_assert(offsetof(PresetPropSection, velocityToVolume) == 34);
static_assert(offsetof(PresetPropSection, author) == 35);

static_assert(sizeof(LayerSection) == 628);
static_assert(offsetof(LayerSection, srcs) == 3);
static_assert(offsetof(LayerSection, filter) == 7);
static_assert(offsetof(LayerSection, amp) == 24);
static_assert(offsetof(LayerSection, bb) == 38);
static_assert(offsetof(LayerSection, spare43) == 43);
static_assert(offsetof(LayerSection, eq) == 44);
static_assert(offsetof(LayerSection, insert) == 60);
static_assert(offsetof(LayerSection, tranceGate) == 348);
static_assert(offsetof(LayerSection, delay) == 400);
static_assert(offsetof(LayerSection, portamento) == 408);
static_assert(offsetof(LayerSection, keyZone) == 410);
static_assert(offsetof(LayerSection, arpeggiator) == 412);
static_assert(offsetof(LayerSection, lfo) == 584);

static_assert(sizeof(BankPropSection) == 290);
static_assert(offsetof(BankPropSection, polyphony) == 2);
static_assert(offsetof(BankPropSection, velocityCurve) == 5);
static_assert(offsetof(BankPropSection, analyser) == 9);
static_assert(offsetof(BankPropSection, browserSelection) == 14);
static_assert(offsetof(BankPropSection, loadedCategory) == 78);
static_assert(offsetof(BankPropSection, selectedRowType) == 142);
static_assert(offsetof(BankPropSection, loadedPresetName) == 143);
static_assert(offsetof(BankPropSection, skinName) == 206);
static_assert(offsetof(BankPropSection, sectionLocks) == 270);
static_assert(offsetof(BankPropSection, moduleBytes) == 277);
static_assert(offsetof(BankPropSection, editorState) == 282);
static_assert(offsetof(BankPropSection, spare289) == 289);

static_assert(offsetof(PresetRecord, version) == 4);
static_assert(offsetof(PresetRecord, prop) == 8);
static_assert(offsetof(PresetRecord, osc) == 60);
static_assert(offsetof(PresetRecord, layer) == 304);
static_assert(offsetof(PresetRecord, masterFilter) == 2816);
static_assert(offsetof(PresetRecord, masterDelay) == 2820);
static_assert(offsetof(PresetRecord, reverb) == 2828);
static_assert(offsetof(PresetRecord, filterModifier) == 2836);
static_assert(offsetof(PresetRecord, ampModifier) == 2844);
static_assert(offsetof(PresetRecord, vibrato) == 2852);
static_assert(offsetof(PresetRecord, pitchBend) == 2855);
static_assert(offsetof(PresetRecord, portamento) == 2857);
static_assert(offsetof(PresetRecord, modSlot) == 2859);
static_assert(offsetof(PresetRecord, globalLfo) == 2889);
static_assert(offsetof(PresetRecord, arpeggiator) == 2899);
static_assert(offsetof(PresetRecord, tranceGate) == 3071);
static_assert(offsetof(PresetRecord, masterInsert) == 3123);
static_assert(offsetof(PresetRecord, featureMatrix) == 3411);
static_assert(offsetof(PresetRecord, oscMatrix) == 3439);
static_assert(offsetof(PresetRecord, spare3443) == 3443);
static_assert(offsetof(PresetRecord, outputEq) == 3444);
static_assert(offsetof(PresetRecord, bank) == PresetRecord::kPresetBytes);
static_assert(offsetof(PresetRecord, bank) + sizeof(BankPropSection) == PresetRecord::kRecordBytes);
// The instance holds 3,768 bytes (the record rounded up to its 4-byte alignment) and clears all.
static_assert(sizeof(PresetRecord) == 3768);

} // namespace orvan
