#include "engine/core/CpuLanes.h"
#include "engine/oscillator/HeldMix.h"
#include "engine/oscillator/MixKernels.h"
#include "tests/engine/TestNoise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace orvan {
namespace {

constexpr int32_t kMaxFrames = 110;
constexpr int32_t kVoices = mix::HeldRun::kMaxVoices;

using enginetest::noise;

std::vector<uint32_t> bits(const std::vector<float>& v)
{
    std::vector<uint32_t> b(v.size());
    std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
    return b;
}

// A held run gives, on either lane width, the bits of adding its voices one after the other
// with add and addScaled into a bus (cleared first when from zero), and writes nothing past
// the frames: every length up to two 48-sample passes and more, runs of 0 to 8 voices, scaled or not,
// with signed zeros, subnormals and a NaN among the samples.
TEST(HeldRun, GivesTheBitsOfTheVoicesAddedInTurn)
{
    std::vector<float> source = noise(static_cast<size_t>(kVoices) * kMaxFrames + 8, 11u);
    source[3] = -0.0f;
    source[kMaxFrames + 5] = std::numeric_limits<float>::denorm_min();
    source[2 * kMaxFrames + 9] = std::numeric_limits<float>::quiet_NaN();
    source[3 * kMaxFrames + 40] = -0.0f;
    const std::vector<float> before = noise(kMaxFrames + 8, 12u);
    for (int32_t count = 0; count <= kVoices; ++count)
        for (bool fromZero : {false, true})
            for (int32_t frames = 0; frames <= kMaxFrames; ++frames) {
                mix::HeldRun run;
                std::vector<float> expected = before;
                if (fromZero)
                    std::memset(expected.data(), 0, static_cast<size_t>(frames) * sizeof(float));
                for (int32_t k = 0; k < count; ++k) {
                    // Voices sit at odd offsets; every third is unscaled, one gain is -0.
                    const float* from = source.data() + k * kMaxFrames + k % 3;
                    const bool scaled = k % 3 != 1;
                    const float gain = k == 4 ? -0.0f : 0.9f - 0.13f * static_cast<float>(k);
                    if (scaled)
                        run.push(from, gain);
                    else
                        run.pushUnscaled(from);
                    if (scaled)
                        mix::addScaled(from, expected.data(), frames, gain);
                    else
                        mix::add(from, expected.data(), frames);
                }
                for (bool avx2 : {false, true}) {
                    setAvx2LanesAllowed(avx2);
                    std::vector<float> out = before;
                    mix::addHeldRun(run, out.data(), frames, fromZero);
                    ASSERT_EQ(bits(out), bits(expected))
                        << count << " voices, " << frames << " frames, from zero " << fromZero << ", avx2 " << avx2;
                }
                setAvx2LanesAllowed(true);
            }
}

} // namespace
} // namespace orvan
