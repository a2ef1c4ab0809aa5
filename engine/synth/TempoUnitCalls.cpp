#include "engine/modulation/TranceGate.h"
#include "engine/synth/EngineContext.h"
#include "engine/synth/UnitCalls.h"

// The trance gates' calls: their timing follows the host's tempo and the control rate, their
// shape the matrix's modulation and the global gate's shuffle.

namespace orvan {

void UnitCalls::startTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record)
{
    TranceGate::start(state, record, c.host.tempo(), c.host.ticksPerSecond());
}

void UnitCalls::advanceTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record)
{
    TranceGate::advance(state, record, c.host.tempo(), c.host.ticksPerSecond());
}

void UnitCalls::applyTranceGate(const EngineContext& c, TranceGateState& state, const int8_t* record, float** pair,
                                int32_t frames)
{
    const ModDestinations& mod = c.state.mod;
    TranceGateInputs inputs;
    inputs.globalShuffle = boundByte(c.record.tranceGate[preset::kGateShuffle]);
    inputs.shuffleMod = mod[dest::kGateShuffle];
    inputs.mixMod = mod[dest::kGateMix];
    inputs.contourMod = mod[dest::kGateContour];
    inputs.widthMod = mod[dest::kGateWidth];
    const float rate = c.host.sampleRate();
    inputs.rampFactor = rate > 0.0f ? 44100.0f / rate : 1.0f;
    TranceGate::apply(pair, state, record, inputs, frames);
}

} // namespace orvan
