#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace orvan;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvan-editorshot MAIN.png BACKSIDE.png\n");
        return 2;
    }
    // a scratch settings folder: the editor writes its settings back at close
    char config[] = "/tmp/orvan-editorshot-XXXXXX";
    if (!::mkdtemp(config))
        return 1;
    ::setenv("XDG_CONFIG_HOME", config, 1);
    // a content folder of its own, so the editor opens on its screens and not on the search
    const std::string content = std::string(config) + "/content/";
    test::makeContentFolder(content);
    test::setContentPathSetting(config, content);
    test::TestHost host;
    auto synth = std::make_unique<Synth>(&test::TestHost::callback);
    auto* editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
    synth->attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    editor->open(nullptr);
    editor->idle();
    bool ok = editor->saveScreenshot(argv[1]);
    ok = editor->switchLayoutByName("Backside") && ok;
    editor->idle();
    ok = editor->saveScreenshot(argv[2]) && ok;
    editor->close();
    synth.reset();
    std::filesystem::remove_all(config);
    if (!ok)
        std::fprintf(stderr, "orvan-editorshot: could not write the screenshots\n");
    return ok ? 0 : 1;
}
