// The insert effects as a host hears them: each type in a layer slot and in a master slot
// changes the sound, stays finite at the ends of its byte range, and allocates nothing on
// the audio thread.

#include "tests/chainhost/ChainHostSupport.h"

#include <algorithm>
#include <cstring>

namespace orvan::chainhost {
namespace {

using namespace preset;

struct InsertType {
    const char* name;
    EffectType type;
};
constexpr InsertType kTypes[] = {
    {"Chorus", EffectType::kChorus},     {"Flanger", EffectType::kFlanger},
    {"Phaser", EffectType::kPhaser},     {"Ensemble", EffectType::kEnsemble},
    {"Degrader", EffectType::kDegrader}, {"Distortion", EffectType::kDistortion},
    {"StereoEnhancer", EffectType::kStereoEnhancer},
};

// A bright saw without reverb, so the insert alone changes it.
std::unique_ptr<PresetRecord> sawRecord()
{
    auto r = sineRecord();
    std::memset(r->oscName(0), 0, PresetRecord::kOscNameSize);
    std::strcpy(r->oscName(0), "OSC/BASIC_SAW");
    return r;
}

// Slot on with the type selected; dry, wet and the type's values from `fill`, or mid values
// with a mostly wet mix when fill is 0.
void setSlot(InsertSlotSection& slot, EffectType type, bool on, int8_t fill)
{
    slot.header[kInsertOn] = on ? 1 : 0;
    slot.header[kInsertType] = static_cast<int8_t>(type);
    int8_t* bytes = slot.params[static_cast<int>(type)];
    for (int i = 0; i < InsertSlotSection::kParamBytes; ++i)
        bytes[i] = fill != 0 ? fill : 80;
    if (fill == 0) {
        bytes[kEffectDry] = 40;
        bytes[kEffectWet] = 110;
        if (type == EffectType::kStereoEnhancer) {
            bytes[4] = 20; // low and high edge: equal edges widen nothing
            bytes[5] = 127;
        }
    }
}

bool finite(const testhost::Plugin::Channels& out)
{
    for (const auto& ch : out)
        if (!std::all_of(ch.begin(), ch.end(), [](float x) { return std::isfinite(x); }))
            return false;
    return true;
}

double difference(const std::vector<float>& a, const std::vector<float>& b)
{
    double s = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        s += double(a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s / double(std::max<size_t>(1, std::min(a.size(), b.size()))));
}

TEST(InsertEffectsThroughHost, EachTypeChangesTheSoundInALayerAndAMasterSlot)
{
    std::vector<float> layerRenders[std::size(kTypes)];
    for (bool master : {false, true}) {
        for (size_t t = 0; t < std::size(kTypes); ++t) {
            const InsertType& type = kTypes[t];
            SCOPED_TRACE(::testing::Message() << type.name << (master ? " in a master slot" : " in a layer slot"));
            auto p = loadOrvan();
            ASSERT_TRUE(p);
            p->resume();
            auto render = [&](bool on, int8_t fill) {
                auto r = sawRecord();
                setSlot(master ? r->masterInsert[0] : r->layer[0].insert[0], type.type, on, fill);
                loadRecord(*p, *r);
                p->renderSeconds(0.05);
                p->noteOn(0, 48, 110);
                p->noteOn(0, 55, 100);
                auto out = p->renderSeconds(0.6);
                p->noteOff(0, 48);
                p->noteOff(0, 55);
                p->renderSeconds(0.3);
                return out;
            };
            const auto off = render(false, 0);
            const auto on = render(true, 0);
            ASSERT_TRUE(finite(on));
            const double level = rms(slice(off[0], 0.1, 0.6));
            ASSERT_GT(level, 0.01);
            EXPECT_GT(difference(slice(on[0], 0.1, 0.6), slice(off[0], 0.1, 0.6)), 0.02 * level);
            if (!master)
                layerRenders[t] = slice(on[0], 0.1, 0.6);
            for (int8_t fill : {int8_t(127), int8_t(-128), int8_t(1)}) {
                SCOPED_TRACE(int(fill));
                const auto extreme = render(true, fill);
                EXPECT_TRUE(finite(extreme));
                EXPECT_LT(std::max(peak(extreme[0]), peak(extreme[1])), 100.0);
            }
            EXPECT_EQ(p->violationCount(testhost::ViolationKind::AudioAllocation), 0u);
            if (testhost::allocationTrackingAvailable()) {
                EXPECT_EQ(p->audioThreadAllocations().allocations, 0u);
            }
        }
    }
    // The three units behind "Chorus", "Flanger" and "Ensemble" run their own modes.
    const double level = rms(layerRenders[0]);
    EXPECT_GT(difference(layerRenders[0], layerRenders[1]), 0.02 * level) << "chorus and flanger";
    EXPECT_GT(difference(layerRenders[0], layerRenders[3]), 0.02 * level) << "chorus and ensemble";
    EXPECT_GT(difference(layerRenders[1], layerRenders[3]), 0.02 * level) << "flanger and ensemble";
}

} // namespace
} // namespace orvan::chainhost
