/*
 * Compares the shared generator with an independently computed sequence, then checks its edges:
 * the largest state, a clock that reads zero at seeding, and draws from two threads. The state is
 * static and outlives each test, so a test that expects exact values sets or seeds it first.
 */
#include "engine/core/SharedRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace orvan {
namespace {

uint32_t referenceStep(uint32_t s)
{
    // Independent of the generator: 64-bit arithmetic reduced modulo 2^32.
    return static_cast<uint32_t>((static_cast<uint64_t>(s) * 196314165ull + 907633515ull) % 4294967296ull);
}

TEST(SharedRandom, PinnedSeedGivesTheReferenceSequence)
{
    // value15 is the top 15 bits of the state: 2044445496 >> 17 = 15597.
    struct Case { uint32_t state; int32_t value15; };
    // Precomputed outside the code base for seed 12345.
    const Case cases[] = {{2044445496u, 15597}, {2842275331u, 21684}, {2479683082u, 18918}, {4116937597u, 31409}};
    SharedRandom::setState(12345u);
    uint32_t reference = 12345u;
    for (const Case& c : cases) {
        reference = referenceStep(reference);
        ASSERT_EQ(reference, c.state);
        EXPECT_EQ(SharedRandom::next15(), c.value15);
        EXPECT_EQ(SharedRandom::state(), c.state);
    }
    SharedRandom::setState(12345u);
    EXPECT_FLOAT_EQ(SharedRandom::nextUnit(), 0.47600956f);
    EXPECT_FLOAT_EQ(SharedRandom::nextInclusive(), static_cast<float>(2842275331.0 / 4294967295.0));
}

TEST(SharedRandom, UnitValueStaysBelowOneAtTheTopState)
{
    // The state before 0xFFFFFFFF: multiply by the inverse of the multiplier (Newton's iteration).
    uint32_t inverse = SharedRandom::kMultiplier;
    // An odd number is its own inverse modulo 8, so three bits are right at the start and each
    // round doubles them: 6, 12, 24, 48.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - SharedRandom::kMultiplier * inverse;
    ASSERT_EQ(inverse * SharedRandom::kMultiplier, 1u);
    SharedRandom::setState((0xFFFFFFFFu - SharedRandom::kIncrement) * inverse);
    const float unit = SharedRandom::nextUnit();
    EXPECT_EQ(SharedRandom::state(), 0xFFFFFFFFu);
    // As a float 0xFFFFFFFF rounds up to 2^32, so a plain division by 2^32 would give exactly 1.
    EXPECT_LT(unit, 1.0f);
    EXPECT_GT(unit, 0.9999f);
}

uint32_t clockReads = 0;
uint32_t zeroThenTicks()
{
    return clockReads++ == 0 ? 0u : 0x12345678u;
}

TEST(SharedRandom, SeedReadsTheClockAgainWhenItIsZero)
{
    clockReads = 0;
    SharedRandom::setClock(&zeroThenTicks);
    SharedRandom::seed();
    SharedRandom::setClock(nullptr);
    EXPECT_EQ(clockReads, 2u);
    // This is the second reading with its low half XORed into the high half: 0x1234 ^ 0x5678 =
    // 0x444C.
    EXPECT_EQ(SharedRandom::state(), 0x444C5678u);
}

TEST(SharedRandom, SharedByThreadsWithoutLocks)
{
    SharedRandom::setState(1u);
    auto draw = [] {
        for (int i = 0; i < 20000; ++i)
            (void)SharedRandom::next15();
    };
    std::thread a(draw), b(draw);
    a.join();
    b.join();
    // The interleaving of the threads decides the state, so only the range can be checked.
    const int32_t v = SharedRandom::next15();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 0x7FFF);
}

} // namespace
} // namespace orvan
