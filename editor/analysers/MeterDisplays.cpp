/*
 * Turns raw meter, load, voice and memory figures into lamp brightness and bounded display values.
 * Only the lamps carry state between calls; the other results depend on the arguments alone.
 */
#include "editor/analysers/MeterDisplays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvan {

namespace {
constexpr double kMeterCurve = 0.6 * 2.0 * std::numbers::pi;
constexpr float kLampScale = 7.99f;
constexpr int32_t kMaxLoadPercent = 999;
constexpr uint64_t kMebibyte = 1048576;
} // namespace

void LevelLamps::update(float meter, float decay)
{
    if (!std::isfinite(meter) || meter < 0.0f)
        meter = 0.0f;
    if (!std::isfinite(decay) || decay < 0.0f)
        decay = 0.0f;
    // A meter of 0.25 gives e of about 4.88: lamps 0 to 3 are full and lamp 4 shows at least 0.88.
    const float e = std::clamp(float((1.0 - std::exp(-kMeterCurve * meter)) * kLampScale), 0.0f, kLampScale);
    const int lit = std::clamp(int(e), 0, kLamps - 1);
    for (int i = 0; i < lit; ++i)
        value[i] = 1.0f;
    value[lit] = std::max(std::max(value[lit] - decay, 0.0f), e - float(lit));
    for (int i = lit + 1; i < kLamps; ++i)
        value[i] = std::max(value[i] - decay, 0.0f);
}

int32_t loadPercent(float load)
{
    if (!std::isfinite(load) || load <= 0.0f)
        return 0;
    // Limited while still a double, so a huge load cannot overflow the conversion.
    return int32_t(std::min(std::trunc(double(load) * 100.0 + 0.25), double(kMaxLoadPercent)));
}

DisplayValue voiceDisplay(int32_t active, int32_t limit)
{
    limit = std::max(limit, 0);
    return {0, limit, 0, std::clamp(active, 0, limit)};
}

DisplayValue memoryDisplay(uint64_t totalBytes)
{
    // Whole and remaining mebibytes are scaled separately so the byte count times ten cannot
    // overflow; 1.5 MiB gives 10 + 5 = 15 tenths.
    const uint64_t tenths = totalBytes / kMebibyte * 10 + totalBytes % kMebibyte * 10 / kMebibyte;
    if (tenths < 100)
        return {0, 9999, 1, int32_t(tenths)};
    return {0, 999, 0, int32_t(std::min<uint64_t>(tenths / 10, INT32_MAX))};
}

} // namespace orvan
