/*
 * Checks the base Module by itself and in small trees: the mix gains, the defaults, the spreading
 * of settings from parent to children, and reference counting. Counted units record the rate they
 * receive and how many of them are alive, which shows both that a setting reached them and that
 * clearing a node freed them or let them live. The live count is shared between tests, so units
 * left over from one would disturb the next.
 */
#include "plugin/model/Module.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvan;

namespace {

struct Counted : Module {
    static inline int alive = 0;
    bool accept = true;
    float seenRate = 0.0f;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    bool setSampleRate(float rate) override
    {
        // The base call must stay, because it hands the rate on to the children; without it c,
        // which hangs below b, would never see the rate.
        seenRate = rate;
        Module::setSampleRate(rate);
        return accept;
    }
};

} // namespace

TEST(Module, MixGains)
{
    const struct {
        // Wet and dry are the sine and cosine of x times a quarter turn, so their squares add up
        // to 1. At x = 0.25 the angle is 22.5 degrees: 0.383 wet and 0.924 dry.
        float x, wet, dry;
    } cases[] = {{1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.70710678f, 0.70710678f}, {0.25f, 0.38268343f, 0.92387953f}};
    for (const auto& c : cases) {
        Module m;
        m.setMix(c.x);
        EXPECT_NEAR(m.wet(), c.wet, 2e-6f) << c.x;
        EXPECT_NEAR(m.dry(), c.dry, 2e-6f) << c.x;
    }
    Module m;
    m.setMix(1.0f);
    EXPECT_EQ(m.dry(), 0.0f); // exactly, not a residue of the polynomial
}

TEST(Module, DefaultsAndTuning)
{
    Module m;
    EXPECT_EQ(m.sampleRate(), 0.0f);
    EXPECT_EQ(m.tempo(), 120.0f);
    EXPECT_EQ(m.references(), 1);
    EXPECT_NEAR(m.noteZeroFrequency(), 8.1758f, 1e-4f);
    m.setTuning(432.0f);
    // Key 0 scales with the tuning pitch: 432 / 440 * 8.1758 is about 8.027 Hz.
    EXPECT_NEAR(m.noteZeroFrequency(), 432.0f / 440.0f * 8.1758f, 1e-4f);
}

TEST(Module, ConfigurationReachesEveryChildAndCombinesResults)
{
    Module root;
    auto* a = new Counted;
    auto* b = new Counted;
    auto* c = new Counted;
    // adoptChild takes over the reference that came with new, so the test deletes nothing itself.
    root.adoptChild(a);
    root.adoptChild(b);
    b->adoptChild(c);
    EXPECT_TRUE(root.setSampleRate(48000.0f));
    b->accept = false;
    EXPECT_FALSE(root.setSampleRate(44100.0f));
    for (Counted* m : {a, b, c})
        EXPECT_EQ(m->seenRate, 44100.0f); // every child still gets the rate
    EXPECT_EQ(root.sampleRate(), 44100.0f);
    float scratch[16 * 8];
    root.setScratchBuffers(scratch, 8);
    // Buffers lie a stride of 8 floats apart, so number 3 starts at 3 * 8 = 24.
    EXPECT_EQ(c->scratchBuffer(3), scratch + 24);
    root.setBlockSize(528);
    root.setControlRate(1000.0f);
    root.setTempo(90.0f);
    EXPECT_EQ(c->blockSize(), 528);
    EXPECT_EQ(c->controlRate(), 1000.0f);
    EXPECT_EQ(c->tempo(), 90.0f);
    root.children().clear();
    EXPECT_EQ(Counted::alive, 0); // the tree held the only references
}

TEST(Module, ClearingKeepsMemberUnitsAlive)
{
    Counted member; // a unit owned by a larger object keeps its creator's reference
    {
        Module node;
        // Unlike adoptChild, this adds a reference of the node's own. Clearing gives back just
        // that one, so a unit that was not allocated with new is not deleted.
        node.appendChild(&member);
        EXPECT_EQ(member.references(), 2);
        EXPECT_EQ(member.parent(), &node);
        node.children().clear();
    }
    EXPECT_EQ(member.references(), 1);
    EXPECT_EQ(Counted::alive, 1);
}

TEST(Module, VoiceArraysAndParameters)
{
    Module m;
    m.setParameterCount(7);
    EXPECT_TRUE(m.setVoiceCount(160));
    EXPECT_EQ(m.voiceCount(), 160);
    // Steps of 53 visit voices 0, 53, 106 and 159, which includes the first and the last of the
    // 160.
    for (int v = 0; v < 160; v += 53)
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(m.voiceValue(v, i), 0.0f);
    m.setParameter(3, 0.25f);
    m.setParameter(7, 1.0f); // outside the count: ignored
    m.setParameter(-1, 1.0f);
    EXPECT_EQ(m.value(3), 0.25f);
    EXPECT_FALSE(m.changed(3));
    EXPECT_EQ(m.processValue(0.7f, 0, 0), 0.7f);
    EXPECT_TRUE(m.isVoiceActive(5));
    EXPECT_FALSE(m.isActive());
    EXPECT_TRUE(m.activate()); // no children
    EXPECT_TRUE(m.setVoiceCount(0));
}
