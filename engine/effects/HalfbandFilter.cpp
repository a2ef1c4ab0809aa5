/*
 * Returns both halfband filters to silence by rebuilding their chains with zeroed histories and
 * the same coefficients.
 */
#include "engine/effects/HalfbandFilter.h"

namespace orvan {

void HalfbandFilter::clear()
{
    a_ = Chain{kChainA};
    b_ = Chain{kChainB};
    delayedB_ = 0.0f;
}

void HalfbandDecimator::clear()
{
    a_ = Phase{HalfbandFilter::kChainA};
    b_ = Phase{HalfbandFilter::kChainB};
}

} // namespace orvan
