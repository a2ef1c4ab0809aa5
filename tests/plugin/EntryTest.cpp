/*
 * Creates and closes plug-in instances through VSTPluginMain and effClose, with a TestHost
 * answering the host callback, and watches what the instances share. Creation raises the count in
 * SharedState and the first instance builds the content lists. Closing lowers the count, and the
 * last one out clears the lists and the path. The tests that make instances expect the count to be
 * back at 0 when they end, so an instance left open would upset those that follow. The last test
 * builds a Synth directly and checks its module tree.
 */
#include "tools/testhost/InProcessHost.h"

#include "plugin/entry/EditorFactory.h"
#include "plugin/model/Module.h"
#include "plugin/entry/PluginEntry.h"
#include "plugin/SharedState.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace {

SynthEditor* noEditor(Synth&) { return nullptr; }

// The factory setting outlives a test, so the destructor takes noEditor out again; otherwise each
// later VSTPluginMain in this process would be refused too.
struct NoEditorScope {
    NoEditorScope() { setEditorFactory(&noEditor); }
    ~NoEditorScope() { setEditorFactory(nullptr); }
};

} // namespace

TEST(Entry, HostWithoutVersionGetsNoInstance)
{
    TestHost host;
    host.version = 0;
    EXPECT_EQ(VSTPluginMain(&TestHost::callback), nullptr);
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
    EXPECT_EQ(sharedState().instanceCount, 0);
}

TEST(Entry, InstanceWithoutEditorNeverReachesTheHost)
{
    TestHost host;
    vst::AEffect* first = VSTPluginMain(&TestHost::callback);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sharedState().instanceCount, 1);
    {
        NoEditorScope scope;
        EXPECT_EQ(VSTPluginMain(&TestHost::callback), nullptr);
    }
    EXPECT_EQ(sharedState().instanceCount, 1);
    // The failed instance did not tear down what the living one shares.
    EXPECT_TRUE(sharedState().contentListsBuilt);
    dispatch(first, vst::effClose);
    EXPECT_EQ(sharedState().instanceCount, 0);
}

TEST(Entry, TwoInstancesShareTheContentLists)
{
    TestHost host;
    SharedState& shared = sharedState();
    // The build counter keeps rising over the life of the process, so the test compares with its
    // value at the start instead of with fixed numbers.
    const int32_t builds = shared.contentListBuilds;
    vst::AEffect* a = VSTPluginMain(&TestHost::callback);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(shared.contentListBuilds, builds + 1);
    vst::AEffect* b = VSTPluginMain(&TestHost::callback);
    ASSERT_NE(b, nullptr);
    // The path serves as a mark: it must survive the closing of a and be empty once b, the last
    // instance, has gone.
    std::snprintf(shared.contentPath, sizeof shared.contentPath, "/content/");
    EXPECT_EQ(shared.instanceCount, 2);
    EXPECT_EQ(shared.contentListBuilds, builds + 1); // the second does not rescan
    EXPECT_NE(a->object, b->object);

    dispatch(a, vst::effClose);
    EXPECT_EQ(shared.instanceCount, 1);
    EXPECT_TRUE(shared.contentListsBuilt);
    EXPECT_STREQ(shared.contentPath, "/content/");

    dispatch(b, vst::effClose);
    EXPECT_EQ(shared.instanceCount, 0);
    EXPECT_FALSE(shared.contentListsBuilt);
    EXPECT_STREQ(shared.contentPath, "");
}

TEST(Entry, ModuleTreeOfTheProduct)
{
    TestHost host;
    Synth synth(&TestHost::callback);
    EXPECT_STREQ(synth.root().name(), "root");
    std::vector<std::string> children;
    synth.root().children().forEach([&](Module& m) { children.emplace_back(m.name()); });
    EXPECT_EQ(children, (std::vector<std::string>{"voice", "global"}));
    EXPECT_EQ(synth.effectsNode().parent(), &synth.globalNode());
    // The voice node and the voice pool must agree on 160 voices, while the global and effects
    // nodes run as a single voice and the root has none.
    EXPECT_EQ(synth.voiceNode().voiceCount(), 160);
    EXPECT_EQ(synth.globalNode().voiceCount(), 1);
    EXPECT_EQ(synth.effectsNode().voiceCount(), 1);
    EXPECT_EQ(synth.root().voiceCount(), 0);
    EXPECT_EQ(synth.voiceNode().timeState(), synth.timeStatePointer());
    EXPECT_FLOAT_EQ(synth.effectsNode().controlRate(), 1000.0f);
    EXPECT_EQ(synth.voicePool().capacity(), 160);
    EXPECT_STREQ(synth.skinName(), "Ilsom 2");
    EXPECT_STREQ(synth.skinPath(), "Ilsom 2");
}
