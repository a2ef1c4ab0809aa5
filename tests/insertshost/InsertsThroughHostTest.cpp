// Each insert effect type in a layer slot and in a master slot, as a host hears it.

#include "engine/preset/PresetTypes.h"
#include "tests/synthhost/SynthHostSupport.h"

#include <algorithm>

namespace orvan::synthhost {
namespace {

using namespace preset;

// A held chord of sines, the insert slot set as asked (type -1: off).
std::vector<std::vector<float>> render(EffectType type, bool master, uint64_t& violations)
{
    // The record is complete before it is loaded, and it is loaded before the plug-in resumes and
    // gets its notes.
    auto r = sineRecord();
    InsertSlotSection& slot = master ? r->masterInsert[0] : r->layer[0].insert[0];
    slot.header[kInsertOn] = type == EffectType::kNone ? 0 : 1;
    // An unused slot still gets a valid type, the gate, because kNone is only this test's word for
    // off. The switch alone silences the slot.
    slot.header[kInsertType] = static_cast<int8_t>(type == EffectType::kNone ? EffectType::kGate : type);
    auto p = loadOrvan();
    // No plug-in gives no channels, which the callers' size checks report.
    if (!p)
        return {};
    loadRecord(*p, *r);
    p->resume();
    p->noteOn(0, 60, 110);
    p->noteOn(0, 67, 90);
    auto out = p->renderSeconds(1.0);
    violations = p->violationTotal();
    return out;
}

TEST(InsertsThroughHost, EveryNewEffectTypeChangesTheSoundInALayerAndAMasterSlot)
{
    const EffectType types[] = {EffectType::kAnalogPhaser, EffectType::kRingMod, EffectType::kGate,
                                EffectType::kCompressor};
    for (bool master : {false, true}) {
        uint64_t violations = 0;
        // Baseline for this slot position: the same chord with the insert switched off.
        const auto off = render(EffectType::kNone, master, violations);
        ASSERT_EQ(off.size(), 2u);
        const double level = rms(off[0]);
        // The threshold below is relative, so a silent baseline would let nearly any difference
        // pass.
        ASSERT_GT(level, 0.01);
        for (EffectType type : types) {
            SCOPED_TRACE(testing::Message() << (master ? "master" : "layer") << " slot, type " << int(type));
            const auto on = render(type, master, violations);
            ASSERT_EQ(on.size(), 2u);
            EXPECT_EQ(violations, 0u) << "the audio thread allocated, locked or misbehaved";
            for (int c = 0; c < 2; ++c) {
                EXPECT_TRUE(std::all_of(on[c].begin(), on[c].end(), [](float x) { return std::isfinite(x); }));
                std::vector<float> difference(on[c].size());
                for (size_t i = 0; i < difference.size(); ++i)
                    difference[i] = on[c][i] - off[c][i];
                // A level of 0.1 asks for a difference above 0.001. The left channel's level
                // serves both channels.
                EXPECT_GT(rms(difference), 0.01 * level) << "channel " << c;
            }
        }
    }
}

} // namespace
} // namespace orvan::synthhost
