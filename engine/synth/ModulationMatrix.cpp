/*
 * Rebuilds the destination sums at each control tick from the matrix records. Every usable record
 * reads one source, scales it by amount / 127 and adds it to its destination, so records that
 * share a destination add up. The list of destinations written is kept until the next update,
 * which zeroes those entries before it adds anything.
 */
#include "engine/synth/ModulationMatrix.h"

#include "engine/preset/PresetBytes.h"
#include "plugin/model/ChannelState.h"

#include <type_traits>

namespace orvan {

float ModulationMatrix::sourceValue(int32_t s) const
{
    const ChannelState* ch = c_.state.modChannel;
    switch (s) {
    case source::kModWheel:
    case source::kModWheelInverted:
        return ch ? ch->controllers[1] : 0.0f;
    case source::kPressure:
    case source::kPressureInverted:
        return ch ? ch->pressure : 0.0f;
    case source::kPitchBend:
        return ch ? ch->pitchBend : 0.0f;
    case source::kGlobalLfo1:
    case source::kGlobalLfo2:
        return c_.state.master.globalLfo[s - source::kGlobalLfo1].value(0);
    default:
        break;
    }
    if (s >= source::kControllerFirst && s < source::kAutomationFirst)
        return ch ? ch->controllers[source::kFirstController + s - source::kControllerFirst] : 0.0f;
    if (s >= source::kAutomationFirst && s < source::kGlobalLfo1)
        return c_.host.hostParameter(source::kFirstAutomationParameter + s - source::kAutomationFirst);
    return 0.0f;
}

void ModulationMatrix::update()
{
    static_assert(std::extent_v<decltype(PresetRecord::modSlot)> == kRecords);
    ModDestinations& mod = c_.state.mod;
    for (int32_t i = 0; i < addedCount_; ++i)
        mod.sum[added_[i]] = 0.0f;
    addedCount_ = 0;
    for (const auto& slot : c_.record.modSlot) {
        const auto r = boundSection(slot);
        const int32_t s = r[preset::kModSource];
        const int32_t amount = r[preset::kModAmount];
        const int32_t d = r[preset::kModDestination];
        if (s < 1 || s > source::kLast || amount == 0 || d < 1 || d > ModDestinations::kCount)
            continue;
        float x = sourceValue(s);
        // Squared before the inversion and the amount: a plain source of 0.5 at amount 127 adds
        // 0.25 here and 0.5 elsewhere.
        if (d == dest::kLayerLevel)
            x *= x;
        // With no channel the plain value is 0, so an inverted source then gives 1.
        if (s == source::kModWheelInverted || s == source::kPressureInverted)
            x = 1.0f - x;
        mod.sum[d] += static_cast<float>(amount) / 127.0f * x;
        // One entry per used record, so kRecords bounds the list; a repeated destination is just
        // zeroed twice.
        added_[addedCount_++] = d;
    }
}

} // namespace orvan
