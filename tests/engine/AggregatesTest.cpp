/*
 * Checks how the engine's building blocks are wired, what values they start with, and how raw
 * preset numbers become usable selections and scalings. The first two tests build a whole Engine
 * on the heap: one hangs its units under two parent modules and reads back the child names, the
 * other inspects freshly built layers and the master section. The remaining tests feed preset
 * values through the lookup functions, with inputs beyond the valid range, so that a damaged or
 * foreign preset byte has a defined result.
 */
#include "engine/aggregates/EnginePlacement.h"
#include "engine/preset/PresetScaling.h"
#include "engine/preset/PresetTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvan {
namespace {

struct Engine {
    OscillatorSlot slots[kEngineSlots];
    Layer layers[kEngineLayers];
    MasterSection master;
};

std::vector<std::string> childNames(const Module& node)
{
    std::vector<std::string> names;
    // A module may have no name; it is stored as an empty string because building a std::string
    // from a null pointer is undefined. The entry still counts, so list positions stay right.
    node.children().forEach([&](Module& m) { names.push_back(m.name() ? m.name() : ""); });
    return names;
}

TEST(EnginePlacement, HangsTheUnitsInOrderAndKeepsThemAlive)
{
    auto engine = std::make_unique<Engine>();
    // Both parents are declared after the engine and are therefore destroyed before it, so their
    // child lists go away while the member units they refer to still exist.
    auto voice = std::make_unique<Module>();
    auto global = std::make_unique<Module>();
    placeEngineModules(*voice, *global, engine->slots, engine->layers, engine->master);

    const auto v = childNames(*voice);
    // Each layer contributes 26 consecutive children, so child c of layer n sits at 26 * n + c;
    // the second layer's flt is at 26 + 5 = 31.
    ASSERT_EQ(v.size(), 4u * 26u);
    const std::vector<std::string> firstLayer = {
        "splay", "splay", "vaosc", "vaosc", "SVF", engine->layers[0].flt.name(), "comb",
        engine->layers[0].cutoffSmoother.name(), engine->layers[0].amountSmoother.name(), "dAHDSR", "distortion",
        "dAHDSR", "lfo", "dAHDSR", "dAHDSR", "lfo", "dAHDSR", "dAHDSR", "lfo", "dAHDSR", "dAHDSR", "lfo",
        "dAHDSR", "dAHDSR", "lmh", "equalizer"};
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 26), firstLayer);
    EXPECT_EQ(v[26 + 5], engine->layers[1].flt.name());

    const auto g = childNames(*global);
    // Four groups of 23 come first and 30 master units follow. Index 22 is thus the last child of
    // the first group, and index 92 = 4 * 23 is the first master unit.
    ASSERT_EQ(g.size(), 4u * 23u + 30u);
    const std::vector<std::string> slot = {"chorus", "chorus", "chorus", "phaser", "degrader", "distortion",
                                           "aa phaser", "stenhancer", "freqshifter", "Gate", "Compressor"};
    EXPECT_EQ(std::vector<std::string>(g.begin(), g.begin() + 11), slot);
    EXPECT_EQ(g[22], "delay");
    const std::vector<std::string> masterTail = {"fir", "equalizer", "limiter", "delay", "aareverb"};
    EXPECT_EQ(std::vector<std::string>(g.end() - 5, g.end()), masterTail);
    EXPECT_EQ(g[92], "lfo");
    EXPECT_EQ(g[95], "chorus");

    // Clearing the tree's lists drops its references; the members stay alive.
    voice->children().clear();
    global->children().clear();
    // One remaining reference shows that the cleared list gave back exactly what it took; a count
    // of zero or two would mean an unbalanced release or a leak.
    EXPECT_EQ(engine->layers[2].svf.references(), 1);
    EXPECT_STREQ(engine->master.reverb.name(), "aareverb");
}

TEST(EngineAggregates, ConstructionDefaults)
{
    auto engine = std::make_unique<Engine>();
    for (Layer& layer : engine->layers) {
        EXPECT_EQ(layer.lastPitch, 60.0f);
        // The current filter points into the same layer, so a layer is ready to run before any
        // preset has chosen a filter.
        EXPECT_EQ(layer.currentFilter, &layer.svf);
        EXPECT_EQ(layer.memoryFilter, nullptr);
        EXPECT_EQ(layer.filterEnvelope.value(Envelope::kExponentialTail), 1.0f);
        EXPECT_EQ(layer.ampEnvelope.value(Envelope::kExponentialTail), 1.0f);
        EXPECT_EQ(layer.depthFade[0].value(Envelope::kExponentialTail), 0.0f);
        for (Module* f : layer.filters)
            EXPECT_EQ(f->value(0), 0.0f);
        EXPECT_EQ(layer.equalizer.value(Equalizer::kBandCount), 2.0f);
        EXPECT_EQ(layer.cutoffSmoother.value(0), 0.05f);
    }
    EXPECT_EQ(engine->master.outputEq.value(Equalizer::kBandCount), 4.0f);
    // Pending units stand inactive.
    EXPECT_FALSE(engine->master.reverb.isActive());
}

TEST(EffectSlot, TypeBytesSelectTheirUnitAndOutOfRangeRunsNothing)
{
    auto slot = std::make_unique<EffectSlot>();
    struct Case { int8_t byte; Module* unit; };
    // The bytes 11 and -1 lie just outside the two ends of the range, and 127 is the largest a
    // signed byte can hold.
    const Case cases[] = {{0, &slot->chorus},   {1, &slot->flanger},         {2, &slot->phaser},
                          {3, &slot->ensemble}, {8, &slot->frequencyShifter}, {10, &slot->compressor},
                          {11, nullptr},        {-1, nullptr},                {127, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(slot->unitFor(effectTypeFor(c.byte)), c.unit) << int(c.byte);
}

TEST(PresetLookups, FilterTypesAreClampedAtTheirUse)
{
    struct Case { int8_t byte; VoiceFilterKind kind; int mode; };
    // The type byte is one running number over three filter kinds: 12 state-variable modes, 12
    // multi modes, then 4 comb modes. Byte 23 gives multi mode 23 - 12 = 11, while 127 is first
    // held to 27 and gives comb mode 27 - 24 = 3.
    const Case cases[] = {{-128, VoiceFilterKind::kStateVariable, 0}, {0, VoiceFilterKind::kStateVariable, 0},
                          {11, VoiceFilterKind::kStateVariable, 11},  {12, VoiceFilterKind::kMulti, 0},
                          {23, VoiceFilterKind::kMulti, 11},          {24, VoiceFilterKind::kComb, 0},
                          {27, VoiceFilterKind::kComb, 3},            {127, VoiceFilterKind::kComb, 3}};
    for (const Case& c : cases) {
        const FilterType t = filterTypeFor(c.byte);
        EXPECT_EQ(t.module, c.kind) << int(c.byte);
        EXPECT_EQ(t.mode, c.mode) << int(c.byte);
    }
}

TEST(PresetLookups, ScalingsAndLimiter)
{
    struct Case { float x, clamped, bip; };
    // The bipolar result is x * 0.5 + 0.5 held to 0..1: 0.25 gives 0.625, and -2 would give -0.5
    // but ends at 0.
    const Case cases[] = {{-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.25f, 0.25f, 0.625f},
                          {1.0f, 1.0f, 1.0f},  {3.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(clamp01(c.x), c.clamped) << c.x;
        EXPECT_FLOAT_EQ(bipolar(c.x), c.bip) << c.x;
    }
    EXPECT_FLOAT_EQ(byteUnit(127), 1.0f);
    // The byte scaling does not clamp, so the lowest byte lands slightly below -1, at about
    // -1.0079.
    EXPECT_EQ(byteUnit(-128), -128 * 0.007874016f);
    EXPECT_FLOAT_EQ(eqGainUnit(-240), 0.0f);
    EXPECT_FLOAT_EQ(eqGainUnit(240), 1.0f);
}

TEST(PresetLookups, SelectorBytesAreClampedAtTheirUse)
{
    EXPECT_EQ(portamentoModeFor(2), PortamentoMode::kLegato);
    EXPECT_EQ(portamentoModeFor(99), PortamentoMode::kLegatoNoRestart);
    EXPECT_EQ(clampedIndex(9, 3), 2);
    EXPECT_EQ(clampedIndex(-1, 3), 0);
    EXPECT_EQ(effectTypeFor(10), EffectType::kCompressor);
    // Unlike the portamento mode, an effect type past the end is not pulled back to the last entry
    // but selects no effect.
    EXPECT_EQ(effectTypeFor(12), EffectType::kNone);
}

} // namespace
} // namespace orvan
