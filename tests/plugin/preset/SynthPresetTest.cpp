// The product class's preset side in-process: chunk buffers handed back, program files.

#include "plugin/Synth.h"
#include "plugin/ProgramFile.h"
#include "tools/testhost/ProgramFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

// Gives each test its own directory, which is removed with its contents afterwards.
struct SynthPresetTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "synthfxpXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
};

TEST_F(SynthPresetTest, ChunkBufferHandedBackIsReadBeforeItIsFreed)
{
    auto synth = std::make_unique<Synth>(nullptr);
    std::strcpy(synth->presetRecord().prop.name, "Handed back");
    synth->presetRecord().reverb[3] = 77;
    // Both chunk forms go through the same round trip, since either could be handed back by a
    // host.
    for (bool isPreset : {true, false}) {
        void* data = nullptr;
        const int32_t size = synth->getChunk(&data, isPreset);
        ASSERT_GT(size, 0);
        // Clears the live value, so the 77 expected below can only come from the buffer.
        synth->presetRecord().reverb[3] = 0;
        // The buffer belongs to the same synth that now reads it, so it has to stay valid until
        // the whole chunk has been taken over.
        EXPECT_EQ(synth->setChunk(data, size, isPreset), size);
        EXPECT_STREQ(synth->presetName(), "Handed back");
        EXPECT_EQ(synth->presetRecord().reverb[3], 77);
        synth->presetRecord().reverb[3] = 77;
    }
    // A size query answers without handing out a buffer.
    EXPECT_EQ(synth->getChunk(nullptr, true), 8800);
}

TEST_F(SynthPresetTest, ProgramFilesSaveAndLoad)
{
    auto a = std::make_unique<Synth>(nullptr);
    auto b = std::make_unique<Synth>(nullptr);
    std::strcpy(a->presetRecord().prop.name, "Saved");
    a->presetRecord().masterDelay[4] = 99;
    // The path is a format string with its arguments, in the manner of printf.
    ASSERT_TRUE(a->saveProgramFile("%s/%s.fxp", dir.c_str(), "Saved"));

    // Read with the test host's own reader: the header is as a host expects it.
    const testhost::ProgramFile f = testhost::readProgramFile(dir + "/Saved.fxp");
    EXPECT_TRUE(f.preset);
    // These are the letters "ORVA" as one big-endian number.
    EXPECT_EQ(f.fxID, int32_t(0x4F525641));
    EXPECT_EQ(f.fxVersion, int32_t(0x02020000));
    EXPECT_EQ(f.name, "Saved");
    ASSERT_EQ(f.chunk.size(), 8800u);
    void* data = nullptr;
    const int32_t n = a->getChunk(&data, true);
    ASSERT_EQ(n, 8800);
    // The first 272 bytes of the chunk are left out of the comparison.
    EXPECT_EQ(std::memcmp(f.chunk.data() + 272, static_cast<uint8_t*>(data) + 272, 8800 - 272), 0);

    ASSERT_TRUE(b->loadProgramFile("%s/Saved.fxp", dir.c_str()));
    EXPECT_STREQ(b->presetName(), "Saved");
    EXPECT_EQ(b->presetRecord().masterDelay[4], 99);
    // The loaded value reaches the bound parameter.
    EXPECT_FLOAT_EQ(b->getParameter(5), 99.0f / 127.0f);

    EXPECT_FALSE(b->loadProgramFile("%s/Missing.fxp", dir.c_str()));
    EXPECT_FALSE(a->saveProgramFile("%s/no/such/dir/x.fxp", dir.c_str()));
    // Longer than Linux accepts for a path, so the save has to fail and not write under a
    // shortened name.
    const std::string longName(5000, 'x');
    EXPECT_FALSE(a->saveProgramFile("%s/%s", dir.c_str(), longName.c_str())); // never a cut path
}

} // namespace
} // namespace orvan
