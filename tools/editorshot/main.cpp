/*
 * Renders the editor's main and backside screens into two image files with no display, by running
 * the synth and its editor inside this process on a headless window. The arguments and the
 * optional state file are checked first, then a scratch settings folder is prepared, and only then
 * are the synth and editor created, since the environment must already point at that folder. Exit
 * status 2 means bad arguments or an unreadable state file, 1 a later failure.
 */
#include "editor/SynthEditor.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace orvan;

int main(int argc, char** argv)
{
    const bool withChunk = argc >= 5 && std::strcmp(argv[3], "--chunk") == 0;
    const bool bank = withChunk && argc == 6 && std::strcmp(argv[5], "--bank") == 0;
    // A sixth argument other than --bank leaves bank false, so the expected count is 5 and the
    // usage text is shown.
    if (argc != 3 && !(withChunk && argc == (bank ? 6 : 5))) {
        std::fprintf(stderr, "usage: orvan-editorshot MAIN.png BACKSIDE.png [--chunk FILE [--bank]]\n");
        return 2;
    }
    std::vector<char> chunk;
    if (withChunk) { // the state the editor opens on
        std::ifstream in(argv[4], std::ios::binary);
        chunk.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Buffer iterators do not set the stream's flags, so this catches a file that failed to
        // open. An empty file passes and is later treated as no state.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "orvan-editorshot: cannot read %s\n", argv[4]);
            return 2;
        }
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
    // The factory must be in place before open, so that the window the editor gets is the headless
    // one.
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    if (!chunk.empty())
        synth->setChunk(chunk.data(), int32_t(chunk.size()), !bank);
    editor->open(nullptr);
    editor->idle();
    bool ok = editor->saveScreenshot(argv[1]);
    // The switch stands before && so that it runs even when the first screenshot failed; the same
    // order is used for the second screenshot.
    ok = editor->switchLayoutByName("Backside") && ok;
    editor->idle();
    ok = editor->saveScreenshot(argv[2]) && ok;
    editor->close();
    synth.reset();
    // The folder goes last, because closing the editor still writes settings into it.
    std::filesystem::remove_all(config);
    if (!ok)
        std::fprintf(stderr, "orvan-editorshot: could not write the screenshots\n");
    return ok ? 0 : 1;
}
