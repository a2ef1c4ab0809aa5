/*
 * Builds an engine of the requested kind and configures it before the caller sees success.
 */
#include "engine/reverb/ReverbEngineFactory.h"

#include "engine/reverb/InertReverbEngine.h"
#include "engine/reverb/ReverbEngine.h"

#include <new>

namespace orvan {

bool createReverbEngine(std::unique_ptr<ReverbEngineBase>& slot, float sampleRate, int32_t blockSize,
                        int32_t quality, int32_t kind)
{
    // The old engine is destroyed before the new one is allocated, so a failure does not bring it
    // back.
    slot.reset();
    if (kind == static_cast<int32_t>(ReverbEngineKind::Full))
        slot.reset(new (std::nothrow) ReverbEngine());
    else if (kind == static_cast<int32_t>(ReverbEngineKind::Inert))
        slot.reset(new (std::nothrow) InertReverbEngine());
    if (!slot)
        return false;
    // The nothrow allocation reports only a missing object; isValid() covers a failure inside the
    // constructor.
    if (!slot->isValid()) {
        slot.reset();
        return false;
    }
    slot->setSampleRate(sampleRate);
    slot->setQuality(quality);
    slot->setBlockSize(blockSize);
    return true;
}

} // namespace orvan
