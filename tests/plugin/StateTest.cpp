/*
 * Checks the plug-in's small state and text helpers directly, without a host or synth instance.
 * The pool and channel tests are sequences in which each step runs on the state left by the one
 * before, so moving a step changes what later expectations mean. The other tests run tables of
 * independent inputs.
 */
#include "plugin/model/AudibleLength.h"
#include "plugin/model/ChannelState.h"
#include "plugin/SettingText.h"
#include "plugin/model/SkinName.h"
#include "plugin/model/VoicePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvan;

TEST(VoicePool, HandsOutFromTheTopAndFillsHoles)
{
    VoicePool pool;
    ASSERT_EQ(pool.resize(160), 160);
    std::vector<Voice*> voices;
    for (int i = 0; i < 160; ++i) {
        Voice* v = pool.allocate();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->slot, 159 - i);
        EXPECT_EQ(v->activeIndex, i);
        EXPECT_TRUE(v->gate);
        voices.push_back(v);
    }
    EXPECT_EQ(pool.allocate(), nullptr);
    // This empties active position 0, and the last active voice, voices[159], moves into it, so
    // the active list stays dense at 159 entries.
    pool.release(voices[0]);
    EXPECT_EQ(pool.active(0), voices[159]);
    EXPECT_EQ(voices[159]->activeIndex, 0);
    EXPECT_EQ(pool.activeCount(), 159);
    // Releasing it again, or a record of no pool, changes nothing.
    pool.release(voices[0]);
    Voice stranger{};
    pool.release(&stranger);
    pool.release(nullptr);
    EXPECT_EQ(pool.activeCount(), 159);
    EXPECT_EQ(pool.freeCount(), 1);
    // The only free record is the one just released, so the same pointer comes back, now at the
    // end of the active list.
    EXPECT_EQ(pool.allocate(), voices[0]);
    EXPECT_EQ(pool.allocate(), nullptr);
    pool.release(pool.active(159)); // the last active one leaves no hole to fill
    EXPECT_EQ(pool.active(159), nullptr);
    EXPECT_EQ(pool.active(0), voices[159]);
    // 159 voices are active here, so the 160 returned matches the pool size, not the number of
    // voices released.
    EXPECT_EQ(pool.reset(), 160);
    EXPECT_EQ(pool.activeCount(), 0);
    EXPECT_EQ(pool.resize(0), 0);
    EXPECT_EQ(pool.allocate(), nullptr);
}

TEST(ChannelState, DefaultsAfterConstructionAndReset)
{
    ChannelState c;
    EXPECT_EQ(c.controllers[7], 0.0f); // construction clears even the reset's defaults
    EXPECT_EQ(c.firstNote, -1);
    EXPECT_EQ(c.lowestNote, 127);
    EXPECT_EQ(c.highestNote, -1);
    c.controllers[1] = 0.4f;
    c.pressure = 0.5f;
    c.reset();
    const struct {
        int number;
        float value;
    } defaults[] = {{7, 1.0f}, {8, 0.5f}, {10, 0.5f}, {11, 1.0f}, {64, 0.0f}, {1, 0.4f}};
    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ(c.controllers[d.number], d.value) << d.number;
    EXPECT_FLOAT_EQ(c.pressure, 0.5f);
    EXPECT_EQ(std::vector<int>(c.splitKeys, c.splitKeys + 5), (std::vector<int>{36, 48, 60, 72, 84}));
}

TEST(ChannelState, HeldKeysInOrder)
{
    ChannelState c;
    // In these cases pressKey returns how many keys were held before the press; pressing 60 again
    // below gives 2 because 60 itself still counts.
    EXPECT_EQ(c.pressKey(60, 100), 0);
    EXPECT_EQ(c.pressKey(64, 90), 1);
    EXPECT_EQ(c.pressKey(67, 80), 2);
    EXPECT_EQ(c.releaseKey(67, 30), 2);
    EXPECT_EQ(c.lowestNote, 60);
    EXPECT_EQ(c.highestNote, 64);
    EXPECT_EQ(c.lastNote, 64);
    // A release stores its velocity negated, so the sign tells a released key from a held one.
    EXPECT_EQ(c.keyVelocity[67], -30);
    // A held key is released and appended again.
    EXPECT_EQ(c.pressKey(60, 110), 2);
    EXPECT_EQ(c.order[0], 64);
    EXPECT_EQ(c.order[1], 60);
    EXPECT_EQ(c.firstNote, 64);
    EXPECT_EQ(c.lastNote, 60);
    EXPECT_EQ(c.keyVelocity[60], 110);
    c.releaseKey(60, 0);
    c.releaseKey(64, 0);
    EXPECT_EQ(c.heldCount, 0);
    EXPECT_EQ(c.lowestNote, 127);
    // The empty range is not quite the initial one: lowestNote is 127 again, but highestNote ends
    // at 0 where a new object has -1.
    EXPECT_EQ(c.highestNote, 0);
    // Ranges and keys outside 0..127.
    c.velocityHigh = 99;
    EXPECT_EQ(c.pressKey(60, 100), 0);
    EXPECT_EQ(c.heldCount, 0);
    // Velocity 50 is below velocityHigh, so this key is refused for its number alone.
    EXPECT_EQ(c.pressKey(200, 50), 0);
    EXPECT_EQ(c.releaseKey(-1, 50), 0);
}

TEST(ChannelState, ResetForgetsManyHeldKeys)
{
    ChannelState c;
    for (int k = 0; k < 40; ++k)
        c.pressKey(k, 100);
    c.reset();
    EXPECT_EQ(c.heldCount, 0);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(c.keyVelocity[k], 0) << k;
}

TEST(SettingText, IntegersAndBooleans)
{
    // Leading blanks and a sign are accepted, parsing stops at the first non-digit, and no digits
    // give 0. Values beyond 32 bits clamp to the nearer limit.
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"42", 42}, {"  -7", -7}, {"+3x", 3}, {"x3", 0}, {"", 0}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const auto& c : ints)
        EXPECT_EQ(settingToInt(c.text), c.value) << c.text;
    // Unlike the integer parser, this one does not skip a leading blank, so " true" is false.
    const struct {
        const char* text;
        bool value;
    } bools[] = {{"true", true}, {"TRUE", true}, {"Yes", true}, {"1", true}, {"false", false}, {"0", false}, {"on", false}, {" true", false}, {"", false}};
    for (const auto& c : bools)
        EXPECT_EQ(settingToBool(c.text), c.value) << c.text;
}

TEST(SkinName, BaseNameOfAPackage)
{
    // A dot is cut only with three characters after it: "v1.234" loses its ending, "v1.2" and
    // "Dark.skin" keep theirs. A colon ends the path only when there is no slash, hence "b:c".
    const struct {
        const char* name;
        const char* base;
    } cases[] = {
        {"Ilsom 2", "Ilsom 2"}, {"Dark.osk", "Dark"}, {"skins/Dark.osk", "Dark"}, {"C:Dark.osk", "Dark"},
        {"a/b:c.osk", "b:c"}, {"Dark.skin", "Dark.skin"}, {"v1.2", "v1.2"}, {"v1.234", "v1"}, {"", ""},
    };
    for (const auto& c : cases) {
        char out[64];
        skinBaseName(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.base) << c.name;
    }
}

TEST(AudibleLength, FromTheFirstAudibleSample)
{
    std::vector<float> silent(16, 0.0f), left(16, 0.0f), right(16, 0.0f);
    left[5] = -3.0517578125e-05f; // exactly 2^-15 counts
    right[2] = 0.5f;
    // Just below 2^-15, about 3.05e-05, so no sample counts as audible.
    std::vector<float> quiet(16, 3.0e-05f);
    // The length runs from the first audible sample to the end: left[5] gives 16 - 5 = 11,
    // right[2] gives 14. In the first case the right channel's earlier sample does not lengthen
    // the result.
    const struct {
        const float* l;
        const float* r;
        int32_t length;
    } cases[] = {
        {left.data(), right.data(), 11}, {silent.data(), right.data(), 14}, {silent.data(), nullptr, 0},
        {quiet.data(), silent.data(), 0}, {silent.data(), silent.data(), 0},
    };
    for (const auto& c : cases) {
        const float* pair[2] = {c.l, c.r};
        EXPECT_EQ(audibleLength(pair, 16), c.length);
    }
}
