/*
 * Drives the editor's news panel from fetch to picture to opened link, in a headless window
 * against a local HTTP server. The fixture points the settings, data, desktop and PATH at a
 * scratch folder before it builds the synth and editor, and gives the editor a clock that moves
 * when a test adds to it. A test sets routes and settings, opens the editor, then idles it until a
 * condition holds, because the results of the background requests show up through idle(). To reach
 * the next fetch or package it first advances the clock by the panel's own timing constants. The
 * results are read from the live controls, the server's request list, the recorded message boxes
 * and the opener's log.
 */
#include "editor/SynthEditor.h"
#include "editor/news/NewsCache.h"
#include "editor/news/NewsPanel.h"
#include "gui/Bitmap.h"
#include "gui/Slider.h"
#include "gui/TextEdit.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tests/news/NewsTestSupport.h"
#include "tests/platform/LocalHttpServer.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/testhost/ContentFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace orvan {
namespace {

using test::bytesOf;

constexpr const char* kKey = "Software\\Vemo\\Orvan\\";
// The wall clock stands still at this second, so a stored last check can be placed an exact
// distance before or after it.
constexpr int64_t kNow = 1'800'000'000;

// Milliseconds for the panel's delays; a test adds to them to let a delay pass without waiting for
// it.
std::atomic<uint32_t> clockMs{1'000};
uint32_t ticks() { return clockMs.load(); }
int64_t seconds() { return kNow; }

// Answers the editor's message boxes and remembers them with the screen shown at the time.
struct ScriptedBoxes : MessageBoxPresenter {
    struct Shown {
        unsigned flags;
        std::string title, text;
        int screen;
    };
    // Asked each time a box appears; if it is left empty, the screen is recorded as -1.
    std::function<int()> currentScreen;
    int answer = 0;
    std::vector<Shown> shown;
    int show(unsigned flags, const char* title, const char* text) override
    {
        // Recorded at the moment of the call, since the editor may be on another screen by the
        // time the test looks.
        shown.push_back({flags, title, text, currentScreen ? currentScreen() : -1});
        return answer;
    }
};

// One news package: a zip with a grey picture, a colour picture and the link as bare text without
// a line end. A set is a second zip around one or more of these, each stored as a .vlv member.
std::vector<uint8_t> package(const std::string& url)
{
    return test::zipOf({{"mono.png", test::solidPng(8, 4, 200, 200, 200)},
                        {"color.png", test::solidPng(8, 4, 10, 120, 240)},
                        {"url.txt", bytesOf(url)}});
}

// The product with its editor on the built-in skin in a headless window; its folders, its
// settings and the desktop's link opener (a script that logs its arguments) are the test's.
class NewsScreen : public ::testing::Test {
protected:
    // The environment and settings come first, so that the synth and editors built below find the
    // test's folders and not the user's.
    void SetUp() override
    {
        for (const char* sub : {"config", "data", "desktop", "server", "bin"})
            ::mkdir((root.path() + sub).c_str(), 0755);
        // Copied into a string, because the pointer from getenv may not survive the setenv calls
        // below, and TearDown needs the old value.
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("XDG_CONFIG_HOME", (root.path() + "config").c_str(), 1);
        test::makeContentFolder(root.path() + "content/"); // the editor opens on its screens
        test::setContentPathSetting(root.path() + "config", root.path() + "content/");
        ::setenv("XDG_DATA_HOME", (root.path() + "data").c_str(), 1);
        ::setenv("XDG_DESKTOP_DIR", desktop().c_str(), 1);
        ::setenv("PATH", (root.path() + "bin:" + savedPath).c_str(), 1);
        // The scratch bin folder stands first in PATH, so this script is found ahead of a real
        // xdg-open.
        const std::string opener = root.path() + "bin/xdg-open";
        // Each call logs the argument count and the first argument, so a link passed whole gives
        // "1 " and the link, and one that was split gives a higher count.
        test::writeFile(opener, bytesOf("#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> '" + linkLog() + "'\n"));
        ::chmod(opener.c_str(), 0755);
        server = std::make_unique<test::LocalHttpServer>(root.path() + "server");
        // Reads the member at call time: the editor does not exist yet here, and is null again
        // after TearDown.
        boxes.currentScreen = [this] { return editor ? editor->screen() : -1; };
        setMessageBoxPresenter(&boxes);
        // The flag is set through a free function and not held by the fixture, so it is cleared
        // here; tests that want an update check turn it on before open().
        setNewsUpdateCheckDue(false);
        clockMs = 1'000;
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        // A raw pointer, because the synth takes the editor over at attachEditor and deletes it.
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        // The port factory and the clock must be in place before a test calls open().
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
        editor->setNewsClock({&ticks, &seconds});
    }
    void TearDown() override
    {
        // Closes while the synth is still alive; for tests that closed the editor themselves this
        // is a further call.
        editor->close();
        synth.reset(); // deletes its editor
        editor = nullptr;
        // The presenter is a member of this fixture, so the global pointer to it must go before
        // the fixture does.
        setMessageBoxPresenter(nullptr);
        ::setenv("PATH", savedPath.c_str(), 1);
    }

    std::string desktop() const { return root.path() + "desktop/"; }
    std::string cacheFolder() const { return root.path() + "data/Vemo/Orvan/Live Cache/"; }
    std::string linkLog() const { return root.path() + "links.log"; }
    void setting(const char* name, const std::string& value) const
    {
        SettingsStore::fromEnvironment().write(kKey, name, value.c_str());
    }
    // The port is known only once the server exists. A test that leaves this call out runs without
    // a news host.
    void useServer() const { setting(NewsSetting::host, "127.0.0.1:" + std::to_string(server->port())); }
    void serveNews(const std::vector<uint8_t>& set, const std::string& file = "news.zip")
    {
        // The file is written before the routes name it. The 204 for the update check means that
        // there is no newer version, so a due check goes on to the news.
        test::writeFile(server->folder() + "/" + file, set);
        server->setRoutes(R"({"/checkUpdate.php": [{"status": 204, "length": "none"}],
                              "/checkNews.php": [{"status": 200, "body_file": ")" + file + R"("}]})");
    }
    size_t requestsFor(const std::string& page) const
    {
        size_t n = 0;
        // rfind from position 0 tests for a prefix, and each match adds 1.
        for (const std::string& r : server->requests())
            n += r.rfind("GET /" + page, 0) == 0;
        return n;
    }

    Control* control(const char* name) const { return editor->findControl(name); }
    std::string statusText() const
    {
        // A missing control or one of another type gives null from the cast, and then an empty
        // text.
        auto* edit = dynamic_cast<TextEdit*>(control("Live.status"));
        return edit ? edit->getText(nullptr, 0) : "";
    }
    const char* pictureName(const char* name) const
    {
        // No control and no bitmap both give an empty name, so a comparison with "" also passes
        // when the control is missing.
        const Bitmap* b = control(name) ? control(name)->getBitmap() : nullptr;
        return b ? b->name() : "";
    }
    // Started and showing what there is, with the minute till the next package running.
    bool atRest() const { return editor->newsPanel()->state() == newsShowing && !editor->newsPanel()->initPending(); }
    // Tells a package's picture from the skin's own, which is named mono_screen_live.
    bool showsNewsPicture() const { return std::string(pictureName("Live.contentMono")) == "Vemo Tidecast Mono"; }

    // Opens the editor and lets the panel's start-up text pass.
    void open()
    {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(editor->open(nullptr));
        editor->idle();
        EXPECT_EQ(statusText(), "Starting...");
        // Moves past the start-up delay, so the next idle() can go on from "Starting...".
        clockMs += NewsTiming::initMs;
    }
    // Idles like the host until the condition holds, noting every status text on the way.
    bool idleUntil(const std::function<bool()>& done)
    {
        // Gives up after 10,000 steps of 2 ms, at least twenty seconds of real time; the panel's
        // clock does not move meanwhile.
        for (int step = 0; step < 10'000; ++step) {
            editor->idle();
            // Noted before the condition is tested, so the text of the final step is in the set
            // too.
            statusTexts.insert(statusText());
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Waits for the given number of lines but returns whatever is there when time runs out, so the
    // caller's comparison reports a shortfall. Further lines are returned as well.
    std::vector<std::string> loggedLinks(size_t atLeast)
    {
        std::vector<std::string> lines;
        for (int step = 0; step < 5'000; ++step) { // the opener is a shell: ten seconds at most
            lines.clear();
            const auto bytes = test::readFile(linkLog());
            std::string text(bytes.begin(), bytes.end());
            // Only lines that end in a newline count, so one still being written is left for the
            // next round.
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(text.substr(start, end - start));
            if (lines.size() >= atLeast)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return lines;
    }

    // Declared first and therefore destroyed last, after the server and synth that use its
    // folders.
    test::ScratchFolder root;
    std::string savedPath;
    std::unique_ptr<test::LocalHttpServer> server;
    ScriptedBoxes boxes;
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
    std::set<std::string> statusTexts;
};

TEST_F(NewsScreen, ShowsAFetchedPackageAndOpensItsLinkAsOneArgument)
{
    // The ampersand, $(id) and semicolon would be split or run if the link passed through a shell
    // unquoted.
    const std::string link = "https://news.test/a?x=1&y=$(id);echo";
    serveNews(test::zipOf({{"a.vlv", package(link)}}));
    useServer();
    setNewsUpdateCheckDue(true);
    // A baseline for the connection count; that it rises here gives meaning to the test that
    // expects it to stay the same.
    const int connects = test::inetConnectCount();
    open();
    ASSERT_TRUE(idleUntil([&] { return showsNewsPicture(); }));

    EXPECT_GT(test::inetConnectCount(), connects); // the count sees the client's connections
    EXPECT_TRUE(statusTexts.count("Everything is up to date"));
    const auto requests = server->requests();
    // The due check asks for the update first and then for the news, one request each.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /checkUpdate.php?PLATFORM=LINUX&INTERFACE=VST&PRODUCT=Orvan&VERSION=2.2.0 ", 0), 0u);
    EXPECT_EQ(requests[1].rfind("GET /checkNews.php?", 0), 0u);
    char last[32];
    SettingsStore::fromEnvironment().read(kKey, NewsSetting::lastCheck, last, sizeof last, "");
    // The stored time comes from the editor's clock, so it equals kNow exactly.
    EXPECT_EQ(std::string(last), std::to_string(kNow));

    // The tinted picture, the colour one, no logo over them, and no progress bar.
    const Bitmap* mono = control("Live.contentMono")->getBitmap();
    EXPECT_TRUE(mono->isTinted());
    EXPECT_FLOAT_EQ(mono->contrast(), 0.5f);
    EXPECT_STREQ(pictureName("Live.contentColor"), "Vemo Tidecast Color");
    EXPECT_STREQ(pictureName("Live.logo"), "");
    auto* progress = dynamic_cast<Slider*>(control("Live.progress"));
    ASSERT_NE(progress, nullptr);
    // Zero alpha hides the bar while the control itself stays in place.
    EXPECT_EQ(progress->fillColor.normal.a, 0);
    EXPECT_EQ(progress->emptyColor.normal.a, 0);

    // The link reaches the desktop's opener untouched, as one argument.
    editor->openNewsLink();
    EXPECT_EQ(loggedLinks(1), std::vector<std::string>{"1 " + link});

    // The context click starts again from the cache: a package shows, nothing is fetched.
    editor->restartNews();
    EXPECT_FALSE(showsNewsPicture());
    EXPECT_STREQ(pictureName("Live.contentMono"), "mono_screen_live");
    EXPECT_STREQ(pictureName("Live.logo"), "mono_Orvan_Logo");
    ASSERT_TRUE(idleUntil([&] { return showsNewsPicture(); }));
    // Still the two requests from before the restart.
    EXPECT_EQ(server->requests().size(), 2u);

    editor->close();
    EXPECT_EQ(editor->newsPanel(), nullptr);
}

TEST_F(NewsScreen, OpensOnlyWebLinks)
{
    useServer();
    // The first five must be refused: other schemes in either case, a leading dash that an opener
    // could take for an option, and a space. The last is accepted, which shows that the scheme's
    // case does not matter.
    const char* const links[] = {"file:///etc/passwd", "javascript:alert(1)", "FILE:/etc/passwd",
                                 "-http://news.test/", "http://news.test/a b", "HTTP://news.test/last"};
    int n = 0;
    for (const char* link : links) {
        // Without this the package of the previous round would show from the cache and the new
        // link would not be fetched.
        std::filesystem::remove_all(cacheFolder());
        serveNews(test::zipOf({{"p.vlv", package(link)}}), "set" + std::to_string(n++) + ".zip");
        open();
        ASSERT_TRUE(idleUntil([&] { return atRest(); }));
        clockMs += NewsTiming::rotateMs; // an empty cache: the panel fetches
        ASSERT_TRUE(idleUntil([&] { return showsNewsPicture(); })) << link;
        // The panel keeps even a refused link as it came; the refusal happens on opening.
        EXPECT_EQ(editor->newsPanel()->link(), link);
        editor->openNewsLink();
        editor->close();
    }
    // Six links were tried and one line is expected, so a refused link that got through would show
    // up as an extra or different line.
    EXPECT_EQ(loggedLinks(1), std::vector<std::string>{"1 HTTP://news.test/last"});
}

TEST_F(NewsScreen, WithoutANewsHostNothingConnects)
{
    {
        // Fills the cache folder the editor will use before the editor opens, so there are
        // pictures to show without a fetch.
        NewsCache cache;
        cache.init(root.path() + "data/");
        const auto set = test::zipOf({{"a.vlv", package("https://news.test/a")}, {"b.vlv", package("https://news.test/b")}});
        ASSERT_EQ(cache.store(set.data(), int32_t(set.size())), 2);
    }
    // The server has news and a check is due, so a connection made in spite of the missing host
    // would be seen.
    serveNews(test::zipOf({{"a.vlv", package("https://news.test/c")}}));
    setNewsUpdateCheckDue(true);
    const int connects = test::inetConnectCount();

    for (int round = 0; round < 2; ++round) {
        open();
        ASSERT_TRUE(idleUntil([&] { return showsNewsPicture(); }));
        clockMs += NewsTiming::rotateMs; // the next package of the cache
        ASSERT_TRUE(idleUntil([&] { return editor->newsPanel()->state() == newsShowing && showsNewsPicture(); }));
        editor->restartNews();
        ASSERT_TRUE(idleUntil([&] { return showsNewsPicture(); }));
        editor->openNewsLink();
        editor->close();
    }
    // One link opened in each of the two rounds.
    EXPECT_EQ(loggedLinks(2).size(), 2u);
    EXPECT_EQ(test::inetConnectCount(), connects);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(NewsScreen, AnOfferedUpdateIsAskedForOnTheNewsScreenAndSavedUnderAFreeName)
{
    // Takes the offered name in advance, so the download has to go to "Setup (2).exe" and leave
    // this file alone.
    test::writeFile(desktop() + "Setup.exe", bytesOf("mine"));
    server->setRoutes(R"({"/checkUpdate.php": [{"status": 200, "headers": [["Content-Disposition", "attachment; filename=Setup.exe"]],
                                                "body": "the new version"}],
                          "/checkNews.php": [{"status": 404}]})");
    useServer();
    setNewsUpdateCheckDue(true);
    // Starting elsewhere makes the move to the news screen visible in the recorded box and in the
    // preset record.
    synth->presetRecord().bank.editorState[0] = 0; // the library screen
    boxes.answer = 1;
    open();
    // The first box asks, the second reports the saved file, so the wait also covers the download.
    ASSERT_TRUE(idleUntil([&] { return boxes.shown.size() >= 2; }));

    const auto& question = boxes.shown[0];
    EXPECT_EQ(question.flags, 0x40004u);
    EXPECT_EQ(question.title, "Update available");
    EXPECT_EQ(question.text, "A newer version of Orvan is available from the Orvan web site.");
    EXPECT_EQ(question.screen, SynthEditor::kLive);
    EXPECT_EQ(synth->presetRecord().bank.editorState[0], SynthEditor::kLive);
    const auto& notice = boxes.shown[1];
    EXPECT_EQ(notice.title, "Update saved");
    EXPECT_EQ(notice.text, "The new version was saved as " + desktop() +
                               "Setup (2).exe. Close your host before you install it.");
    EXPECT_EQ(test::readFile(desktop() + "Setup.exe"), bytesOf("mine"));
    EXPECT_EQ(test::readFile(desktop() + "Setup (2).exe"), bytesOf("the new version"));
}

TEST_F(NewsScreen, TheUpdateCheckIsDueADayAfterTheLastOneOrWhenThatLiesAhead)
{
    server->setRoutes(R"({"/checkUpdate.php": [{"status": 204, "length": "none"}], "/checkNews.php": [{"status": 404}]})");
    useServer();
    struct Case {
        int64_t lastCheck;
        size_t checks;
    };
    // An hour ago is too recent; exactly 86,400 seconds ago is already due; an hour ahead counts
    // as due as well.
    const Case cases[] = {{kNow - 3'600, 0}, {kNow - 86'400, 1}, {kNow + 3'600, 1}};
    size_t checks = 0; // so far; each check is followed by a fetch into the empty cache
    for (const Case& c : cases) {
        setting(NewsSetting::lastCheck, std::to_string(c.lastCheck));
        setNewsUpdateCheckDue(true);
        open();
        ASSERT_TRUE(idleUntil([&] { return atRest(); }));
        // The server keeps its requests across the cases, so the expected totals run 0, 1, 2. The
        // 404 keeps the cache empty for the next case.
        checks += c.checks;
        EXPECT_EQ(requestsFor("checkUpdate.php"), checks) << c.lastCheck;
        EXPECT_EQ(requestsFor("checkNews.php"), checks) << c.lastCheck;
        editor->close();
    }
}

TEST_F(NewsScreen, TheWorkerRunsBesideTheIdlingEditorAndClosingStopsIt)
{
    // Announces 100,000 bytes and then stalls, which holds the request open at 0% for the rest of
    // the test.
    server->setRoutes(R"({"/checkNews.php": [{"status": 200, "length": 100000, "mode": "stall"}]})");
    useServer();
    open();
    ASSERT_TRUE(idleUntil([&] { return atRest(); }));
    clockMs += NewsTiming::rotateMs; // an empty cache: the panel fetches
    ASSERT_TRUE(idleUntil([&] { return statusText() == "Downloading... 0%"; }));

    // The progress bar shows in the colours of the import's bar.
    auto* progress = dynamic_cast<Slider*>(control("Live.progress"));
    auto* import = dynamic_cast<Slider*>(control("Import.progress"));
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(progress->fillColor.normal.a, import->fillColor.normal.a);
    // The highlight colour is compared with the import bar's normal one, so the bar must look the
    // same in both states.
    EXPECT_EQ(progress->emptyColor.highlight.a, import->emptyColor.normal.a);
    EXPECT_NE(progress->fillColor.normal.a, 0);

    for (int step = 0; step < 200; ++step) {
        editor->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(statusText(), "Downloading... 0%");

    // Another skin (a missing one falls back to the built-in skin): every control is new,
    // the request goes on and shows in the new controls.
    editor->switchSkinNamed((root.path() + "Missing").c_str());
    // Read before the next idle(), which is what brings the running request's text into the new
    // control.
    EXPECT_EQ(statusText(), "not connected"); // the new skin's control, found again
    ASSERT_TRUE(idleUntil([&] { return statusText() == "Downloading... 0%"; }));
    EXPECT_EQ(editor->newsPanel()->state(), newsFetch);
    editor->close(); // the stalled request ends with the window
    EXPECT_EQ(editor->newsPanel(), nullptr);
    // A single request in total shows that the skin change did not start the fetch again.
    EXPECT_EQ(requestsFor("checkNews.php"), 1u);
}

} // namespace
} // namespace orvan
