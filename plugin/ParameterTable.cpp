#include "plugin/ParameterTable.h"

#include "plugin/model/PresetRecord.h"

#include <cmath>
#include <cstdio>

namespace orvan {

namespace {

using K = ParameterDisplayKind;
constexpr int32_t kNone = kNoController;

} // namespace

const ParameterInfo parameterTable[kProductParameterCount + 1] = {
    {"Filter.enabled", "mstFlt", kNone, 0, 1, K::EnabledBypass, 0},
    {"Filter.cutoff", "mstCut", 74, 0, 127, K::Integer, 0},
    {"Filter.resonance", "mstRes", 71, 0, 127, K::Integer, 0},
    {"Delay.mix", "delMix", 94, 0, 127, K::Integer, 0},
    {"Delay.modulation", "delMod", kNone, 0, 127, K::Integer, 0},
    {"Delay.feedback", "delFbk", 25, 0, 127, K::Integer, 0},
    {"Delay.lowCut", "delLow", kNone, 0, 127, K::Integer, 0},
    {"Delay.highCut", "delHigh", 26, 0, 127, K::Integer, 0},
    {"Reverb.mix", "revMix", 91, 0, 127, K::Integer, 0},
    {"Reverb.modulation", "revMod", kNone, 0, 127, K::Integer, 0},
    {"Reverb.decay", "revDec", 27, 0, 127, K::Integer, 0},
    {"Reverb.lowCut", "revLow", kNone, 0, 127, K::Integer, 0},
    {"Reverb.highCut", "revHigh", kNone, 0, 127, K::Integer, 0},
    {"Output.volume", "output", 9, 0, 127, K::Integer, 0},
    {"FilterModifier.envMod", "fmodEnv", 44, -127, 127, K::Integer, 0},
    {"FilterModifier.cutoff", "fmodCut", 45, -127, 127, K::Integer, 0},
    {"FilterModifier.resonance", "fmodRes", 46, -127, 127, K::Integer, 0},
    {"FilterModifier.attack", "fmodAtt", 28, -127, 127, K::Integer, 0},
    {"FilterModifier.decay", "fmodDec", 29, -127, 127, K::Integer, 0},
    {"FilterModifier.sustain", "fmodSus", 30, -127, 127, K::Integer, 0},
    {"FilterModifier.release", "fmodRel", 31, -127, 127, K::Integer, 0},
    {"AmpModifier.pan", "amodPan", 10, -127, 127, K::Integer, 0},
    {"AmpModifier.spike", "amodSpk", kNone, -127, 127, K::Integer, 0},
    {"AmpModifier.spread", "amodSpr", 8, -127, 127, K::Integer, 0},
    {"AmpModifier.attack", "amodAtt", 73, -127, 127, K::Integer, 0},
    {"AmpModifier.decay", "amodDec", 75, -127, 127, K::Integer, 0},
    {"AmpModifier.sustain", "amodSus", 24, -127, 127, K::Integer, 0},
    {"AmpModifier.release", "amodRel", 72, -127, 127, K::Integer, 0},
    {"Internal.Automation1", "autSrc1", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation2", "autSrc2", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation3", "autSrc3", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation4", "autSrc4", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation5", "autSrc5", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation6", "autSrc6", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation7", "autSrc7", kNone, 0, 127, K::Integer, 0},
    {"Internal.Automation8", "autSrc8", kNone, 0, 127, K::Integer, 0},
    {nullptr, nullptr, kNone, 0, 0, K::Integer, 0},
};

namespace {

constexpr int32_t kFlt = offsetof(PresetRecord, masterFilter);
constexpr int32_t kDly = offsetof(PresetRecord, masterDelay);
constexpr int32_t kRev = offsetof(PresetRecord, reverb);
constexpr int32_t kVolume = offsetof(PresetRecord, prop) + offsetof(PresetPropSection, outputVolume);
constexpr int32_t kFmod = offsetof(PresetRecord, filterModifier);
constexpr int32_t kAmod = offsetof(PresetRecord, ampModifier);

constexpr int32_t kBoundOffsets[kBoundParameterCount] = {
    kFlt + 0, kFlt + 2, kFlt + 3,                                     // master filter
    kDly + 2, kDly + 7, kDly + 4, kDly + 6, kDly + 5,                 // master delay
    kRev + 2, kRev + 7, kRev + 3, kRev + 5, kRev + 6,                 // reverb
    kVolume,                                                          // output volume
    kFmod + 1, kFmod + 2, kFmod + 3, kFmod + 4, kFmod + 5, kFmod + 6, kFmod + 7, // filter modifier
    kAmod + 1, kAmod + 2, kAmod + 3, kAmod + 4, kAmod + 5, kAmod + 6, kAmod + 7, // amp modifier
};

} // namespace

int32_t boundParameterOffset(int32_t index)
{
    return index >= 0 && index < kBoundParameterCount ? kBoundOffsets[index] : -1;
}

float clampParameterValue(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

int32_t quantizeParameter(float value, float range, int32_t minimum)
{
    const double scaled = std::trunc(double(clampParameterValue(value)) * (double(range) + 0.99999));
    return int32_t(scaled) + minimum;
}

float normalizeParameter(int32_t integer, float range, int32_t minimum)
{
    return range != 0.0f ? float(integer - minimum) / range : 0.0f;
}

void formatParameterValue(ParameterDisplayKind kind, int32_t integer, float value, char* text, size_t capacity)
{
    if (capacity == 0)
        return;
    text[0] = 0;
    auto pair = [&](const char* on, const char* off) { std::snprintf(text, capacity, "%s", integer != 0 ? on : off); };
    switch (kind) {
    case K::Integer: std::snprintf(text, capacity, "%d", int(integer)); break;
    case K::TrueFalse: pair("true", "false"); break;
    case K::YesNo: pair("yes", "no"); break;
    case K::EnabledBypass: pair("enabled", "bypass"); break;
    case K::Empty: break;
    case K::Percent: std::snprintf(text, capacity, "%d%%", int(std::trunc(double(value) * 100.99))); break;
    case K::Fraction: std::snprintf(text, capacity, "%.2f", double(value)); break;
    }
}

} // namespace orvan
