#pragma once

#include "engine/preset/PresetBytes.h"
#include "engine/preset/PresetTypes.h"
#include "plugin/model/PresetRecord.h"

#include <cstdint>

namespace orvan {

// Read access for the engine to the preset record: named sections, scaled bytes and every
// preset-indexed lookup clamped at the place of use.
class PresetView {
public:
    explicit PresetView(const PresetRecord& record) : r_(record) {}

    const PresetRecord& record() const { return r_; }

    static float unit(const int8_t* section, int byte) { return byteUnit(section[byte]); }
    static bool on(const int8_t* section, int byte) { return section[byte] != 0; }

    const int8_t* osc(int slot) const { return r_.osc[clampedIndex(slot, PresetRecord::kOscillatorSlots)]; }
    const LayerSection& layer(int i) const { return r_.layer[clampedIndex(i, PresetRecord::kLayers)]; }
    const InsertSlotSection& layerInsert(int layer, int slot) const { return this->layer(layer).insert[slot & 1]; }
    const InsertSlotSection& masterInsert(int slot) const { return r_.masterInsert[slot & 1]; }

    FilterType filterType(int layer) const { return filterTypeFor(this->layer(layer).filter[preset::kFilterType]); }
    FeatureMatrix features(int layer) const
    {
        return {r_.featureMatrix[clampedIndex(layer, PresetRecord::kLayers)]};
    }
    bool oscillatorBlocked(int slot) const { return r_.oscMatrix[clampedIndex(slot, 4)] != 0; }

    static EffectType effectType(const InsertSlotSection& slot) { return effectTypeFor(slot.header[preset::kInsertType]); }
    // The parameter block of the slot's selected type, or nullptr when the type byte selects none.
    static const int8_t* effectParams(const InsertSlotSection& slot)
    {
        const EffectType t = effectType(slot);
        return t == EffectType::kNone ? nullptr : slot.params[static_cast<int>(t)];
    }

    // Portamento: the preset's mode overrides every layer's unless it is off.
    PortamentoMode portamento(int layer) const
    {
        const PortamentoMode global = portamentoModeFor(r_.portamento[preset::kPortamentoMode]);
        if (global != PortamentoMode::kOff)
            return global;
        if (features(layer).off(FeatureMatrix::kPortamento))
            return PortamentoMode::kOff;
        return portamentoModeFor(this->layer(layer).portamento[preset::kPortamentoMode]);
    }

    float tuning() const { return static_cast<float>(r_.bank.tuning); }
    int polyphony() const { return r_.bank.polyphony; }
    int quality() const { return clampedIndex(r_.bank.renderQuality, 3); }
    // Bit 1 of a module byte switches that module off.
    bool moduleOff(ModuleByte m) const { return (r_.bank.moduleBytes[m] & 2) != 0; }

private:
    const PresetRecord& r_;
};

} // namespace orvan
