/*
 * Runs the content search and a package import on a real editor in a headless window, with fake
 * drives and a scratch folder in place of the user's. Opening the editor starts the search; once
 * it has settled on the content folder, the import unpacks into that folder. The GUI thread idles
 * throughout, which is how the workers' results reach the editor.
 */
#include "content/ContentLibrary.h"
#include "content/ContentSearchSteps.h"
#include "editor/SynthEditor.h"
#include "platform/Scrambler.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"

#include "../producteditor/ContentPackages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The content search and then an import run on their workers while the GUI thread idles the
// open editor, which shows their progress: what they hand over is guarded or joined, so the
// race detector stays quiet.
TEST(ContentWorkers, SearchAndImportHandTheirResultsToTheGuiThread)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::string root = (fs::temp_directory_path() / ("orvan-content-workers-" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(root + "config");
    ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    // The search keeps state for the whole process, so it is cleared before the editor opens and
    // again at the end.
    ContentSearchSteps::resetProcessState();
    test::RecordedMessages messages;
    test::FakeDrives drives(root + "fake/");
    const std::string found = drives.add("a") + "Library/";
    test::makeContentFolder(found);
    std::vector<std::pair<std::string, std::string>> members;
    // Each file is 8,000 copies of its own letter, 'a' to 't', so swapped or cut contents fail the
    // comparison.
    for (int n = 0; n < 20; ++n)
        members.emplace_back("Presets/Many/P" + std::to_string(n) + ".fxp", std::string(8000, char('a' + n)));
    const std::string expansion = root + "packages/Many.orp";
    ASSERT_TRUE(test::makePackage(expansion, members, ScrambleKey::expansion));

    auto synth = std::make_unique<Synth>(nullptr);
    auto* editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
    synth->attachEditor(editor);
    editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    // Must come before open(), so the search looks at the fake drives.
    editor->setContentSearchSources(drives.sources());
    ASSERT_TRUE(editor->open(nullptr));
    auto idleUntil = [&](auto done) {
        for (int step = 0; step < 20000 && !done(); ++step) {
            editor->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more, so a condition met by the last idle() still counts.
        return done();
    };
    ASSERT_TRUE(idleUntil([&] { return !editor->contentSearchPending(); }));
    EXPECT_EQ(contentPath(), found);
    EXPECT_FALSE(editor->isInputBlocked());

    editor->importPackageFiles({expansion});
    ASSERT_TRUE(idleUntil([&] { return !editor->importRunning(); }));
    for (const auto& member : members)
        EXPECT_EQ(test::readBytes(found + member.first), member.second) << member.first;

    // The editor closes before the synth that owns it goes, and both are gone before the folders
    // are removed.
    editor->close();
    synth.reset();
    ContentSearchSteps::resetProcessState();
    fs::remove_all(root);
}

} // namespace
} // namespace orvan
