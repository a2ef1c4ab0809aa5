#pragma once

#include <cstdint>

namespace orvan {

// How many voices an instance holds: the voice pool, the engine's per-voice parameters and
// every unit's per-voice state are this long.
constexpr int32_t kVoiceCapacity = 160;

} // namespace orvan
