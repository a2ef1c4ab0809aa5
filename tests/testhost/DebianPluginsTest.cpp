// Our host against VST 2.4 plug-ins that Debian builds: proves the interface from the host side.

#include "TestSupport.h"
#include "tools/testhost/Describe.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#ifdef ORVAN_SANITIZED
// Leaks inside the Debian plug-ins themselves (their entries and instances); not ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by name and reads one pattern per line. A pattern
    // matches as a substring of a module, function or source name in the leak's stack, so the
    // second covers library paths that begin that way.
    return "leak:amsynth_vst.so\nleak:/usr/lib/vst/Zyn\n";
}
#endif

namespace orvan::testhost {
namespace {

// Returns the first matching file of the package, or an empty string, which the caller takes as a
// reason to skip.
std::string amsynthPath()
{
    for (const auto& p : test::packagePlugins("amsynth"))
        if (p.find("amsynth_vst.so") != std::string::npos)
            return p;
    return {};
}

// The parameter is a Debian package name. The class holds no state; one package can supply several
// plug-ins, and the test body loops over them.
class DebianPlugins : public testing::TestWithParam<const char*> {};

TEST_P(DebianPlugins, LoadDescribeAndProcess)
{
    const auto plugins = test::packagePlugins(GetParam());
    if (plugins.empty())
        GTEST_SKIP() << "package " << GetParam() << " is not installed";
    for (const auto& path : plugins) {
        SCOPED_TRACE(path);
        std::string error;
        // A failed load ends the test for the whole package, so its remaining plug-ins are not
        // tried.
        auto plugin = Plugin::load(path, {}, &error);
        ASSERT_TRUE(plugin) << error;
        // Refers to the plug-in's own record, so it must not be used after plugin is destroyed at
        // the end of the iteration.
        const vst::AEffect& e = *plugin->effect();
        const std::string name = plugin->effectName();
        std::cout << path << ": \"" << name << "\" by \"" << plugin->vendorString() << "\", id "
                  << fourCharText(e.uniqueID) << ", " << e.numInputs << " in, " << e.numOutputs << " out, "
                  << e.numParams << " parameters, " << plugCategoryName(plugin->plugCategory()) << "\n";
        EXPECT_FALSE(name.empty());
        EXPECT_GT(e.numOutputs, 0);
        EXPECT_GE(e.numParams, 0);
        for (int32_t i = 0; i < e.numParams; ++i)
            EXPECT_FALSE(plugin->parameterName(i).empty()) << "parameter " << i;

        // Rate and block size are settled before resume, since a plug-in may size its buffers when
        // it is switched on.
        plugin->setSampleRate(44100);
        plugin->setBlockSize(512);
        plugin->resume();
        // Effects get no note and are run without one.
        if (e.flags & vst::effFlagsIsSynth)
            plugin->noteOn(0, 60, 100);
        // The 100 puts a short block between full ones, as a host does at a loop point; no size
        // exceeds the 512 announced above.
        for (int32_t frames : {512, 512, 100, 512}) {
            const auto& out = plugin->processBlock(frames);
            ASSERT_EQ(out.size(), static_cast<size_t>(e.numOutputs));
            // Catches NaN and infinity. Loudness is not judged, because an effect may rightly stay
            // silent.
            for (const auto& channel : out)
                EXPECT_EQ(measure(channel).nonFinite, 0u);
        }
        plugin->suspend();
        // What these plug-ins do on the audio thread is theirs; writing outside the block is not.
        EXPECT_EQ(plugin->violationCount(ViolationKind::OutputOverrun), 0u);
        EXPECT_EQ(plugin->violationCount(ViolationKind::BadString), 0u);
        // Other kinds of violation are printed but do not fail the test.
        for (const auto& v : plugin->violations())
            std::cout << "  reported: " << v.message << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, DebianPlugins, testing::Values("amsynth", "zynaddsubfx-vst", "dpf-plugins-vst"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: zynaddsubfx-vst becomes zynaddsubfx_vst. The names must stay
                             // distinct after the replacement.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(DebianAmsynth, HeldNoteRendersAnAudibleWav)
{
    const std::string path = amsynthPath();
    if (path.empty())
        GTEST_SKIP() << "amsynth is not installed";
    std::string error;
    auto plugin = Plugin::load(path, {}, &error);
    ASSERT_TRUE(plugin) << error;
    plugin->setSampleRate(44100);
    plugin->setBlockSize(256);
    plugin->resume();
    plugin->noteOn(0, 57, 110);
    // Release after 1.0 s of the 1.5 s render. With blocks of 256, frame 44100 falls 68 frames
    // into the block that starts at 44032, so the event has to wait in the queue until then.
    plugin->noteOff(44100, 57);
    const auto out = plugin->renderSeconds(1.5);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_GT(measure(out[0]).rms, 0.01);

    const std::string wav = test::scratchDirectory("amsynth") + "/held.wav";
    writeWav(wav, out, 44100, WavFormat::Pcm16);
    // Reading the file back with sox checks the writer against an independent decoder, not just
    // against our own reader.
    const auto stat = test::run("sox " + test::quote(wav) + " -n stat");
    ASSERT_EQ(stat.status, 0) << stat.output;
    EXPECT_NEAR(test::soxStat(stat.output, "Length (seconds)"), 1.5, 1e-6) << stat.output;
    EXPECT_GT(test::soxStat(stat.output, "Maximum amplitude"), 0.05) << stat.output;
    // The run of spaces is part of the label as sox prints it.
    EXPECT_GT(test::soxStat(stat.output, "RMS     amplitude"), 0.01) << stat.output;
}

} // namespace
} // namespace orvan::testhost
