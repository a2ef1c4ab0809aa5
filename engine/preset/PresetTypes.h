#pragma once

#include "engine/preset/PresetScaling.h"
#include "engine/synth/BoundBytes.h"

#include <cstdint>

namespace orvan {

// The insert effect a slot's type byte selects.
enum class EffectType : int8_t {
    kNone = -1,
    kChorus = 0, kFlanger, kPhaser, kEnsemble, kDegrader, kDistortion, kAnalogPhaser, kStereoEnhancer,
    kRingMod, kGate, kCompressor,
};
constexpr int kEffectTypeCount = 11;

// A type byte outside 0..10 selects no effect: the slot runs nothing.
inline EffectType effectTypeFor(int8_t byte)
{
    return byte >= 0 && byte < kEffectTypeCount ? static_cast<EffectType>(byte) : EffectType::kNone;
}

enum class VoiceFilterKind : uint8_t { kStateVariable, kMulti, kComb };

struct FilterType {
    VoiceFilterKind module;
    int8_t mode;
};
constexpr int kFilterTypeCount = 28;

// Types 0..11 state-variable modes, 12..23 multi-stage modes, 24..27 comb modes.
inline FilterType filterTypeFor(int8_t byte)
{
    const int t = clampedIndex(byte, kFilterTypeCount);
    if (t < 12)
        return {VoiceFilterKind::kStateVariable, static_cast<int8_t>(t)};
    if (t < 24)
        return {VoiceFilterKind::kMulti, static_cast<int8_t>(t - 12)};
    return {VoiceFilterKind::kComb, static_cast<int8_t>(t - 24)};
}

enum class PortamentoMode : int8_t { kOff = 0, kAlways, kLegato, kLegatoNoRestart };

inline PortamentoMode portamentoModeFor(int8_t byte)
{
    return static_cast<PortamentoMode>(clampedIndex(byte, 4));
}

// One layer's row of switches, each turning something off for that layer; the editor
// switches them while the audio thread reads them.
struct FeatureMatrix {
    enum Switch : int { kLayer, kPortamento, kArpeggiator, kInsert0, kInsert1, kTranceGate, kDelay, kCount };

    const int8_t* row;

    bool off(Switch s) const { return boundByte(row[s]) != 0; }
};

} // namespace orvan
