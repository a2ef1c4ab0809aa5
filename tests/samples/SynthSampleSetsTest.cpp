/*
 * Runs a whole plug-in instance on a temporary content folder: four slots are named in the preset
 * record, the record is saved as a chunk, and reading the chunk back is what loads the sets. The
 * outcome is then read from the engine's slots, the record, the load results and the editor. The
 * content path has to be set before the library is loaded, and the library before the chunk is
 * read.
 */
#include "content/ContentInfo.h"
#include "editor/SynthEditor.h"
#include "plugin/SharedState.h"
#include "plugin/Synth.h"
#include "tests/content/TempFolder.h"
#include "tools/testhost/InProcessHost.h"
#include "tests/samples/SampleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace orvan;

namespace {

std::string sineSet(int root)
{
    const std::vector<uint8_t> bytes = orsenc::buildSampleFile({sampletest::makeZone(
        4410, root, 0, 127, 0, [](int, int i) { return static_cast<int32_t>(12000 * std::sin(2 * 3.14159265358979 * i / 100)); })});
    return std::string(bytes.begin(), bytes.end());
}

void nameSlot(PresetRecord& record, int slot, const char* name)
{
    // Clears the whole field first, so nothing of a longer earlier name is left behind. The
    // terminator is not copied, so name must be shorter than kOscNameSize.
    std::memset(record.oscName(slot), 0, PresetRecord::kOscNameSize);
    std::memcpy(record.oscName(slot), name, std::strlen(name));
}

} // namespace

// A chunk naming sample sets loads them into the engine's slots through the chunk reader,
// with the legacy rewrite kept in the record, sharing, the error fields and the progress.
TEST(SynthSampleSets, ChunkReferencesLoadIntoTheEngineSlots)
{
    TempFolder content;
    content.write("Samples/ROM/!Info.oed", "770001 2.2.0 ROM Orvan ROM Factory_sets");
    content.write("Samples/ROM/Tolvarine.ors", sineSet(69));
    test::TestHost host;
    auto synth = std::make_unique<Synth>(&test::TestHost::callback);
    auto* editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
    synth->attachEditor(editor);
    std::snprintf(sharedState().contentPath, sizeof sharedState().contentPath, "%s", content.path().c_str());
    synth->loadContentLibrary();
    synth->rebuildExpansionList();

    PresetRecord& record = synth->presetRecord();
    // The four cases are a legacy name, an unknown expansion, the first set again in other case,
    // and a missing set in a known expansion.
    nameSlot(record, 0, "ROM/Tolvarines");
    nameSlot(record, 1, "Gone/Set");
    nameSlot(record, 2, "rom/tolvarine");
    nameSlot(record, 3, "ROM/Missing");
    void* data = nullptr;
    const int32_t size = synth->getChunk(&data, true);
    // Copied out, so that setChunk reads from the test's own memory and not from the buffer the
    // synth handed out.
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    synth->setChunk(chunk.data(), size, true);

    const auto& slots = synth->engine().state().slots;
    EXPECT_STREQ(record.oscName(0), "ROM/Tolvarine") << "the legacy name is rewritten in the record";
    EXPECT_EQ(std::string(slots[0].sampleSetName, 13), "ROM/Tolvarine");
    ASSERT_NE(slots[0].sampleSet.keyMap[69], nullptr);
    EXPECT_EQ(slots[0].sampleSet.keyMap[69]->rootKey, 69);
    EXPECT_EQ(slots[2].sampleSet.block, slots[0].sampleSet.block) << "the same set is shared";
    EXPECT_EQ(synth->countSampleSetUsers("ROM/TOLVARINE"), 2);
    EXPECT_FALSE(synth->slotHasSource(1));
    EXPECT_FALSE(synth->slotHasSource(3));

    const ChunkLoadResults& results = synth->loadResults();
    EXPECT_EQ(results.missingSampleSets, 2);
    EXPECT_EQ(results.loadedSampleSets, 2);
    EXPECT_EQ(results.loaderError, 2) << "the expansion failure outranks the missing set after it";
    EXPECT_STREQ(results.missingExpansionName, "Gone");
    EXPECT_EQ(results.missingExpansionCount, 1);
    // Slot 2 is the last to load; slot 3 fails and leaves the progress as it stood.
    EXPECT_EQ(editor->loadProgressSlot(), 2);
    EXPECT_EQ(editor->loadProgress(), 1.0f);

    for (int slot = 0; slot < 4; ++slot)
        synth->setSlotPlayerMode(slot, 9);
    EXPECT_EQ(slots[0].player[1].playMode(), SamplePlayer::kPingPong) << "play modes are held to 0..3";

    // slots, record and results refer into the synth and must not be used after this.
    synth.reset();
    EXPECT_EQ(contentInfoList(), nullptr) << "the last instance frees the info records";
}
