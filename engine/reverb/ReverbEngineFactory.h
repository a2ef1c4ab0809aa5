#pragma once

#include "engine/reverb/ReverbEngineBase.h"

#include <cstdint>
#include <memory>

namespace orvan {

enum class ReverbEngineKind : int32_t { Full = 0, Inert = 1 };

// Replaces the engine in slot with a new one of the given kind, configured for the rate,
// block size and quality. False, with the slot empty, for an unknown kind, a failed
// allocation or an engine that could not be built.
bool createReverbEngine(std::unique_ptr<ReverbEngineBase>& slot, float sampleRate, int32_t blockSize,
                        int32_t quality, int32_t kind);

} // namespace orvan
