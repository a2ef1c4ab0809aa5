#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

using orvan::testhost::HostConfig;
using orvan::testhost::Plugin;
using orvan::testhost::ViolationKind;
namespace vst = orvan::vst;

namespace {

std::unique_ptr<Plugin> load(const char* path, const HostConfig& config = {})
{
    std::string error;
    auto plugin = Plugin::load(path, config, &error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

std::string violationsText(const Plugin& p)
{
    std::string text;
    for (const auto& v : p.violations())
        text += std::string(orvan::testhost::violationKindName(v.kind)) + ": " + v.message + "\n";
    return text;
}

} // namespace

TEST(PluginBoundary, AnswersTheHostLikeAnInstrument)
{
    auto p = load(ORVAN_PLUGIN);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->entryName(), "VSTPluginMain");
    EXPECT_EQ(p->effectName(), "Vemo Orvan");
    EXPECT_EQ(p->vendorVersion(), 2200);
    EXPECT_EQ(p->plugCategory(), vst::kPlugCategSynth);
    EXPECT_EQ(p->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(p->canDo("midiProgramNames"), -1);
    EXPECT_EQ(p->effect()->uniqueID, vst::fourCharCode("ORVA"));
    EXPECT_EQ(p->violationTotal(), 0u) << violationsText(*p);
}

// Every processing call keeps the host's rules: nothing written past the block, every frame
// written when replacing, the host's floating-point registers returned bit for bit, no
// heap call on the audio thread. The empty engine plays silence, or leaves the host's
// buffers as they were when accumulating.
TEST(PluginBoundary, ProcessingKeepsTheHostsRules)
{
    const struct {
        float rate;
        int32_t block;
        bool accumulate;
        uint32_t mxcsr;
        uint16_t x87;
    } cases[] = {
        {44100.0f, 512, false, 0x1F80, 0x037F}, {48000.0f, 64, false, 0x9FC0, 0x027F},
        {44100.0f, 1, false, 0x9FC0, 0x037F},   {96000.0f, 1024, true, 0x1F80, 0x037F},
        {44100.0f, 300, true, 0x9FC0, 0x0F7F},
    };
    for (const auto& c : cases) {
        HostConfig config;
        config.mxcsr = c.mxcsr;
        config.x87ControlWord = c.x87;
        config.accumulateBase = 0.25f;
        auto p = load(ORVAN_PLUGIN, config);
        ASSERT_TRUE(p);
        p->setAccumulating(c.accumulate);
        p->setSampleRate(c.rate);
        p->setBlockSize(c.block);
        p->resume();
        p->noteOn(0, 60, 100);
        p->controlChange(c.block / 2, 64, 127, 9);
        p->pitchBend(c.block + 3, 4000);
        p->noteOff(3 * c.block + 1, 60);
        const auto out = p->renderFrames(static_cast<int64_t>(c.rate / 4));
        ASSERT_EQ(out.size(), 2u);
        // The note sounds on top of what the host had in its buffers.
        const float base = c.accumulate ? 0.25f : 0.0f;
        for (const auto& channel : out)
            for (float v : channel) {
                ASSERT_TRUE(std::isfinite(v)) << c.rate << "/" << c.block;
                ASSERT_LE(std::fabs(v - base), 1.0f) << c.rate << "/" << c.block;
            }
        // A block longer than the announced size is rendered in pieces.
        p->processBlock(c.block * 3 + 17);
        EXPECT_EQ(p->violationTotal(), 0u) << c.rate << "/" << c.block << "\n" << violationsText(*p);
        if (orvan::testhost::allocationTrackingAvailable()) {
            EXPECT_EQ(p->audioThreadAllocations().allocations, 0u);
        }
    }
}

TEST(PluginBoundary, TwoInstancesShareTheLibraryAndLiveApart)
{
    auto a = load(ORVAN_PLUGIN);
    auto b = load(ORVAN_PLUGIN);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->effect(), b->effect());
    for (Plugin* p : {a.get(), b.get()}) {
        p->setSampleRate(44100.0f);
        p->setBlockSize(256);
        p->resume();
    }
    a->setProgramName("first");
    b->setProgramName("second");
    EXPECT_EQ(a->programName(), "first");
    a->renderFrames(4096);
    a.reset(); // closing one leaves the other working
    EXPECT_EQ(b->programName(), "second");
    b->renderFrames(4096);
    EXPECT_EQ(b->violationTotal(), 0u) << violationsText(*b);
    auto c = load(ORVAN_PLUGIN); // a fresh instance after one was closed
    ASSERT_TRUE(c);
    EXPECT_EQ(c->effectName(), "Vemo Orvan");
}

TEST(PluginBoundary, AnInstanceWithoutEditorNeverReachesTheHost)
{
    void* library = dlopen(ORVAN_NO_EDITOR_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto allow = reinterpret_cast<void (*)(int)>(dlsym(library, "orvanProbeAllowEditor"));
    auto count = reinterpret_cast<int (*)()>(dlsym(library, "orvanProbeInstanceCount"));
    ASSERT_TRUE(allow && count);

    std::string error;
    EXPECT_FALSE(Plugin::load(ORVAN_NO_EDITOR_PLUGIN, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(count(), 0);

    allow(1);
    {
        auto p = load(ORVAN_NO_EDITOR_PLUGIN);
        ASSERT_TRUE(p);
        EXPECT_EQ(count(), 1);
        allow(0);
        EXPECT_FALSE(Plugin::load(ORVAN_NO_EDITOR_PLUGIN, {}, &error));
        EXPECT_EQ(count(), 1); // the failed one left the living instance counted
    }
    EXPECT_EQ(count(), 0);
    dlclose(library);
}

TEST(PluginBoundary, HostThatRefusesTheVersionGetsNothing)
{
    HostConfig config;
    config.vstVersion = 0;
    std::string error;
    EXPECT_FALSE(Plugin::load(ORVAN_PLUGIN, config, &error));
}
