/*
 * Spreads a glide's distance evenly over its length in control ticks.
 */
#include "engine/synth/EngineContext.h"

#include "engine/core/TempoTables.h"

#include <cmath>

namespace orvan {

float EngineContext::glideStep(float distance, int8_t timeByte) const
{
    const float ticks = TempoTables::syncLength(timeByte) / tempo() * host.ticksPerSecond();
    const float d = std::fabs(distance);
    // A glide of one tick or less covers the whole distance in one step.
    return ticks > 1.0f ? d / ticks : d;
}

} // namespace orvan
