// An old preset names the expansion its samples come from: installed, it loads; missing, the
// initial preset stands in, silent until the next load, and the load results name the
// expansion for the editor's message.

#include "content/ContentInfo.h"
#include "plugin/Synth.h"
#include "plugin/legacy/LegacyLayout.h"
#include "tools/testhost/InProcessHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orvan;

namespace {

std::vector<uint8_t> legacyPreset(const char* name, const char* expansion)
{
    std::vector<uint8_t> r(legacy::kPresetRecordBytes, 0);
    r[legacy::kVersion] = legacy::kLastVersion;
    std::memcpy(&r[legacy::kName], name, std::strlen(name));
    std::memcpy(&r[legacy::kExpansionName], expansion, std::strlen(expansion));
    r[legacy::kArpSettings] = 1; // the preset's arpeggiator on
    return r;
}

} // namespace

TEST(LegacyExpansion, AMissingExpansionLeavesTheInitialPresetAndNamesIt)
{
    test::TestHost host;
    auto synth = std::make_unique<Synth>(&test::TestHost::callback);
    // The info record an installed expansion's package gives; the instance frees it.
    const char info[] = "770002 2.2.0 Strings Me STR Bowed";
    ASSERT_NE(parseContentInfo(info, int32_t(sizeof info - 1)), nullptr);

    struct Case {
        const char* expansion;
        bool arpLocked;
        const char* program;
        int missing;
        int8_t arpOn;
    };
    const Case cases[] = {
        {"Strings.orp", false, "Bowed Pad", 0, 1},
        {"Lib/STR", false, "Bowed Pad", 0, 1},
        {"Brass.orp", false, "Warm Saw", 1, 0},
        // The locked arpeggiator survives the stand-in as it survives any preset load.
        {"Brass.orp", true, "Warm Saw", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expansion + std::string(c.arpLocked ? ", arpeggiator locked" : ""));
        PresetRecord& record = synth->presetRecord();
        record.bank.sectionLocks[kLockArpeggiator] = c.arpLocked ? 1 : 0;
        record.arpeggiator[32] = 5;
        std::vector<uint8_t> chunk = legacyPreset("Bowed Pad", c.expansion);
        synth->setChunk(chunk.data(), int32_t(chunk.size()), true);

        char name[32] = {};
        synth->getProgramName(name);
        EXPECT_STREQ(name, c.program);
        const ChunkLoadResults& results = synth->loadResults();
        EXPECT_EQ(results.missingSampleSets, c.missing) << "the layers stay out of the output";
        EXPECT_EQ(results.missingExpansionCount, c.missing);
        EXPECT_STREQ(results.missingExpansionName, c.missing ? c.expansion : "");
        EXPECT_EQ(record.arpeggiator[32], c.arpOn);
        EXPECT_EQ(record.version, PresetRecord::kVersionCurrent);
    }
}
