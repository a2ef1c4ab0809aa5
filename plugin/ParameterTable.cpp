/*
 * Holds the rows that define the host parameters, and the arithmetic between three forms of a
 * value: the host's 0..1 float, the integer within the row's range, and the text. A row's position
 * is the parameter index, and its offset ties it to a byte of PresetRecord. quantizeParameter
 * undoes normalizeParameter for integers within the range. The functions keep no state of their
 * own.
 */
#include "plugin/ParameterTable.h"

#include "engine/preset/PresetBytes.h"
#include "plugin/model/PresetRecord.h"

#include <cmath>
#include <cstdio>

namespace orvan {

namespace {

using namespace preset;
using K = ParameterDisplayKind;
constexpr int32_t kNone = kNoController;
constexpr int32_t kUnbound = kNoRecordOffset;

// Where the bound parameters' bytes lie in the preset record.
constexpr int32_t kFlt = offsetof(PresetRecord, masterFilter);
constexpr int32_t kDly = offsetof(PresetRecord, masterDelay);
constexpr int32_t kRev = offsetof(PresetRecord, reverb);
// The volume byte sits inside a nested section, so its place is the section's offset plus the
// offset within that section.
constexpr int32_t kVolume = offsetof(PresetRecord, prop) + offsetof(PresetPropSection, outputVolume);
constexpr int32_t kFmod = offsetof(PresetRecord, filterModifier);
constexpr int32_t kAmod = offsetof(PresetRecord, ampModifier);

} // namespace

// The order counts: boundParameterOffset takes the first kBoundParameterCount rows as the bound
// ones, so a new bound row belongs before the Automation rows, and moving a row changes its index.
// The two modifier groups run from -127 to 127, a range of 254.
const ParameterInfo parameterTable[kProductParameterCount + 1] = {
    {"Filter.enabled", "mstFlt", kNone, 0, 1, K::EnabledBypass, kFlt + kMasterFilterOn},
    {"Filter.cutoff", "mstCut", 74, 0, 127, K::Integer, kFlt + kMasterFilterCutoff},
    {"Filter.resonance", "mstRes", 71, 0, 127, K::Integer, kFlt + kMasterFilterResonance},
    {"Delay.mix", "delMix", 94, 0, 127, K::Integer, kDly + kDelayMix},
    {"Delay.modulation", "delMod", kNone, 0, 127, K::Integer, kDly + kDelayModulation},
    {"Delay.feedback", "delFbk", 25, 0, 127, K::Integer, kDly + kDelayFeedback},
    {"Delay.lowCut", "delLow", kNone, 0, 127, K::Integer, kDly + kDelayLowCut},
    {"Delay.highCut", "delHigh", 26, 0, 127, K::Integer, kDly + kDelayHighCut},
    {"Reverb.mix", "revMix", 91, 0, 127, K::Integer, kRev + kReverbMix},
    {"Reverb.modulation", "revMod", kNone, 0, 127, K::Integer, kRev + kReverbModulation},
    {"Reverb.decay", "revDec", 27, 0, 127, K::Integer, kRev + kReverbDecay},
    {"Reverb.lowCut", "revLow", kNone, 0, 127, K::Integer, kRev + kReverbLowCut},
    {"Reverb.highCut", "revHigh", kNone, 0, 127, K::Integer, kRev + kReverbHighCut},
    {"Output.volume", "output", 9, 0, 127, K::Integer, kVolume},
    {"FilterModifier.envMod", "fmodEnv", 44, -127, 127, K::Integer, kFmod + kFilterModEnvAmount},
    {"FilterModifier.cutoff", "fmodCut", 45, -127, 127, K::Integer, kFmod + kFilterModCutoff},
    {"FilterModifier.resonance", "fmodRes", 46, -127, 127, K::Integer, kFmod + kFilterModResonance},
    {"FilterModifier.attack", "fmodAtt", 28, -127, 127, K::Integer, kFmod + kFilterModAttack},
    {"FilterModifier.decay", "fmodDec", 29, -127, 127, K::Integer, kFmod + kFilterModDecay},
    {"FilterModifier.sustain", "fmodSus", 30, -127, 127, K::Integer, kFmod + kFilterModSustain},
    {"FilterModifier.release", "fmodRel", 31, -127, 127, K::Integer, kFmod + kFilterModRelease},
    {"AmpModifier.pan", "amodPan", 10, -127, 127, K::Integer, kAmod + kAmpModPan},
    {"AmpModifier.spike", "amodSpk", kNone, -127, 127, K::Integer, kAmod + kAmpModSpike},
    {"AmpModifier.spread", "amodSpr", 8, -127, 127, K::Integer, kAmod + kAmpModSpread},
    {"AmpModifier.attack", "amodAtt", 73, -127, 127, K::Integer, kAmod + kAmpModAttack},
    {"AmpModifier.decay", "amodDec", 75, -127, 127, K::Integer, kAmod + kAmpModDecay},
    {"AmpModifier.sustain", "amodSus", 24, -127, 127, K::Integer, kAmod + kAmpModSustain},
    {"AmpModifier.release", "amodRel", 72, -127, 127, K::Integer, kAmod + kAmpModRelease},
    {"Internal.Automation1", "autSrc1", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation2", "autSrc2", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation3", "autSrc3", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation4", "autSrc4", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation5", "autSrc5", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation6", "autSrc6", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation7", "autSrc7", kNone, 0, 127, K::Integer, kUnbound},
    {"Internal.Automation8", "autSrc8", kNone, 0, 127, K::Integer, kUnbound},
    {nullptr, nullptr, kNone, 0, 0, K::Integer, kUnbound},
};


// The index is tested before the table is read, so a negative index, the terminating row and
// anything past it give kUnbound. Index 27, AmpModifier.release, is the last one looked up.
int32_t boundParameterOffset(int32_t index)
{
    return index >= 0 && index < kBoundParameterCount ? parameterTable[index].recordOffset : kUnbound;
}

float clampParameterValue(float value)
{
    // NaN fails every comparison, so the negated test sends it to 0 together with the negative
    // values; a plain value < 0 would let it through.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

int32_t quantizeParameter(float value, float range, int32_t minimum)
{
    // The added 0.99999 stays below 1, so a value of 1.0 can't step past the maximum. With range
    // 254 and minimum -127, 0.5 gives 127.499995, cut to 127, which is integer 0. A 0..1 switch
    // still reads 0 at exactly 0.5 (0.999995) and turns to 1 just above it.
    const double scaled = std::trunc(double(clampParameterValue(value)) * (double(range) + 0.99999));
    return int32_t(scaled) + minimum;
}

float normalizeParameter(int32_t integer, float range, int32_t minimum)
{
    // The result survives the way back: 64 in 0..127 becomes about 0.5039, which quantizeParameter
    // scales to about 64.504 and cuts to 64.
    return range != 0.0f ? float(integer - minimum) / range : 0.0f;
}

void formatParameterValue(ParameterDisplayKind kind, int32_t integer, float value, char* text, size_t capacity)
{
    if (capacity == 0)
        return;
    // The text is emptied first, so the Empty kind and a value outside the enum leave an empty
    // string.
    text[0] = 0;
    auto pair = [&](const char* on, const char* off) { std::snprintf(text, capacity, "%s", integer != 0 ? on : off); };
    switch (kind) {
    case K::Integer: std::snprintf(text, capacity, "%d", int(integer)); break;
    case K::TrueFalse: pair("true", "false"); break;
    case K::YesNo: pair("yes", "no"); break;
    case K::EnabledBypass: pair("enabled", "bypass"); break;
    case K::Empty: break;
    // Percent and Fraction use the normalised value, not the integer. Here 0.5 gives 50.495 and
    // shows 50%, and 1.0 shows 100%.
    case K::Percent: std::snprintf(text, capacity, "%d%%", int(std::trunc(double(value) * 100.99))); break;
    case K::Fraction: std::snprintf(text, capacity, "%.2f", double(value)); break;
    }
}

} // namespace orvan
