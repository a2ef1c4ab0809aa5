#include "plugin/ParameterGate.h"

#include <thread>

namespace orvan {

void ParameterGate::close()
{
    closed_.store(true);
    // A writer inside only stores a few values, so this wait always ends soon.
    while (writers_.load() > 0)
        std::this_thread::yield();
}

} // namespace orvan
