/*
 * Checks the generated factory sample sets without the plug-in around them. A fixture points the
 * content path at the build's factory folder, scans it into a catalog and loads sets into
 * oscillator slots; each zone then goes straight into a SamplePlayer, and the rendered output is
 * measured for pitch and, where it loops, for steady level. The fixture has to outlive every use
 * of a loaded zone, since its destructor unloads the slots. A second test runs the encoder on the
 * factory sources and compares whole files, so the encoder's output may depend on nothing but its
 * input.
 */
#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "content/ContentLibrary.h"
#include "engine/samples/SampleFileFormat.h"
#include "engine/samples/SamplePlayer.h"
#include "engine/samples/SampleSlots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace orvan;

namespace {

const std::string kContent = std::string(ORVAN_BINARY_DIR) + "/factory-content/";
const std::string kSamples = kContent + "Samples/";

std::vector<char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fundamental by autocorrelation between a quarter and four times the expected period,
// refined by a parabola through the peak.
double fundamental(const std::vector<float>& x, double rate, double expected)
{
    // Lags run from two thirds to one and a half times the expected period, which keeps double and
    // half periods out of the search. For 440 Hz at 44100 Hz the period is 100.2 samples and the
    // lags are 66 to 150.
    const int lo = static_cast<int>(rate / expected / 1.5), hi = static_cast<int>(rate / expected * 1.5);
    std::vector<double> r(hi + 2, 0.0);
    // The same number of products for each lag keeps the sums comparable. The input must be longer
    // than hi + 2 samples, or this unsigned difference wraps.
    const size_t n = x.size() - hi - 2;
    for (int lag = lo - 1; lag <= hi + 1; ++lag)
        for (size_t i = 0; i < n; ++i)
            r[lag] += x[i] * x[i + lag];
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[lag] > r[best])
            best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    // Whole lags are too coarse for the tolerances: lag 100 would read 440 Hz as 441, more than
    // 0.002 off. With a = 8, b = 10 and c = 9 the shift is 0.5 * -1 / -3, a sixth of a sample
    // towards the higher neighbour.
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return rate / (best + shift);
}

struct FactoryLibrary {
    Catalog catalog;
    SampleSetSource source;
    // Declared before slots, which binds to this memory as an array of fixed size; members are
    // initialised in declaration order.
    std::unique_ptr<OscillatorSlot[]> storage{new OscillatorSlot[kSampleSlots]};
    OscillatorSlot (&slots)[kSampleSlots] = *reinterpret_cast<OscillatorSlot(*)[kSampleSlots]>(storage.get());

    FactoryLibrary()
    {
        setContentPath(kContent.c_str());
        ContentFolders folders{};
        std::snprintf(folders.samples, sizeof folders.samples, "%s", kSamples.c_str());
        rebuildExpansionList(folders);
        catalog.init(30, kSamples.c_str(), ".ors", true, 1, nullptr);
        catalog.rescan();
        source.samplesFolder = kSamples.c_str();
        source.catalog = &catalog;
        source.programVersion = 2200;
    }
    ~FactoryLibrary()
    {
        // Unloading works on the slots, so it happens in the destructor's body, before the members
        // and their storage go.
        for (int i = 0; i < kSampleSlots; ++i)
            unloadSlotSampleSet(slots, i);
        setContentPath("");
    }
};

} // namespace

TEST(FactoryContent, EverySetLoadsCoversTheKeyboardAndPlaysAtItsRoots)
{
    struct Case {
        const char* name;
        int zones;
        bool loops;
        double pitchTolerance; // Karplus-Strong strings run a little sharp at the top
    } cases[] = {{"ROM/0TestTone", 1, true, 0.002}, {"ROM/Pluck", 5, false, 0.012}, {"ROM/EPiano", 5, false, 0.006},
                 {"ROM/Pad", 4, true, 0.006}};
    FactoryLibrary lib;
    for (const Case& c : cases) {
        SampleLoadErrors errors;
        char name[33] = {};
        std::snprintf(name, sizeof name, "%s", c.name);
        ASSERT_TRUE(loadSlotSampleSet(lib.slots, 0, name, lib.source, errors)) << c.name << " error " << errors.sampleLoadError;
        const SampleSet& set = lib.slots[0].sampleSet;
        for (int key = 0; key < 128; ++key)
            ASSERT_NE(set.keyMap[key], nullptr) << c.name << " key " << key;
        for (int z = 0; z < c.zones; ++z) {
            const SampleZone* zone = &set.zones[z];
            ASSERT_GT(zone->frames, 0) << c.name;
            EXPECT_EQ((zone->flags & kZoneLoops) != 0, c.loops) << c.name;
            auto player = std::make_unique<SamplePlayer>();
            std::vector<float> scratch(Module::kScratchBuffers * 512);
            player->setSampleRate(44100.0f);
            player->setTuning(440.0f);
            player->setScratchBuffers(scratch.data(), 512);
            player->resetVoice(0);
            player->startZone(zone, 0.0f, 0.0f, 0);
            player->setVoicePitch(zone->rootKey, 0);
            // A looping zone needs time to repeat: with a 2.5 second take and a 2 second loop, the
            // last window starts at second 3, after the first pass has ended. One second is enough
            // for the pitch check, which reads up to frame 18384.
            const int frames = 44100 * (c.loops ? 5 : 1);
            std::vector<float> left(frames), right(frames);
            for (int at = 0; at < frames; at += 512) {
                float* out[2] = {left.data() + at, right.data() + at};
                // The scratch buffers hold 512 frames each, so no block may be longer; the last
                // one is cut to fit, 68 frames of 44100.
                player->process(out, nullptr, std::min(512, frames - at), 0);
            }
            const double expected = 440.0 * std::pow(2.0, (zone->rootKey - 69) / 12.0);
            // Leaves out the first 2000 frames, about 45 ms, so the onset does not weigh on the
            // pitch. The rest holds some 24 periods even at root key 36.
            const std::vector<float> attack(left.begin() + 2000, left.begin() + 2000 + 16384);
            EXPECT_NEAR(fundamental(attack, 44100.0, expected), expected, expected * c.pitchTolerance)
                << c.name << " zone at root " << int(zone->rootKey);
            if (c.loops) {
                EXPECT_TRUE(player->isVoiceActive(0)) << c.name << ": a looping zone sustains";
                // Two windows of one loop length each: the first pass and the last.
                const int loop = zone->loopEnd - zone->loopStart;
                double early = 0, late = 0;
                // Loop positions index the output directly, which counts on the zone playing one
                // recorded frame per output frame at its root.
                for (int i = zone->loopStart; i < zone->loopStart + loop; ++i)
                    early += left[i] * left[i];
                for (int i = frames - loop; i < frames; ++i)
                    late += left[i] * left[i];
                // The last window may start anywhere in the loop, but a whole loop length covers
                // the same frames in rotated order, so the energies match. One percent of energy
                // is about half a percent of level.
                EXPECT_NEAR(late / early, 1.0, 0.01) << c.name << " keeps its level through the loop";
            }
        }
    }
}

// The factory sources encoded again by the command-line encoder give the same files.
TEST(FactoryContent, TheEncoderCommandRebuildsTheSetsFromTheirSources)
{
    const std::string sources = std::string(ORVAN_BINARY_DIR) + "/factory-sources/";
    const std::string encoder = std::string(ORVAN_BINARY_DIR) + "/tools/orsenc/orvan-orsenc";
    for (const char* set : {"0TestTone", "Pluck", "Pad"}) {
        const std::string out = std::string(ORVAN_BINARY_DIR) + "/tests/samples/rebuilt-" + set + ".ors";
        const std::string command = "'" + encoder + "' '" + out + "' '" + sources + set + ".zones'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(readAll(out), readAll(kSamples + "ROM/" + set + ".ors")) << set;
        // Removed so that a later run cannot compare a file left over from this one.
        std::remove(out.c_str());
    }
}
