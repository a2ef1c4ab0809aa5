#pragma once

#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace orvan::test {

// One product instance, resumed at 44.1 kHz in blocks of up to 512 frames, with its editor in a
// headless window over a scratch settings folder (the editor writes its settings back) and a
// complete content folder, so that the editor opens on its screens and searches no drive.
struct EditorSession {
    explicit EditorSession(const char* name, vst::HostCallback host = nullptr)
        : config(std::filesystem::temp_directory_path() /
                 ("orvan-" + std::string(name) + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string content = (config / "content").string() + "/";
        makeContentFolder(content);
        setContentPathSetting(config.string(), content);
        owner = std::make_unique<Synth>(host);
        synth = owner.get();
        synth->setSampleRate(44100.0f);
        synth->setBlockSize(512);
        synth->resume();
        editor = new SynthEditor(synth, synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    }
    ~EditorSession()
    {
        editor->close();
        owner.reset(); // deletes its editor
        std::filesystem::remove_all(config);
    }

    const std::filesystem::path config;
    std::unique_ptr<Synth> owner;
    Synth* synth = nullptr;
    SynthEditor* editor = nullptr;
};

} // namespace orvan::test
