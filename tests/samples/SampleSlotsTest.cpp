/*
 * Loads sample slots by reference and checks what each slot ends up holding, how the error record
 * changes, how progress is reported and when slots share one block. Library is a sample library in
 * a temporary folder: its constructor writes the files, registers the info records, scans the
 * catalog and fills the source, and load then passes a reference to loadSlotSampleSet. The error
 * record and the progress log live in Library, so they gather over the loads of one instance.
 */
#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "engine/samples/SampleSlots.h"
#include "tests/content/TempFolder.h"
#include "tests/samples/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orvan;
using sampletest::makeZone;

namespace {

std::string fileBytes(const std::vector<orsenc::ZoneSource>& zones)
{
    const std::vector<uint8_t> bytes = orsenc::buildSampleFile(zones);
    return std::string(bytes.begin(), bytes.end());
}

// Frame i holds root * 100 + i, so the first sample tells which zone a key was mapped to: 7200 for
// root 72.
orsenc::ZoneSource zoneOf(int root, int low, int high, int frames = 64)
{
    return makeZone(frames, root, low, high, -1, [root](int, int i) { return root * 100 + i; });
}

void addInfo(const char* text) { ASSERT_NE(parseContentInfo(text, static_cast<int32_t>(std::strlen(text))), nullptr); }

// A sample library with the factory folder, one installed expansion and one that needs a newer
// program, each with its info record.
struct Library {
    TempFolder root;
    // source.samplesFolder points into this string, so it must not change or go away while the
    // source is in use.
    std::string samples = root / "Samples/";
    Catalog catalog;
    SampleSetSource source;
    std::vector<std::pair<int32_t, float>> progress;
    std::unique_ptr<OscillatorSlot[]> storage{new OscillatorSlot[kSampleSlots]};
    // Gives the heap memory the type of a whole array of kSampleSlots, so it can be passed as one.
    // It is initialised from storage and so must be declared after it.
    OscillatorSlot (&slots)[kSampleSlots] = *reinterpret_cast<OscillatorSlot(*)[kSampleSlots]>(storage.get());
    SampleLoadErrors errors;

    Library()
    {
        // Bells covers 0..59 and 60..127 with no gap, so a full load maps 60 + 68 = 128 keys.
        root.write("Samples/ROM/Bells.ors", fileBytes({zoneOf(48, 0, 59), zoneOf(72, 60, 127)}));
        root.write("Samples/ROM/Tolvarine.ors", fileBytes({zoneOf(60, 0, 127)}));
        std::vector<uint8_t> damaged = orsenc::buildSampleFile({zoneOf(60, 0, 127)});
        sampletest::putInt32(damaged, 4 + 4, 1 << 28); // frames far beyond the packed data
        root.write("Samples/ROM/Damaged.ors", std::string(damaged.begin(), damaged.end()));
        root.write("Samples/Deep Space.abc/Pad.ors", fileBytes({zoneOf(60, 0, 127, 500)}));
        root.write("Samples/Future/Lead.ors", fileBytes({zoneOf(60, 0, 127)}));
        addInfo("880101 2.2.0 ROM Orvan ROM Factory_sets");
        addInfo("880102 2.1.5 Deep_Space Orvan DS Pads");
        addInfo("880103 2.3.0 Future Orvan FT Leads");
        catalog.init(30, samples.c_str(), ".ors", true, 1, nullptr);
        catalog.rescan();
        source.samplesFolder = samples.c_str();
        source.catalog = &catalog;
        // 2200 corresponds to version 2.2.0, so the record asking for 2.3.0 is too new, while
        // those with 2.2.0 and 2.1.5 are accepted.
        source.programVersion = 2200;
        source.progressContext = this;
        source.progress = [](void* context, int32_t slot, float fraction) {
            static_cast<Library*>(context)->progress.emplace_back(slot, fraction);
        };
    }
    ~Library()
    {
        // Runs before the members are destroyed, so the slots still exist when their sets are
        // released.
        for (int i = 0; i < kSampleSlots; ++i)
            unloadSlotSampleSet(slots, i);
    }

    // The loader may rewrite the name in place, for example ROM/Tolvarines to ROM/Tolvarine, and
    // rewritten receives the result. The buffer starts zeroed and at most 32 of its 33 bytes are
    // copied, so a longer reference is cut but still terminated.
    bool load(int slot, const char* reference, std::string* rewritten = nullptr)
    {
        char name[33] = {};
        std::strncpy(name, reference, 32);
        const bool ok = loadSlotSampleSet(slots, slot, name, source, errors);
        if (rewritten)
            *rewritten = name;
        return ok;
    }
    int mappedKeys(int slot) const
    {
        int n = 0;
        for (const SampleZone* z : slots[slot].sampleSet.keyMap)
            n += z != nullptr;
        return n;
    }
};

} // namespace

TEST(SampleSlots, ReferencesLoadWaveformsSetsOrNothing)
{
    // In these cases error is 1 for a set that is absent or cannot be read, 2 for an unknown
    // expansion and 3 for one that needs a newer program. 0 also covers references that name no
    // source, which succeed and leave the slot empty.
    struct Case {
        const char* reference;
        bool ok;
        int32_t error;
        bool hasSource;
        const char* rewritten;
        int mappedKeys;
        const char* missingExpansion;
    } cases[] = {
        {"OSC/-", true, 0, false, "OSC/-", 0, ""},
        {"OSC/", true, 0, false, "OSC/", 0, ""},
        {"osc/basic_tri", true, 0, true, "osc/basic_tri", 0, ""},
        {"NoSlashAtAll", true, 0, false, "NoSlashAtAll", 0, ""},
        {"ROM/-", true, 0, false, "ROM/-", 0, ""},
        {"ROM/QVanything", true, 0, false, "ROM/", 0, ""},
        {"rom/osc", true, 0, false, "rom/", 0, ""},
        {"ROM/ROM", true, 0, false, "ROM/", 0, ""},
        {"ROM/BRELTQV", true, 0, false, "ROM/", 0, ""},
        {"ROM/Bells", true, 0, true, "ROM/Bells", 128, ""},
        {"rom/BELLS", true, 0, true, "rom/BELLS", 128, ""},
        {"ROM/Tolvarines", true, 0, true, "ROM/Tolvarine", 128, ""},
        {"Deep Space.abc/Pad", true, 0, true, "Deep Space.abc/Pad", 128, ""},
        {"ROM/Missing", false, 1, false, "ROM/Missing", 0, ""},
        {"ROM/Damaged", false, 1, false, "ROM/Damaged", 0, ""},
        {"ROM/../../etc/passwd", false, 1, false, "ROM/../../etc/passwd", 0, ""},
        {"Nowhere/Set", false, 2, false, "Nowhere/Set", 0, "Nowhere"},
        {"Future.orp/Lead", false, 3, false, "Future.orp/Lead", 0, "Future.orp"},
    };
    for (const Case& c : cases) {
        // A new library for each case, since the error code and the missing-expansion count carry
        // over between loads.
        Library lib;
        std::string rewritten;
        EXPECT_EQ(lib.load(1, c.reference, &rewritten), c.ok) << c.reference;
        EXPECT_EQ(lib.errors.sampleLoadError, c.error) << c.reference;
        EXPECT_EQ(slotHasSource(lib.slots[1]), c.hasSource) << c.reference;
        EXPECT_EQ(rewritten, c.rewritten) << c.reference;
        EXPECT_EQ(lib.mappedKeys(1), c.mappedKeys) << c.reference;
        EXPECT_STREQ(lib.errors.missingExpansionName, c.missingExpansion) << c.reference;
        EXPECT_EQ(lib.errors.missingExpansionCount, c.missingExpansion[0] ? 1 : 0) << c.reference;
    }
    Library lib;
    lib.load(0, "osc/basic_tri");
    // One waveform reference sets both oscillators, and the name comes back in capitals although
    // the reference was in lower case.
    EXPECT_STREQ(lib.slots[0].oscillator[0].waveformName(), "BASIC_TRI");
    EXPECT_STREQ(lib.slots[0].oscillator[1].waveformName(), "BASIC_TRI");
    EXPECT_TRUE(lib.slots[0].oscillatorFlag);
}

TEST(SampleSlots, ErrorCodesKeepTheFirstMissingSetAndCountExpansions)
{
    // The code runs 1, 2, 2, 3 over the four loads. The name follows the latest expansion failure,
    // and the count grows with the two expansion failures but not with the missing sets.
    Library lib;
    EXPECT_FALSE(lib.load(0, "ROM/Missing"));
    EXPECT_FALSE(lib.load(1, "Nowhere/A"));
    EXPECT_EQ(lib.errors.sampleLoadError, 2) << "an expansion failure overwrites the code";
    EXPECT_FALSE(lib.load(2, "ROM/AlsoMissing"));
    EXPECT_EQ(lib.errors.sampleLoadError, 2) << "a missing set keeps a code already set";
    EXPECT_FALSE(lib.load(3, "Future/Lead"));
    EXPECT_EQ(lib.errors.sampleLoadError, 3);
    EXPECT_STREQ(lib.errors.missingExpansionName, "Future");
    EXPECT_EQ(lib.errors.missingExpansionCount, 2);
}

TEST(SampleSlots, SlotsNamingOneSetShareItsBlock)
{
    Library lib;
    ASSERT_TRUE(lib.load(0, "ROM/Bells"));
    const int32_t bytes = lib.slots[0].sampleSet.blockBytes;
    EXPECT_GT(bytes, 0);
    lib.progress.clear();
    ASSERT_TRUE(lib.load(2, "rom/bells"));
    ASSERT_EQ(lib.progress.size(), 1u);
    EXPECT_EQ(lib.progress[0], std::make_pair(2, 1.0f)) << "a shared set is complete at once";
    EXPECT_EQ(lib.slots[2].sampleSet.block, lib.slots[0].sampleSet.block);
    EXPECT_EQ(lib.slots[2].sampleSet.blockBytes, 0) << "the memory readout counts the block once";
    EXPECT_EQ(countSampleSetUsers(lib.slots, "ROM/BELLS"), 2);
    unloadSlotSampleSet(lib.slots, 0);
    EXPECT_EQ(countSampleSetUsers(lib.slots, "ROM/Bells"), 1);
    ASSERT_NE(lib.slots[2].sampleSet.keyMap[60], nullptr);
    EXPECT_EQ(lib.slots[2].sampleSet.keyMap[60]->data[0], 7200) << "the block outlives the loading slot";
    unloadSlotSampleSet(lib.slots, 2);
    EXPECT_EQ(countSampleSetUsers(lib.slots, "ROM/Bells"), 0);
    EXPECT_FALSE(slotHasSource(lib.slots[2]));
}

TEST(SampleSlots, ProgressRisesBelowOneUntilTheSetIsLoaded)
{
    Library lib;
    ASSERT_TRUE(lib.load(3, "ROM/Bells"));
    ASSERT_GE(lib.progress.size(), 2u);
    float last = 0.0f;
    // Leaves out the last call, the only one that may report 1.0. Writing i + 1 < size() avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < lib.progress.size(); ++i) {
        EXPECT_EQ(lib.progress[i].first, 3);
        EXPECT_GE(lib.progress[i].second, last);
        EXPECT_LT(lib.progress[i].second, 1.0f);
        last = lib.progress[i].second;
    }
    EXPECT_EQ(lib.progress.back(), std::make_pair(3, 1.0f));
}

TEST(SampleSlots, LoadingReplacesWhatTheSlotHeld)
{
    Library lib;
    ASSERT_TRUE(lib.load(0, "ROM/Bells"));
    // The slot goes from a set to a waveform to nothing. Each load has to let go of what the slot
    // held, so no block or key mapping of Bells is left beside the oscillator.
    ASSERT_TRUE(lib.load(0, "OSC/BASIC_SAW"));
    EXPECT_TRUE(lib.slots[0].oscillatorFlag);
    EXPECT_EQ(lib.slots[0].sampleSet.block, nullptr);
    EXPECT_EQ(lib.mappedKeys(0), 0);
    ASSERT_TRUE(lib.load(0, "ROM/-"));
    EXPECT_FALSE(slotHasSource(lib.slots[0]));
}
