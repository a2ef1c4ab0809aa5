/*
 * Builds the process-wide state on the first call, once even across threads.
 */
#include "plugin/SharedState.h"

namespace orvan {

SharedState& sharedState()
{
    static SharedState state;
    return state;
}

} // namespace orvan
