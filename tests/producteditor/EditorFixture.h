#pragma once

#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/InProcessHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace orvan::test {

// The product with its editor on the built-in skin and the standard controls, in a headless
// window, with a scratch settings folder (the editor writes its settings back at close).
struct EditorFixture : testing::Test {
    void SetUp() override
    {
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        synth = std::make_unique<Synth>(&TestHost::callback);
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    }
    void TearDown() override
    {
        editor->close();
        synth.reset(); // deletes its editor
        std::filesystem::remove_all(config);
    }
    Control* control(const char* name)
    {
        Control* c = editor->findControl(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    bool shown(const char* group) const
    {
        GroupInstance* g = editor->layouts().findGroup(group);
        return g && g->attached;
    }
    PresetRecord& record() { return synth->presetRecord(); }

    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("orvan-editorbinding-" + std::to_string(::getpid()));
    TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
};

} // namespace orvan::test
