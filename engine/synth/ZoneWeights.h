#pragma once

#include <atomic>
#include <cstdint>

namespace orvan {

// Fills 128 weights: 1 inside low..high, linear fades below down from fade start and above
// up to fade end, 0 elsewhere. Every bound is a preset byte and is held to 0..127.
void buildZoneWeights(float (&weights)[128], int32_t low, int32_t high, int32_t fadeStart, int32_t fadeEnd);

// A slot's key-zone and velocity-zone weights. The preset thread builds a new pair in the
// spare buffer and publishes it in one store, so a voice starting meanwhile reads either the
// old pair or the new one, never a half-built table.
class ZoneWeightTable {
public:
    struct Weights {
        float key[128];
        float velocity[128];
    };

    ZoneWeightTable();

    // key and velocity zone bytes: fade start, low, high, fade end.
    void publish(const int8_t (&keyZone)[4], const int8_t (&velocityZone)[4]);
    const Weights& current() const { return buffers_[current_.load(std::memory_order_acquire)]; }

private:
    Weights buffers_[2];
    std::atomic<int32_t> current_{0};
    int8_t zones_[2][4] = {}; // the bytes last published, key and velocity
    bool published_ = false;
};

} // namespace orvan
