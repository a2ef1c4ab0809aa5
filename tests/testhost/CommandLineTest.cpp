// orvan-host as a user runs it.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvan::testhost {
namespace {

using test::quote;
using test::run;

// Drives the host executable through its command line and judges it by exit status and printed
// text. Commands are built from the two quoted paths below, so a path with spaces stays one
// argument. Tests that need input or output files put them in a scratch directory of their own,
// and sox then measures a rendered WAV independently of the host. A file the host must read has to
// be closed before the command starts.
const std::string kHost = quote(ORVAN_HOST);
const std::string kFixture = quote(FIXTURE_PLUGIN);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CommandLine, InfoDescribesThePlugin)
{
    const auto r = run(kHost + " info " + kFixture);
    ASSERT_EQ(r.status, 0) << r.output;
    // Matched as exact substrings, column padding included, so a change of layout in the listing
    // fails here. Each piece is searched for separately; their order is not checked.
    for (const char* line : {"effect name:    Fixture Synth", "vendor:         Orvan Tests", "vendor version: 1234",
                             "unique id:      OTfx", "category:       synth (2)", "inputs:         0",
                             "outputs:        2", "flags:          CanReplacing|ProgramChunks|IsSynth",
                             "parameters:     3", "1  Gain                     0.50             dB"})
        EXPECT_TRUE(contains(r.output, line)) << line << "\n" << r.output;
}

TEST(CommandLine, RendersTheDemoPhraseToAWav)
{
    const std::string wav = test::scratchDirectory("cli-demo") + "/phrase.wav";
    // The explicit length fixes the render at 8 × 44100 = 352800 frames, wherever the phrase ends.
    const auto r = run(kHost + " render " + kFixture + " --midi " + quote(std::string(ORVAN_SOURCE_DIR) +
                       "/tools/testhost/phrases/demo.txt") + " --tempo 110 --rate 44100 --block 512 --seconds 8 --out " + quote(wav));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "realtime factor")) << r.output;
    EXPECT_TRUE(contains(r.output, "output 0: peak")) << r.output;
    const auto stat = run("sox " + quote(wav) + " -n stat");
    // One frame is about 0.000023 s at this rate, so the tolerance catches a render that is a
    // single frame too long or short.
    EXPECT_NEAR(test::soxStat(stat.output, "Length (seconds)"), 8.0, 1e-6) << stat.output;
    EXPECT_GT(test::soxStat(stat.output, "Maximum amplitude"), 0.3) << stat.output; // the fixture plays the velocities
}

TEST(CommandLine, ExitStatusTellsFaultsAndErrorsApart)
{
    const std::string dir = test::scratchDirectory("cli-status");
    {
        // The enclosing block closes both streams, which flushes them before the host reads the
        // files. This one is a bare 60-byte header: 52 is the size after the first 8 bytes, the
        // unlisted bytes are zero, and the id differs from the fixture's OTfx.
        std::ofstream fxp(dir + "/other.fxp", std::ios::binary);
        const unsigned char header[60] = {'C', 'c', 'n', 'K', 0, 0, 0, 52, 'F', 'P', 'C', 'h', 0, 0, 0, 1, 'X', 'Y', 'Z', 'W'};
        fxp.write(reinterpret_cast<const char*>(header), sizeof header);
        std::ofstream own(dir + "/own.fxp", std::ios::binary);
        unsigned char mine[64] = {'C', 'c', 'n', 'K', 0, 0, 0, 56, 'F', 'P', 'C', 'h', 0, 0, 0, 1, 'O', 'T', 'f', 'x'};
        // Low byte of the big-endian chunk size at offset 56; the four chunk bytes follow at 60,
        // which makes the size field above 64 - 8 = 56.
        mine[59] = 4;
        mine[60] = 'd', mine[61] = 'a', mine[62] = 't', mine[63] = 'a';
        own.write(reinterpret_cast<const char*>(mine), sizeof mine);
    }
    // Status 0 is a finished render, 1 a render in which the plug-in broke a rule, 2 a request the
    // host refused. Parameter 0 picks the fixture's fault: 0.1 is mode 1, 0.3 is mode 3.
    const struct {
        std::string arguments;
        int status;
        const char* output;
    } cases[] = {
        {"render " + kFixture + " --note C4 --seconds 0.5 --no-time --accumulate", 0, "peak 1.000000"},
        {"render " + kFixture + " --fxp " + quote(dir + "/own.fxp") + " --seconds 0.1", 0, "loaded program"},
        {"render " + kFixture + " --param 0=0.1 --seconds 0.1", 1, "VIOLATION (output overrun"},
        {"render " + kFixture + " --param 0=0.3 --seconds 0.1", 1, "x87 control word changed"},
        {"render " + kFixture + " --fxp " + quote(dir + "/other.fxp"), 2, "belongs to plug-in 'XYZW'"},
        {"render " + kFixture + " --param 7=1", 2, "no parameter 7"},
        {"render " + kFixture + " --note Q4", 2, "bad key"},
        {"render " + kFixture + " --block 0", 2, "--block must be"},
        {"render /nonexistent.so", 2, "No such file"},
        {"play " + kFixture, 2, "unknown command"},
    };
    for (const auto& c : cases) {
        // A new process per row, so a fault mode set in one cannot carry over to the next.
        const auto r = run(kHost + " " + c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_TRUE(contains(r.output, c.output)) << c.arguments << "\n" << r.output;
    }
}

TEST(CommandLine, RendersAStandardMidiFile)
{
    const std::string mid = test::scratchDirectory("cli-midi") + "/one.mid";
    {
        // Format 0, one track, 0x01E0 = 480 ticks per beat. The delta 0x83 0x60 is 3 × 128 + 96 =
        // 480 ticks, one beat, and with no tempo event the standard's 120 bpm makes that 0.5 s.
        // The track length of 13 must be kept in step with the event bytes.
        const unsigned char file[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                      'M', 'T', 'r', 'k', 0, 0, 0, 13, 0x00, 0x90, 64, 127,
                                      0x83, 0x60, 0x80, 64, 0, 0x00, 0xFF, 0x2F, 0x00};
        std::ofstream out(mid, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file), sizeof file);
    }
    const auto r = run(kHost + " render " + kFixture + " --midi " + quote(mid));
    ASSERT_EQ(r.status, 0) << r.output;
    // One note of 0.5 s, then the default 2 s after the last event.
    EXPECT_TRUE(contains(r.output, "rendered 2.500 s (110250 frames")) << r.output;
    // Velocity 127 makes the fixture play at full scale.
    EXPECT_TRUE(contains(r.output, "output 0: peak 1.000000")) << r.output;
}

} // namespace
} // namespace orvan::testhost
