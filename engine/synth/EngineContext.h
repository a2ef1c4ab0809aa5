#pragma once

#include "engine/preset/PresetBytes.h"
#include "engine/preset/PresetTypes.h"
#include "engine/synth/EngineHost.h"
#include "engine/synth/EngineState.h"
#include "engine/synth/UnitCalls.h"
#include "plugin/model/PresetRecord.h"

#include <cstdint>

namespace orvan {

// What every part of the engine works on: the plug-in around it, the preset record and the
// engine's members. The record is read without a lock; a change shows at the next read.
struct EngineContext {
    EngineHost& host;
    PresetRecord& record;
    EngineState& state;

    static constexpr float kDefaultTempo = 120.0f;

    FeatureMatrix features(int32_t layer) const { return {record.featureMatrix[layer]}; }

    // The preset's portamento when its mode is on, else the layer's unless switched off.
    const int8_t* portamentoRecord(int32_t layer) const
    {
        if (boundByte(record.portamento[preset::kPortamentoMode]) != 0)
            return record.portamento;
        const int8_t* own = record.layer[layer].portamento;
        if (own[preset::kPortamentoMode] != 0 && !features(layer).off(FeatureMatrix::kPortamento))
            return own;
        return nullptr;
    }
    static PortamentoMode portamentoMode(const int8_t* port)
    {
        return port ? portamentoModeFor(boundByte(port[preset::kPortamentoMode])) : PortamentoMode::kOff;
    }

    // The preset's arpeggiator when on, else the layer's unless switched off.
    const int8_t* arpRecord(int32_t layer) const
    {
        if (boundByte(record.arpeggiator[preset::kArpOn]) != 0)
            return record.arpeggiator;
        const int8_t* own = record.layer[layer].arpeggiator;
        if (own[preset::kArpOn] != 0 && !features(layer).off(FeatureMatrix::kArpeggiator))
            return own;
        return nullptr;
    }

    bool ampModifierActive() const
    {
        return boundByte(record.ampModifier[preset::kAmpModOn]) != 0 && !moduleOff(kModuleAmpModifier);
    }
    bool filterModifierActive() const
    {
        return boundByte(record.filterModifier[preset::kFilterModOn]) != 0 && !moduleOff(kModuleFilterModifier);
    }
    bool moduleOff(ModuleByte m) const { return (boundByte(record.bank.moduleBytes[m]) & 2) != 0; }

    // The host's tempo; a host that reports none (0 or less) plays at 120 bpm.
    float tempo() const
    {
        const float t = host.tempo();
        return t > 0.0f ? t : kDefaultTempo;
    }
    // Semitones per control tick that cover distance in the glide time of the byte.
    float glideStep(float distance, int8_t timeByte) const;
};

} // namespace orvan
