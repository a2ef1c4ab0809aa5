// The demo program that the main render plays: written by orvan-presetgen, loaded from the
// program file through the test host, it sounds through the factory sample sets it names.

#include "tests/samplehost/SampleHostSupport.h"
#include "tools/testhost/ProgramFile.h"

#include <cstdlib>

namespace orvan::samplehost {
namespace {

const std::string kPresetGen = std::string(ORVAN_BINARY_DIR) + "/tools/presetgen/orvan-presetgen";

TEST(DemoProgram, SoundsThroughTheSampleSetsItNames)
{
    TempFolder scratch;
    scratch.write("empty/Samples/ROM/!Info.oed", "1 2.2.0 ROM Orvan ROM Factory_sample_sets"); // no sets
    struct Case {
        const char* what;
        const char* options;
        std::string content;
        bool sounds;
    };
    const Case cases[] = {
        {"the demo", "", testContent(), true},
        {"the demo with another set", " --slot 0=ROM/Pluck --slot 1=", testContent(), true},
        {"the demo without its sets", " --slot 0= --slot 1=", testContent(), false},
        {"the demo where the sets are missing", "", scratch / "empty", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fxp = scratch / "demo.fxp";
        // Single quotes keep each path one shell word, while the options stay unquoted so that the
        // shell splits them: " --slot 0=ROM/Pluck --slot 1=" arrives as four arguments. The cases
        // share one file name, so each works on its own freshly written program.
        ASSERT_EQ(std::system(("'" + kPresetGen + "' '" + fxp + "'" + c.options).c_str()), 0);
        const testhost::ProgramFile file = testhost::readProgramFile(fxp);
        EXPECT_TRUE(file.preset);
        EXPECT_EQ(file.name, "Sampled Keys");

        // The callback runs inside the constructor, before resume, so the program is in place
        // before the first note and the captured file is still alive.
        SampleHost host(c.content, [&](Plugin& p) { p.setChunk(file.chunk, true); });
        ASSERT_TRUE(host);
        EXPECT_EQ(host->programName(), "Sampled Keys");
        host->noteOn(0, 60, 100);
        host->noteOn(0, 64, 90);
        const auto out = host->renderSeconds(1.5);
        if (c.sounds) {
            EXPECT_GT(rms(slice(out[0], 0.0, 1.0)), 0.01);
            EXPECT_LT(peak(out[0]), 0.99) << "headroom under the limiter";
        } else {
            // Exactly zero, not just quiet: a slot must add nothing, whether its name is empty or
            // its set cannot be found.
            EXPECT_EQ(peak(out[0]), 0.0);
        }
        EXPECT_EQ(host->violationTotal(), 0u);
    }
}

TEST(DemoProgram, GeneratorRefusesBadSlots)
{
    TempFolder scratch;
    // Each entry is refused on its own; the set name in the last one is 42 characters long.
    for (const char* options : {" --slot 4=ROM/Pad", " --slot 1=NoFolder", " --slot", " --name x",
                                " --slot 0=ROM/AVeryLongSetNameThatDoesNotFitTheField"}) {
        SCOPED_TRACE(options);
        const std::string fxp = scratch / "bad.fxp";
        EXPECT_NE(std::system(("'" + kPresetGen + "' '" + fxp + "'" + options + " 2>/dev/null").c_str()), 0);
        // The path is the same for each entry and nothing removes it here, so a file written by
        // one refused run would also fail the entries after it.
        EXPECT_FALSE(std::filesystem::exists(fxp));
    }
}

} // namespace
} // namespace orvan::samplehost
