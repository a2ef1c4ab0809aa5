// Hosts often restore a preset before they set the sample rate. Every unit whose memory
// follows the rate must then come alive when the rate arrives: the same render as with the
// rate set first.

#include "engine/preset/PresetTypes.h"
#include "tests/carelesshost/CarelessHostSupport.h"

#include <functional>

namespace orvan::carelesshost {
namespace {

using namespace preset;

constexpr int kSawKey = 57; // 220 Hz
constexpr double kSawHz = 220.0;
constexpr int kHarmonics = 12;

// A saw through the unit under test, as a bank chunk.
std::vector<uint8_t> sawChunk(const std::function<void(PresetRecord&)>& edit)
{
    auto r = sineRecord();
    std::memset(r->oscName(0), 0, PresetRecord::kOscNameSize);
    std::strcpy(r->oscName(0), "OSC/BASIC_SAW");
    edit(*r);
    ChunkDirectories directories;
    directories.build(*r);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*r, directories, false, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// What a phase-blind ear takes of the render: the harmonics' amplitudes while the key is held
// and the level of what rings after it.
struct Measure {
    std::vector<double> harmonics;
    double tail = 0.0;
};

Measure render(const std::vector<uint8_t>& chunk, bool chunkFirst)
{
    std::string error;
    auto p = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    EXPECT_TRUE(p) << error;
    if (!p)
        return {};
    if (chunkFirst)
        p->setChunk(chunk, false);
    p->setSampleRate(kRate);
    p->setBlockSize(kBlock);
    if (!chunkFirst)
        p->setChunk(chunk, false);
    p->resume();
    p->noteOn(0, kSawKey, 100);
    const auto held = p->renderSeconds(0.8);
    p->noteOff(0, kSawKey);
    const auto after = p->renderSeconds(0.8);
    Measure m;
    const auto steady = slice(held[0], 0.3, 0.8);
    for (int h = 1; h <= kHarmonics; ++h)
        m.harmonics.push_back(toneAmplitude(steady, kSawHz * h));
    m.tail = rms(slice(after[0], 0.3, 0.8));
    return m;
}

TEST(RateAfterPreset, UnitsWithRateSizedMemoryComeAliveWhenTheRateArrives)
{
    auto comb = [](int type) {
        return [type](PresetRecord& r) {
            LayerSection& l = r.layer[0];
            l.filter[kFilterOn] = 1;
            l.filter[kFilterType] = int8_t(type);
            l.filter[kFilterCutoff] = 70;
            l.filter[kFilterResonance] = 110;
        };
    };
    auto insert = [](EffectType type, bool master) {
        return [type, master](PresetRecord& r) {
            InsertSlotSection& slot = master ? r.masterInsert[0] : r.layer[0].insert[0];
            slot.header[kInsertOn] = 1;
            slot.header[kInsertType] = static_cast<int8_t>(type);
        };
    };
    struct Case {
        const char* what;
        std::function<void(PresetRecord&)> edit;
        bool rings; // leaves a tail after the key
    };
    const Case cases[] = {
        {"comb type 24", comb(24), false},
        {"comb type 25", comb(25), false},
        {"comb type 26", comb(26), false},
        {"comb type 27", comb(27), false},
        {"chorus in a layer slot", insert(EffectType::kChorus, false), false},
        {"flanger in a layer slot", insert(EffectType::kFlanger, false), false},
        {"ensemble in a master slot", insert(EffectType::kEnsemble, true), false},
        {"phaser in a layer slot", insert(EffectType::kPhaser, false), false},
        {"analog phaser in a master slot", insert(EffectType::kAnalogPhaser, true), false},
        {"master delay", [](PresetRecord& r) {
             int8_t* d = r.masterDelay;
             d[kDelayOn] = 1; d[kDelayType] = 1; d[kDelayMix] = 64; d[kDelayTime] = 4; d[kDelayFeedback] = 90;
             d[kDelayHighCut] = 127; d[kDelayLowCut] = 0; d[kDelayModulation] = 0;
         }, true},
        {"reverb", [](PresetRecord& r) {
             r.reverb[kReverbOn] = 1; r.reverb[kReverbType] = 1; r.reverb[kReverbMix] = 60; r.reverb[kReverbDecay] = 70;
         }, true},
    };
    const Measure plain = render(sawChunk([](PresetRecord&) {}), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> chunk = sawChunk(c.edit);
        const Measure expected = render(chunk, false);
        const Measure got = render(chunk, true);
        ASSERT_EQ(got.harmonics.size(), expected.harmonics.size());
        double changed = 0.0; // how far the unit moves the sound from the plain saw
        for (size_t h = 0; h < expected.harmonics.size(); ++h) {
            SCOPED_TRACE(h + 1);
            EXPECT_NEAR(got.harmonics[h], expected.harmonics[h], 0.02 * expected.harmonics[h] + 1e-4);
            changed = std::max(changed, std::fabs(expected.harmonics[h] - plain.harmonics[h]));
        }
        if (c.rings) {
            EXPECT_GT(expected.tail, 10.0 * plain.tail + 1e-4);
            EXPECT_NEAR(got.tail, expected.tail, 0.1 * expected.tail);
        } else {
            EXPECT_GT(changed, 0.01) << "the unit does not change the sound, so this case shows nothing";
        }
    }
}

} // namespace
} // namespace orvan::carelesshost
