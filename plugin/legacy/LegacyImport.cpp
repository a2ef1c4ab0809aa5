/*
 * Converts fixed-offset legacy records into the sectioned preset record, mostly by table: byte
 * runs and text runs name source and destination, and the map functions add what must be computed.
 * importLegacyRecord validates the input, then works on a private copy, because the byte-order
 * repairs and version fixes edit old bytes in place and must finish before mapPreset reads them. A
 * missing expansion ends the import early with the initial preset, though a bank's properties are
 * still mapped. The two pattern importers bypass all that and fill one section directly, sharing
 * the step decoding and the gate-length conversion.
 */
#include "plugin/legacy/LegacyImport.h"

#include "content/ContentInfo.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/legacy/LegacyLayout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

namespace orvan {

using namespace legacy;

namespace {

// `count` bytes from old offset `from`, every `stride`-th, to offset `to` of the destination;
// the whole run `repeat` times, moving by `fromStep` and `toStep` each time.
struct ByteRun {
    int16_t from;
    int16_t to;
    int16_t count;
    // Applies to the source alone; the destination bytes of one run are adjacent.
    int16_t stride = 1;
    int16_t repeat = 1;
    int16_t fromStep = 0;
    int16_t toStep = 0;
};

// Tests only the ends of a run, which covers the bytes between because the tables use no negative
// stride or step. For the modulation slots (from 962, three bytes, ten repeats 4 apart) the last
// source byte is 962 + 9 * 4 + 2 = 1000, inside the 1356.
constexpr bool runsFit(std::span<const ByteRun> runs, int32_t fromSize, int32_t toSize)
{
    for (const ByteRun& r : runs) {
        const int32_t lastRepeat = r.repeat - 1;
        const int32_t lastFrom = r.from + lastRepeat * r.fromStep + (r.count - 1) * r.stride;
        const int32_t lastTo = r.to + lastRepeat * r.toStep + r.count - 1;
        if (r.from < 0 || r.to < 0 || r.count < 1 || r.repeat < 1 || lastFrom >= fromSize || lastTo >= toSize)
            return false;
    }
    return true;
}

// Has no bounds checks of its own and relies on the static_asserts behind each table. In the LFO
// target run (from 84, stride 2, two repeats 1 apart), repeat 1 with n = 2 reads old byte 84 + 1 +
// 4 = 89 and writes byte 14 + 2 = 16 of the second LFO.
void copyRuns(uint8_t* to, const uint8_t* from, std::span<const ByteRun> runs)
{
    for (const ByteRun& r : runs)
        for (int rep = 0; rep < r.repeat; ++rep)
            for (int n = 0; n < r.count; ++n)
                to[r.to + rep * r.toStep + n] = from[r.from + rep * r.fromStep + n * r.stride];
}

// Byte `byte` of the member at offset `member` of a destination section.
constexpr int16_t at(size_t member, int byte = 0) { return int16_t(member + size_t(byte)); }

// Record offsets of the preset-level sections.
constexpr size_t kProp = offsetof(PresetRecord, prop);
constexpr size_t kOsc = offsetof(PresetRecord, osc);
constexpr size_t kArp = offsetof(PresetRecord, arpeggiator);
constexpr size_t kTg = offsetof(PresetRecord, tranceGate);
constexpr size_t kFeatures = offsetof(PresetRecord, featureMatrix);

// Bytes of the arpeggiator and trance-gate sections.
constexpr int kArpOn = 32, kArpMode = 33, kArpNoteFilterByte = 34, kArpStepLength = 35, kArpStrumByte = 39;
// From byte 42 the section holds 32 steps of four bytes, so they end at byte 169 of its 172.
constexpr int kArpShuffle = 40, kArpStepFormat = 41, kArpSteps = 42;
// Goes into the section wherever decodeSteps fills the steps, so the two must be changed together.
constexpr int8_t kArpStepFormatValue = 2;
// The eight pattern bytes fill 41 to 48 and the three tail bytes 49 to 51, the end of the 52-byte
// section.
constexpr int kTgOn = 32, kTgLength = 37, kTgWidth = 38, kTgShuffle = 39, kTgPattern = 41, kTgDelay = 49;
constexpr int kTgTail = 3; // delay, fade-in, loop start

// The preset level of the old record into the preset record.
constexpr ByteRun kPresetRuns[] = {
    {kPresetVolume, at(kProp + offsetof(PresetPropSection, presetVolume)), 1},
    {kOutputVolume, at(kProp + offsetof(PresetPropSection, outputVolume)), 1},
    {kVelocityToVolume, at(kProp + offsetof(PresetPropSection, velocityToVolume)), 1},
    {kOscGroupBytes, at(kOsc, 53), 1, 1, PresetRecord::kOscillatorSlots, 1, PresetRecord::kOscBytes},
    {kPlayerModes, at(kOsc, 2), 1, 1, PresetRecord::kOscillatorSlots, 1, PresetRecord::kOscBytes},
    {kMasterDelay, at(offsetof(PresetRecord, masterDelay)), 8},
    {kReverb, at(offsetof(PresetRecord, reverb)), 8},
    {kMasterFilter, at(offsetof(PresetRecord, masterFilter)), 4},
    {kFilterModifier, at(offsetof(PresetRecord, filterModifier)), 8},
    {kAmpModifier, at(offsetof(PresetRecord, ampModifier)), 8},
    {kVibrato + 2, at(offsetof(PresetRecord, vibrato), 0), 1},
    {kVibrato, at(offsetof(PresetRecord, vibrato), 1), 2},
    {kBendRanges, at(offsetof(PresetRecord, pitchBend)), 2},
    {kPortamentoMode, at(offsetof(PresetRecord, portamento), 0), 1},
    {kPortamentoTime, at(offsetof(PresetRecord, portamento), 1), 1},
    {kModSlots, at(offsetof(PresetRecord, modSlot)), kModSlotBytes, 1, 10, kModSlotStride, kModSlotBytes},
    {kGlobalLfos, at(offsetof(PresetRecord, globalLfo)), 10},
    {kArpSettings, at(kArp, kArpOn), 2},
    {kArpSettings + 2, at(kArp, kArpStepLength), 4},
    {kArpNoteFilter, at(kArp, kArpNoteFilterByte), 1},
    {kArpStrum, at(kArp, kArpStrumByte), 1},
    {kGate, at(kTg, kTgOn), 5},
    {kGateWidth, at(kTg, kTgWidth), 1},
    {kGatePattern, at(kTg, kTgPattern), 8},
    // Five switches per layer into bytes 1-3 and 5-6; bytes 0 and 4 stay off.
    {kFeatureSwitches, at(kFeatures, 1), 3, 1, PresetRecord::kLayers, kFeatureSwitchStride, 7},
    {kFeatureSwitches + 3, at(kFeatures, 5), 2, 1, PresetRecord::kLayers, kFeatureSwitchStride, 7},
};
// Gate length and the equalizer are absent from the table because they need conversion; mapPreset
// writes them separately.
static_assert(runsFit(kPresetRuns, kPresetRecordBytes, PresetRecord::kPresetBytes));

// An oscillator record into its "OSC%d" section (the sample-set name is a text, below).
constexpr ByteRun kOscRuns[] = {
    {kOscMode, 0, 2},
    {kOscZones, 35, 4},
    {kOscHead, 39, 2},
    {kOscShaping, 41, 12},
    {kOscLast, 54, 4},
    {kOscTail, 58, 2},
};
// These runs skip bytes 2 and 53 of the slot. kPresetRuns fills those from arrays at the preset
// level, so running this table afterwards does not overwrite them.
static_assert(runsFit(kOscRuns, kOscStride, PresetRecord::kOscBytes));

constexpr size_t kLayerArp = offsetof(LayerSection, arpeggiator);
constexpr size_t kLayerTg = offsetof(LayerSection, tranceGate);
constexpr size_t kLayerLfo = offsetof(LayerSection, lfo);
// Used as the destination step of the LFO runs, so the second repeat lands in the second LFO.
constexpr int16_t kLfoBytes = sizeof(LayerSection::lfo[0]);

// A layer record into its "LAY%d_..." sections (the insert slot and the steps are below).
constexpr ByteRun kLayerRuns[] = {
    {kLayerSwitches, at(offsetof(LayerSection, prop)), 2},
    {kLayerPickMode, at(offsetof(LayerSection, prop), 2), 1},
    {kLayerSources, at(offsetof(LayerSection, srcs)), 4},
    {kLayerFilter, at(offsetof(LayerSection, filter)), 16},
    {kLayerAmp, at(offsetof(LayerSection, amp)), 12},
    {kLayerAmpMore, at(offsetof(LayerSection, amp), 12), 2},
    {kLayerShaperOn, at(offsetof(LayerSection, bb)), 1},
    {kLayerShaper, at(offsetof(LayerSection, bb), 1), 4},
    {kLayerGate, at(kLayerTg, kTgOn), 5},
    {kLayerGateWidth, at(kLayerTg, kTgWidth), 1},
    {kLayerGatePattern, at(kLayerTg, kTgPattern), 8},
    {kLayerDelay, at(offsetof(LayerSection, delay)), 8},
    {kLayerPortamentoMode, at(offsetof(LayerSection, portamento), 0), 1},
    {kLayerPortamentoTime, at(offsetof(LayerSection, portamento), 1), 1},
    {kLayerKeyZone, at(offsetof(LayerSection, keyZone)), 2},
    {kLayerArpSwitches, at(kLayerArp, kArpOn), 2},
    {kLayerArpNoteFilter, at(kLayerArp, kArpNoteFilterByte), 1},
    {kLayerArpRest, at(kLayerArp, kArpStepLength), 4},
    {kLayerArpStrum, at(kLayerArp, kArpStrumByte), 1},
    // The two LFOs, interleaved in the old record.
    {kLayerLfoShape, at(kLayerLfo, 0), 4, 2, 2, 1, kLfoBytes},
    {kLayerLfoTiming, at(kLayerLfo, 4), 4, 2, 2, 1, kLfoBytes},
    {kLayerLfoFades, at(kLayerLfo, 8), 6, 2, 2, 1, kLfoBytes},
    {kLayerLfoTargets, at(kLayerLfo, 14), 6, 2, 2, 1, kLfoBytes},
    {kLayerLfoKeySync, at(kLayerLfo, 20), 1, 1, 2, 1, kLfoBytes},
};
// Destination offsets count from the start of one LayerSection, so the limit is that structure's
// size and not the preset's.
static_assert(runsFit(kLayerRuns, kLayerStride, int32_t(sizeof(LayerSection))));

// The bank properties after the preset.
constexpr ByteRun kBankRuns[] = {
    {kBankSettings, 0, kBankSettingsBytes},
    {kBankLocks, at(offsetof(BankPropSection, sectionLocks)), 8},
    {kBankModules, at(offsetof(BankPropSection, moduleBytes), 1), 4},
    {kBankEditorState, at(offsetof(BankPropSection, editorState)), 3},
};
// Source offsets count from the start of the whole bank record, while destination offsets count
// from the start of BankPropSection.
static_assert(runsFit(kBankRuns, kBankRecordBytes, int32_t(sizeof(BankPropSection))));

// A text of at most `chars` characters into a zeroed field of `capacity` bytes.
struct TextRun {
    int16_t from;
    int16_t fromBytes;
    int16_t to;
    int16_t capacity;
    // In the preset and bank tables this is one less than the capacity, which keeps a zero at the
    // end of a full field.
    int16_t chars;
};

constexpr TextRun kPresetTexts[] = {
    {kName, kNameBytes, at(kProp + offsetof(PresetPropSection, name)), 24, 23},
    {kAuthor, kAuthorBytes, at(kProp + offsetof(PresetPropSection, author)), 16, 15},
    {kArpName, kPatternNameBytes, at(kArp), 32, 31},
    {kGateName, kPatternNameBytes, at(kTg), 32, 31},
};

constexpr TextRun kBankTextRuns[] = {
    {kBankTexts, kBankTextStride, at(offsetof(BankPropSection, browserSelection)), 64, 63},
    {kBankTexts + kBankTextStride, kBankTextStride, at(offsetof(BankPropSection, loadedCategory)), 64, 63},
    // The selected row's type byte and the preset name read as one text, as they were written.
    {kBankTexts + 2 * kBankTextStride, kBankTextStride, at(offsetof(BankPropSection, selectedRowType)), 64, 63},
    {kBankSkinName, 64, at(offsetof(BankPropSection, skinName)), 64, 63},
};

void copyText(uint8_t* to, const uint8_t* from, const TextRun& t)
{
    // Clearing the whole field first ends the text and removes what an earlier, longer text left
    // behind it.
    std::memset(to + t.to, 0, size_t(t.capacity));
    // The source need not be terminated: strnlen stops at the field's end. A preset name filling
    // all 28 bytes gives min(28, 23) = 23 characters, and byte 23 of the new field stays zero.
    const size_t n = std::min(strnlen(reinterpret_cast<const char*>(from + t.from), size_t(t.fromBytes)), size_t(t.chars));
    std::memcpy(to + t.to, from + t.from, n);
}

// Insert slot parameters: which of the six old bytes feeds each parameter byte, by effect type.
// The phaser lost a byte and the degrader and distortion swapped two since these records.
constexpr int kOldInsertParams = 6;
// The row is the effect type, the column the new parameter. Old phaser bytes 10, 11, 12, 13, 14,
// 15 become 10, 11, 13, 14, 15, 15: the third is dropped and the last is used twice. For the
// degrader the same bytes become 10, 11, 12, 14, 13, 15.
constexpr uint8_t kInsertParamSource[InsertSlotSection::kEffectTypes][kOldInsertParams] = {
    {0, 1, 2, 3, 4, 5}, // chorus
    {0, 1, 2, 3, 4, 5}, // flanger
    {0, 1, 3, 4, 5, 5}, // phaser
    {0, 1, 2, 3, 4, 5}, // ensemble
    {0, 1, 2, 4, 3, 5}, // degrader
    {0, 1, 2, 4, 3, 5}, // distortion
    {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5},
};

// Old insert bytes: on, type, six parameters.
void mapInsert(InsertSlotSection& slot, const uint8_t* old)
{
    slot.header[0] = int8_t(old[0]);
    slot.header[1] = int8_t(old[1]);
    // Read as signed, a type byte of 128 or more is negative and fails the test below. The header
    // has already been stored by then, so an unknown type is kept but no parameters are written.
    const int type = int8_t(old[1]);
    if (type < 0 || type >= InsertSlotSection::kEffectTypes)
        return; // no parameter block for an unknown type
    // Only the block of the selected type is filled; the blocks of the other types keep their
    // earlier values.
    for (int n = 0; n < kOldInsertParams; ++n)
        slot.params[type][n] = int8_t(old[2 + kInsertParamSource[type][n]]);
}

// Step codes: bit 7 on, bits 4-6 octave + 2, bits 0-3 an index into the gate table.
constexpr uint8_t kStepGates[16] = {11, 16, 21, 32, 43, 48, 53, 64, 75, 80, 85, 96, 107, 112, 117, 128};
constexpr uint8_t kStepOn = 0x80;
constexpr int kStepOctaveOffset = 2;
constexpr int kStepBytes = 4, kStepGate = 0, kStepOctave = 1, kStepVelocity = 3;
constexpr int kArpStepCount = 32;
constexpr int8_t kUnusedStepGate = 32, kUnusedStepVelocity = 127;

// The caller must zero the step area first: a step that is off gets no gate or octave here, and
// byte 2 of a step is not written at all. Velocity is copied for steps that are off too.
void decodeSteps(int8_t* steps, const uint8_t* codes, const uint8_t* velocities)
{
    for (int s = 0; s < kPatternSteps; ++s) {
        int8_t* step = steps + s * kStepBytes;
        const uint8_t code = codes[s];
        if (code & kStepOn) {
            // Code 0x93 is on, with gate index 3, giving 32, and octave bits 1, giving 1 - 2 = -1.
            // Index 15 gives 128, which the signed byte holds as the bit pattern 0x80.
            step[kStepGate] = int8_t(kStepGates[code & 0x0F]);
            step[kStepOctave] = int8_t(((code >> 4) & 0x07) - kStepOctaveOffset);
        }
        step[kStepVelocity] = int8_t(velocities[s]);
    }
}

// The old byte holds the number of eighths less one, so 0 gives 8 and 7 gives 64. A stored 15
// gives 128, kept as the bit pattern 0x80.
int8_t gateLength(uint8_t eighths) { return int8_t(uint8_t(eighths * 8 + 8)); }

// A layer's unused steps keep playing at the default gate and velocity.
void fillUnusedSteps(int8_t* steps)
{
    // Starts after the 16 steps an old record holds. The octave is left alone, so it is zero only
    // because mapLayer cleared the area.
    for (int s = kPatternSteps; s < kArpStepCount; ++s) {
        steps[s * kStepBytes + kStepGate] = kUnusedStepGate;
        steps[s * kStepBytes + kStepVelocity] = kUnusedStepVelocity;
    }
}

// Builds the value from single bytes, low byte first, so neither the host's byte order nor the
// alignment of p matters.
int16_t read16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
void swap16(uint8_t* p) { std::swap(p[0], p[1]); }

// A record written in the other byte order shows in a 16-bit value outside its known range:
// that value and its companion are turned round.
void repairByteOrder(uint8_t* probe, int low, int high, uint8_t* companion)
{
    // A tuning of 440 is stored as B8 01. Reversed, 01 B8 reads as -18431, which is out of range,
    // so both values are swapped. The companion is not tested itself; it follows the probe.
    const int v = read16(probe);
    if (v < low || v > high) {
        swap16(probe);
        swap16(companion);
    }
}

// Values in this range have high byte 1 and a low byte of at least 0x86, so reversed they read as
// negative and cannot pass for valid.
constexpr int kTuningLow = 390, kTuningHigh = 490;
// No value in this range is still inside it when reversed, except 257, whose two bytes are equal.
constexpr int kEqGainLow = 30, kEqGainHigh = 400;
constexpr uint8_t kDefaultMidFrequency = 20;
constexpr int16_t kEqFrequencyUnit = 100;
constexpr float kLfoPitchScale = 0.12618296f; // version 14 stored LFO pitch depths in finer steps

// Fixes of the older record versions, each running on into the next.
void applyVersionFixes(uint8_t* w)
{
    // The ranges below overlap on purpose of order: version 14 gets every fix, 15 all but the
    // pitch scaling, 16 the last two, 17 only the filter byte and 18 none.
    const int version = w[kVersion];
    if (version == 14)
        for (int i = 0; i < PresetRecord::kLayers; ++i)
            for (int j = 0; j < 2; ++j) {
                // The two LFOs' pitch bytes are neighbours, hence + j. The cast truncates toward
                // zero: a depth of 100 becomes 12 and -100 becomes -12.
                uint8_t& b = w[layerBase(i) + kLayerLfoPitch + j];
                b = uint8_t(int8_t(float(int8_t(b)) * kLfoPitchScale));
            }
    // For effect type 0 the sixth parameter is cleared, in each layer's insert and in the master
    // insert. This has to happen in the old layout, before mapInsert distributes the parameters.
    if (version == 14 || version == 15) {
        for (int i = 0; i < PresetRecord::kLayers; ++i)
            if (w[layerBase(i) + kLayerInsertType] == 0)
                w[layerBase(i) + kLayerInsertLast] = 0;
        // The index skips the type byte and five parameters: 1046 + 1 + 6 = 1053, the last byte of
        // the old insert.
        if (w[kMasterInsert + 1] == 0)
            w[kMasterInsert + 1 + kOldInsertParams] = 0;
    }
    if (version >= 14 && version <= 16)
        std::memset(w + kPlayerModes, 0, PresetRecord::kOscillatorSlots);
    if (version >= 14 && version <= 17)
        for (int i = 0; i < PresetRecord::kLayers; ++i)
            w[layerBase(i) + kLayerFilterLast] = 0;
}

void setBand(EqBandSection& band, int8_t on, int8_t kind, int16_t a, int16_t b, int16_t c)
{
    band.bytes[0] = on;
    band.bytes[1] = kind;
    band.values[0] = a;
    band.values[1] = b;
    band.values[2] = c;
}

// Expects a layer that the caller has cleared: the names at the start of the arpeggiator and
// trance-gate sections are not written here.
void mapLayer(LayerSection& l, const uint8_t* old)
{
    copyRuns(reinterpret_cast<uint8_t*>(&l), old, kLayerRuns);
    // The old layout lists no equalizer for a layer, so each band is set up but switched off.
    for (EqBandSection& band : l.eq)
        setBand(band, 0, 5, 2000, 0, 64);
    mapInsert(l.insert[0], old + kLayerInsert);
    // The length is converted, which is why the run table stops before it and resumes at the
    // width.
    l.tranceGate[kTgLength] = gateLength(old[kLayerGateLength]);
    l.tranceGate[kTgShuffle] = 0;
    std::memset(&l.tranceGate[kTgDelay], 0, kTgTail);
    l.arpeggiator[kArpShuffle] = 0;
    l.arpeggiator[kArpStepFormat] = kArpStepFormatValue;
    int8_t* steps = &l.arpeggiator[kArpSteps];
    // decodeSteps needs zeroed steps, and fillUnusedSteps then completes the upper 16. The
    // preset-level arpeggiator has no such last step, so its upper steps stay zero.
    std::memset(steps, 0, kArpStepCount * kStepBytes);
    decodeSteps(steps, old + kLayerArpCodes, old + kLayerArpVelocities);
    fillUnusedSteps(steps);
}

void mapPreset(PresetRecord& r, const uint8_t* w)
{
    uint8_t* out = r.bytes();
    copyRuns(out, w, kPresetRuns);
    for (const TextRun& t : kPresetTexts)
        copyText(out, w, t);
    r.prop.value28 = PresetRecord::kVersion2000;

    for (int i = 0; i < PresetRecord::kOscillatorSlots; ++i) {
        const uint8_t* old = w + oscBase(i);
        copyRuns(reinterpret_cast<uint8_t*>(r.osc[i]), old, kOscRuns);
        // All 30 source bytes may be used here, unlike the preset texts, which are cut to leave
        // room for a zero.
        copyText(reinterpret_cast<uint8_t*>(r.osc[i]), old,
                 {kOscSetName, kOscSetNameBytes, PresetRecord::kOscNameOffset, PresetRecord::kOscNameSize, kOscSetNameBytes});
    }
    for (int i = 0; i < PresetRecord::kLayers; ++i)
        mapLayer(r.layer[i], w + layerBase(i));

    r.arpeggiator[kArpShuffle] = 0;
    r.arpeggiator[kArpStepFormat] = kArpStepFormatValue;
    std::memset(&r.arpeggiator[kArpSteps], 0, kArpStepCount * kStepBytes);
    decodeSteps(&r.arpeggiator[kArpSteps], w + kArpCodes, w + kArpVelocities);
    r.tranceGate[kTgLength] = gateLength(w[kGateLength]);
    r.tranceGate[kTgShuffle] = 0;
    std::memset(&r.tranceGate[kTgDelay], 0, kTgTail);
    mapInsert(r.masterInsert[0], w + kMasterInsert);
    for (int8_t(&m)[7] : r.featureMatrix)
        m[0] = m[4] = 0;

    // As a signed byte this is at most 127, so the product with 100 is at most 12,700 and fits 16
    // bits.
    const int8_t midFrequency = int8_t(w[kEqMidFrequency]);
    setBand(r.outputEq[0], 1, 6, read16(w + kEqLowGain), int8_t(w[kEqLowShape]), 64);
    // The one old mid band feeds two new bands at the same frequency: this one takes the stored
    // mid gain, the next has 0 in that place. A stored 20 gives 2000 for both.
    setBand(r.outputEq[1], 1, 5, int16_t(midFrequency * kEqFrequencyUnit), read16(w + kEqMidGain), 64);
    setBand(r.outputEq[2], 1, 5, int16_t(midFrequency * kEqFrequencyUnit), 0, 64);
    setBand(r.outputEq[3], 1, 7, int16_t(int8_t(w[kEqHighFrequency]) * kEqFrequencyUnit), int8_t(w[kEqHighGain]), 127);
    r.version = PresetRecord::kVersion2000;
}

void mapBank(BankPropSection& bank, const uint8_t* w)
{
    uint8_t* out = reinterpret_cast<uint8_t*>(&bank);
    copyRuns(out, w, kBankRuns);
    for (const TextRun& t : kBankTextRuns)
        copyText(out, w, t);
    // The settings run has already copied these source bytes unconverted; assigning through read16
    // makes the values right whatever the host's byte order.
    bank.tuning = read16(w + kBankTuning);
    bank.polyphony = read16(w + kBankPolyphony);
}

// The text names the expansion the preset's samples come from; empty when none is needed.
bool expansionMissing(const uint8_t* w, ExpansionInstalled installed, LegacyImportReport& report)
{
    // The extra byte terminates a text that fills all 12 source bytes. At that length it still
    // fits the report's 16 bytes with a zero after it.
    char name[kExpansionNameBytes + 1] = {};
    std::memcpy(name, w + kExpansionName, kExpansionNameBytes);
    if (name[0] == 0)
        return false;
    char base[sizeof name];
    reduceContentName(base, sizeof base, name);
    // The lookup uses the reduced name, while the report below gets the full text. Without a
    // callback, a named expansion counts as missing.
    if (installed && installed(base))
        return false;
    std::memset(report.expansionName, 0, sizeof report.expansionName);
    std::memcpy(report.expansionName, name, std::strlen(name));
    return true;
}

} // namespace

bool isLegacyRecord(const uint8_t* data, int32_t size, bool isPreset)
{
    const int32_t needed = isPreset ? kPresetRecordBytes : kBankRecordBytes;
    // The order matters: the version byte at 909 is read only once the pointer and size are known
    // to cover it.
    return data != nullptr && size >= needed && data[kVersion] >= kFirstVersion && data[kVersion] <= kLastVersion;
}

LegacyImportResult importLegacyRecord(PresetRecord& record, const uint8_t* data, int32_t size, bool isPreset,
                                      ExpansionInstalled installed, LegacyImportReport& report)
{
    // Cleared before validation, so the expansion name is empty for each result but
    // MissingExpansion.
    report = {};
    if (!isLegacyRecord(data, size, isPreset))
        return LegacyImportResult::Refused;
    // Sized for a bank and zero-filled, so a preset uses only the first 1356 bytes. The repairs
    // below change this copy, not the caller's data.
    std::array<uint8_t, kBankRecordBytes> work{};
    std::memcpy(work.data(), data, size_t(isPreset ? kPresetRecordBytes : kBankRecordBytes));
    uint8_t* w = work.data();

    record.resetFxSlots();
    // Done before the expansion check because mapBank reads these two values on both paths.
    if (!isPreset)
        repairByteOrder(w + kBankTuning, kTuningLow, kTuningHigh, w + kBankPolyphony);
    if (expansionMissing(w, installed, report)) {
        fillInitialPreset(record); // keeps the bank properties
        if (!isPreset)
            mapBank(record.bank, w);
        return LegacyImportResult::MissingExpansion;
    }
    // These repairs concern preset fields only, so the path for a missing expansion can return
    // without them.
    repairByteOrder(w + kEqLowGain, kEqGainLow, kEqGainHigh, w + kEqMidGain);
    // A zero would put both middle equalizer bands at frequency 0; the default of 20 gives 2000.
    if (w[kEqMidFrequency] == 0)
        w[kEqMidFrequency] = kDefaultMidFrequency;
    applyVersionFixes(w);

    mapPreset(record, w);
    if (!isPreset)
        mapBank(record.bank, w);
    return LegacyImportResult::Imported;
}

bool importLegacyArpPattern(int8_t (&arp)[172], const uint8_t* data, int32_t size)
{
    if (data == nullptr || size < kArpPatternBytes)
        return false;
    // Comes after the size check, so a refused file changes nothing. It also clears the name, note
    // filter and shuffle, which the record does not supply, and prepares the steps for
    // decodeSteps.
    std::memset(arp, 0, sizeof arp);
    arp[kArpOn] = int8_t(data[0]);
    arp[kArpMode] = int8_t(data[1]);
    for (int n = 0; n < 4; ++n)
        arp[kArpStepLength + n] = int8_t(data[2 + n]);
    arp[kArpStepFormat] = kArpStepFormatValue;
    decodeSteps(&arp[kArpSteps], data + kArpPatternCodes, data + kArpPatternVelocities);
    // The strum sits at index 40, so a file of exactly 40 bytes lacks it and keeps 0.
    if (size > kArpPatternStrum)
        arp[kArpStrumByte] = int8_t(data[kArpPatternStrum]);
    return true;
}

bool importLegacyGatePattern(int8_t (&gate)[52], const uint8_t* data, int32_t size)
{
    if (data == nullptr || size < kGatePatternBytes)
        return false;
    // Name, shuffle, delay, fade-in and loop start have no source in the old file and stay zero.
    std::memset(gate, 0, sizeof gate);
    for (int n = 0; n < 5; ++n)
        gate[kTgOn + n] = int8_t(data[n]);
    gate[kTgLength] = gateLength(data[kGatePatternLength]);
    gate[kTgWidth] = int8_t(data[kGatePatternWidth]);
    // Copied byte for byte, so the two pattern words keep the byte order they have in the file.
    std::memcpy(&gate[kTgPattern], data + kGatePatternBits, 8);
    return true;
}

} // namespace orvan
