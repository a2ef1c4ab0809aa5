/*
 * Turns a slot's zone bytes into weight tables by key and velocity, alternating between two
 * buffers so the published one is not written.
 */
#include "engine/synth/ZoneWeights.h"

#include <algorithm>

namespace orvan {

void buildZoneWeights(float (&w)[128], int32_t low, int32_t high, int32_t fadeStart, int32_t fadeEnd)
{
    auto key = [](int32_t k) { return std::clamp(k, 0, 127); };
    low = key(low);
    high = key(high);
    fadeStart = key(fadeStart);
    fadeEnd = key(fadeEnd);
    std::fill(std::begin(w), std::end(w), 0.0f);
    if (low > high)
        std::swap(low, high);
    // A fade bound inside the zone moves to its edge, so neither fade length goes negative.
    fadeStart = std::min(fadeStart, low);
    fadeEnd = std::max(fadeEnd, high);
    for (int32_t k = low; k <= high; ++k)
        w[k] = 1.0f;
    const int32_t below = low - fadeStart;
    // With fade start 57 and low 60, keys 57 to 59 get 0.25, 0.5 and 0.75.
    for (int32_t r = 0; r < below; ++r)
        w[fadeStart + r] = static_cast<float>(r + 1) / static_cast<float>(below + 1);
    const int32_t n = fadeEnd - high;
    for (int32_t k = 1; k <= n; ++k)
        w[high + k] = static_cast<float>(n + 1 - k) / static_cast<float>(n + 1);
}

ZoneWeightTable::ZoneWeightTable()
{
    for (Weights& b : buffers_) {
        std::fill(std::begin(b.key), std::end(b.key), 0.0f);
        std::fill(std::begin(b.velocity), std::end(b.velocity), 0.0f);
    }
}

void ZoneWeightTable::publish(const int8_t (&k)[4], const int8_t (&v)[4])
{
    // Rebuilt only when a zone changed: a render may still read the spare buffer, the one before.
    if (published_ && std::equal(k, k + 4, zones_[0]) && std::equal(v, v + 4, zones_[1]))
        return;
    std::copy(k, k + 4, zones_[0]);
    std::copy(v, v + 4, zones_[1]);
    // Without this flag, a first call with all-zero bytes would match the initial zones_ and leave
    // key 0 at weight 0 instead of 1.
    published_ = true;
    const int32_t spare = 1 - current_.load(std::memory_order_relaxed);
    Weights& b = buffers_[spare];
    buildZoneWeights(b.key, k[1], k[2], k[0], k[3]);
    buildZoneWeights(b.velocity, v[1], v[2], v[0], v[3]);
    // Release pairs with the acquire in current(): a reader that sees this index also sees both
    // finished tables.
    current_.store(spare, std::memory_order_release);
}

} // namespace orvan
