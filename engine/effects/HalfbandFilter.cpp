#include "engine/effects/HalfbandFilter.h"

namespace orvan {

void HalfbandFilter::clear()
{
    a_ = Chain{kChainA};
    b_ = Chain{kChainB};
    delayedB_ = 0.0f;
    oddA_ = Phase{kChainA};
    evenB_ = Phase{kChainB};
}

} // namespace orvan
