/*
 * Drives the news panel through its states against a local HTTP server, with scratch folders and a
 * scripted clock. The panel advances when it is ticked, while its requests run on a worker, so
 * tests mix jumps of the scripted clock with short real waits. A typical run opens the panel, lets
 * the start-up text pass, reports the skin as loaded and ticks until the wanted state. The results
 * are then read from the panel, the recorded host calls, the server's request list and the files
 * on disk. Whether an update check is due is kept outside the panel, so tests set it before
 * opening one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

#include "NewsTestSupport.h"
#include "editor/news/NewsPanel.h"
#include "gui/Bitmap.h"
#include "platform/File.h"
#include "platform/Scrambler.h"
#include "platform/SettingsStore.h"
#include "tests/platform/LocalHttpServer.h"

using namespace orvan;
using test::bytesOf;

namespace {

constexpr const char* kKey = "Software\\Vemo\\Orvan\\";

// Stands in for the editor around the panel. Time moves only when a test changes it, and
// questions, notices and links are recorded for later checks.
class ScriptedHost : public NewsPanelHost {
public:
    uint32_t ms = 1'000;
    int64_t seconds = 1'800'000'000;
    uint32_t random = 12'345;
    bool answer = false;
    int asked = 0;
    std::vector<std::string> noticePaths;
    std::vector<std::string> links;

    uint32_t tickCount() override { return ms; }
    int64_t secondsSince1970() override { return seconds; }
    // The unsigned product wraps at 32 bits, so every test sees the same sequence from the same
    // start value.
    uint32_t nextRandom() override { return random = random * 1'664'525u + 1'013'904'223u; }
    bool confirmUpdate(const NewsMessage&, const NewsMessage&) override
    {
        ++asked;
        return answer;
    }
    void showNotice(const NewsMessage&, const NewsMessage& text) override
    {
        // The saved path is the notice's first argument. A missing argument or another type throws
        // and fails the test.
        noticePaths.push_back(std::get<std::string>(text.arguments.at(0)));
    }
    void openLink(const char* url) override { links.push_back(url); }
};

// One news item as the server packs it: two pictures and the address that a click opens.
std::vector<uint8_t> package(const std::string& url)
{
    return test::zipOf({{"mono.png", test::solidPng(8, 4, 200, 200, 200)},
                        {"color.png", test::solidPng(8, 4, 10, 120, 240)},
                        {"url.txt", bytesOf(url)}});
}

std::vector<uint8_t> newsSet()
{
    return test::zipOf({{"a.vlv", package("https://news.test/a")},
                        {"b.vlv", package("https://news.test/b")},
                        {"c.vlv", package("https://news.test/c")}});
}

// A cache file's member, read with the news key.
std::string cachedMember(const std::string& path, const char* member)
{
    File file;
    // Has to be set before loading, since the stored bytes are scrambled.
    file.setScrambleKey(ScrambleKey::news);
    int32_t size = 0;
    void* whole = file.loadWhole("%s", &size, path.c_str());
    File archive;
    std::string text;
    // The archive reads from the loaded block, so the block is released only after the member has
    // been copied out. A failure at any stage gives an empty text.
    if (whole && archive.openMemory(static_cast<const void*>(whole), size)) {
        int32_t length = 0;
        void* bytes = archive.extract("%s", &length, member);
        if (bytes)
            text.assign(static_cast<char*>(bytes), size_t(length));
        File::release(bytes);
    }
    File::release(whole);
    return text;
}

class NewsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"common", "desktop", "config", "server"})
            ::mkdir((root.path() + sub).c_str(), 0755);
        // The server's folder has to exist first; the routes name news.zip relative to it.
        server = std::make_unique<test::LocalHttpServer>(root.path() + "server");
        test::writeFile(root.path() + "server/news.zip", newsSet());
        // Panels clear this flag and it outlives them, so each test starts from a known value.
        setNewsUpdateCheckDue(true);
    }

    NewsPanelConfig config(bool withHost)
    {
        // The host setting is the only difference between a panel that connects and one that does
        // not.
        if (withHost)
            settings.write(kKey, NewsSetting::host, ("127.0.0.1:" + std::to_string(server->port())).c_str());
        NewsPanelConfig c;
        c.commonFolder = root.path() + "common/";
        c.desktopFolder = desktop();
        // The panel gets a pointer to the fixture's store, which outlives the panels made inside
        // the tests.
        c.settings = &settings;
        c.settingsKey = kKey;
        c.product = "Orvan";
        c.version = "2.2.0";
        c.tint = Color{255, 128, 0, 255};
        return c;
    }
    std::string desktop() const { return root.path() + "desktop/"; }
    std::string cache() const { return root.path() + "common/Vemo/Orvan/Live Cache/"; }
    std::string lastCheck() const
    {
        char text[64];
        // Empty if no check was ever recorded.
        settings.read(kKey, NewsSetting::lastCheck, text, sizeof text, "");
        return text;
    }

    // Opens the panel and lets its start-up text pass.
    void open(NewsPanel& panel)
    {
        // The scripted clock stands still here, so the start-up text stays until the jump by its
        // full duration.
        panel.open();
        panel.tick();
        EXPECT_TRUE(panel.initPending());
        EXPECT_STREQ(panel.status().key, "LIVE_INIT");
        host.ms += NewsTiming::initMs;
        panel.tick();
        EXPECT_FALSE(panel.initPending());
    }

    // Idles like the editor until the panel reaches the state; the worker runs meanwhile.
    void tickUntil(NewsPanel& panel, int32_t state)
    {
        // Up to 20,000 steps of 2 ms, so at least 40 seconds, before the test gives up. The sleeps
        // are real because the worker is; the scripted clock does not move, so no rotation comes
        // in between.
        for (int step = 0; step < 20'000; ++step) {
            panel.tick();
            // States and texts may last a single tick. They are collected here so that tests can
            // ask afterwards what was passed through.
            visitedStates.insert(panel.state());
            if (panel.status().key[0])
                seenKeys.insert(panel.status().key);
            // Tested after the tick, so at least one tick happens even if the state was already
            // reached.
            if (panel.state() == state)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "state " << state << " not reached";
    }

    size_t requestsFor(const std::string& page) const
    {
        size_t n = 0;
        // Counts by the start of the request line, so the query does not matter.
        for (const std::string& r : server->requests())
            n += r.rfind("GET /" + page, 0) == 0;
        return n;
    }

    // Declared first and therefore destroyed last: the server and the settings live in folders
    // below it.
    test::ScratchFolder root;
    std::unique_ptr<test::LocalHttpServer> server;
    SettingsStore settings{root.path() + "config", {}};
    ScriptedHost host;
    std::set<int32_t> visitedStates;
    std::set<std::string> seenKeys;
};

TEST_F(NewsPanelTest, ChecksFetchesStoresShowsAndRotates)
{
    // Status 204 means that no update is offered, and the panel goes on to fetch the news.
    server->setRoutes(R"({"/checkUpdate.php": [{"status": 204, "length": "none"}],
                          "/checkNews.php": [{"status": 200, "body_file": "news.zip"}]})");
    const int connectsBefore = test::inetConnectCount();
    NewsPanel panel(host, config(true));
    open(panel);
    panel.skinLoaded();
    EXPECT_EQ(panel.state(), newsUpdateCheck);
    // The flag is used up as soon as the check starts, before any answer.
    EXPECT_FALSE(newsUpdateCheckDue());
    tickUntil(panel, newsShowing);

    EXPECT_TRUE(visitedStates.count(newsFetch));
    EXPECT_TRUE(seenKeys.count("LIVE_NO_UPDATE_NEEDED"));
    EXPECT_TRUE(seenKeys.count("LIVE_READY"));
    EXPECT_EQ(lastCheck(), std::to_string(host.seconds));
    EXPECT_GT(test::inetConnectCount(), connectsBefore);
    const auto requests = server->requests();
    // Exactly two, the update check before the news.
    ASSERT_EQ(requests.size(), 2u);
    // The recorded line continues after a '|'; only the request itself is compared.
    EXPECT_EQ(requests[0].substr(0, requests[0].find('|')),
              "GET /checkUpdate.php?PLATFORM=LINUX&INTERFACE=VST&PRODUCT=Orvan&VERSION=2.2.0 HTTP/1.1");
    EXPECT_EQ(requests[1].rfind("GET /checkNews.php?PLATFORM=LINUX&", 0), 0u);

    // Three packages, each readable only with the news key.
    EXPECT_EQ(test::listFolder(cache()), (std::vector<std::string>{"a.vlv", "b.vlv", "c.vlv"}));
    for (const char* name : {"a", "b", "c"}) {
        const auto raw = test::readFile(cache() + name + ".vlv");
        ASSERT_GE(raw.size(), 2u);
        // A plain ZIP begins with PK, so other bytes show that the package was scrambled on its
        // way to disk.
        EXPECT_FALSE(raw[0] == 'P' && raw[1] == 'K');
        EXPECT_EQ(cachedMember(cache() + name + ".vlv", "url.txt"), std::string("https://news.test/") + name);
    }
    ASSERT_NE(panel.monoPicture(), nullptr);
    ASSERT_NE(panel.colorPicture(), nullptr);
    EXPECT_TRUE(panel.monoPicture()->isTinted());
    EXPECT_FALSE(panel.colorPicture()->isTinted());
    EXPECT_FLOAT_EQ(panel.monoPicture()->contrast(), 0.5f);
    EXPECT_FALSE(panel.showsLogo());
    // Which of the three packages shows depends on the random sequence, so only the common start
    // is fixed.
    EXPECT_EQ(panel.link().rfind("https://news.test/", 0), 0u);
    panel.contentClicked();
    EXPECT_EQ(host.links, std::vector<std::string>{panel.link()});

    // A minute later another cached package shows, without a request.
    host.ms += NewsTiming::rotateMs;
    panel.tick();
    EXPECT_EQ(panel.state(), newsShowCached);
    // Rotation takes two ticks: one to enter the cached state, one to load the package and show
    // it.
    panel.tick();
    EXPECT_EQ(panel.state(), newsShowing);
    EXPECT_NE(panel.monoPicture(), nullptr);
    EXPECT_EQ(server->requests().size(), 2u);
    panel.close();
    EXPECT_EQ(panel.monoPicture(), nullptr);
}

TEST_F(NewsPanelTest, DeclinedUpdateIsRememberedForADay)
{
    // The check offers an installer and the news request fails, so this run ends with the logo.
    server->setRoutes(R"({"/checkUpdate.php": [{"status": 200, "body": "MZ",
                              "headers": [["Content-Disposition", "attachment; filename=Setup.exe"]]}],
                          "/checkNews.php": [{"status": 500, "body": "down"}]})");
    host.answer = false;
    {
        // The block destroys the first panel before the second one opens, as if the editor had
        // been closed.
        NewsPanel panel(host, config(true));
        open(panel);
        panel.skinLoaded();
        tickUntil(panel, newsShowing);
        EXPECT_TRUE(seenKeys.count("LIVE_WAITING_FOR_CONFIRMATION"));
        EXPECT_TRUE(seenKeys.count("LIVE_NOT_CONNECTED"));
        EXPECT_TRUE(panel.showsLogo());
    }
    EXPECT_EQ(host.asked, 1);
    EXPECT_TRUE(test::listFolder(desktop()).empty());
    EXPECT_EQ(lastCheck(), std::to_string(host.seconds));

    // The library loads again within the day: the next open skips the check.
    setNewsUpdateCheckDue(true);
    // One second short of the interval, the last moment at which the stored time still holds the
    // check back.
    host.seconds += NewsTiming::updateCheckIntervalSeconds - 1;
    NewsPanel again(host, config(true));
    open(again);
    // Opening alone settles it: the stored time clears the flag before the skin is loaded.
    EXPECT_FALSE(newsUpdateCheckDue());
    again.skinLoaded();
    EXPECT_EQ(again.state(), newsShowCached);
    // Still the one request of the first panel.
    EXPECT_EQ(requestsFor("checkUpdate.php"), 1u);
}

TEST_F(NewsPanelTest, AcceptedUpdateIsSavedUnderAFreeName)
{
    struct Offer {
        const char* fileName; // as the server offers it
        const char* existing; // already on the desktop, or null
        const char* saved;    // the name it is saved under, or null
    };
    // Only the last path part of an offered name counts, with either kind of slash. The
    // backslashes are halved twice, by C++ and by JSON, and arrive single. A taken name gets a
    // number, and ".." leaves no name, so nothing is saved.
    const Offer offers[] = {
        {"a/../Setup.exe", "Setup.exe", "Setup (2).exe"},
        {"..\\\\..\\\\tools\\\\install.sh", nullptr, "install.sh"},
        {"..", nullptr, nullptr},
    };
    host.answer = true;
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.fileName);
        // Each offer starts with an empty desktop, so the file counts below are exact.
        std::filesystem::remove_all(desktop());
        ::mkdir(desktop().c_str(), 0755);
        if (offer.existing)
            test::writeFile(desktop() + offer.existing, bytesOf("keep me"));
        server->setRoutes(std::string(R"({"/checkUpdate.php": [{"status": 200, "body": "NEW-INSTALLER",
                              "headers": [["Content-Disposition", "attachment; filename=)") +
                          offer.fileName + R"("]]}], "/checkNews.php": [{"status": 500}]})");
        host.noticePaths.clear();
        host.seconds += NewsTiming::updateCheckIntervalSeconds; // each offer a day after the last
        // The panel of the offer before has cleared the flag.
        setNewsUpdateCheckDue(true);
        NewsPanel panel(host, config(true));
        open(panel);
        panel.skinLoaded();
        tickUntil(panel, newsShowing);
        if (offer.existing) {
            // The user's own file keeps its content; the download goes beside it.
            EXPECT_EQ(test::readFile(desktop() + offer.existing), bytesOf("keep me"));
        }
        // Without a usable name there is neither a file nor a notice.
        if (!offer.saved) {
            EXPECT_TRUE(test::listFolder(desktop()).empty());
            EXPECT_TRUE(host.noticePaths.empty());
            continue;
        }
        const std::string path = desktop() + offer.saved;
        EXPECT_EQ(test::readFile(path), bytesOf("NEW-INSTALLER"));
        EXPECT_EQ(host.noticePaths, std::vector<std::string>{path});
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The saved installer must not carry an execute bit for anyone.
        EXPECT_EQ(info.st_mode & 0111, 0u);
        EXPECT_EQ(test::listFolder(desktop()).size(), offer.existing ? 2u : 1u);
    }
}

TEST_F(NewsPanelTest, FailedFetchRetriesAMinuteLater)
{
    setNewsUpdateCheckDue(false);
    // The first answer breaks off in the middle of the body, the second is complete.
    server->setRoutes(R"({"/checkNews.php": [{"status": 200, "body": "0123", "mode": "cut"},
                                            {"status": 200, "body_file": "news.zip"}]})");
    NewsPanel panel(host, config(true));
    open(panel);
    panel.skinLoaded();
    // With no check due, a single tick goes through the cache and ends at the logo, without a
    // request.
    panel.tick();
    EXPECT_EQ(panel.state(), newsShowing); // the cache is empty: the logo shows
    EXPECT_TRUE(panel.showsLogo());
    EXPECT_EQ(requestsFor("checkNews.php"), 0u);

    // The empty cache makes each rotation fetch again. Attempt 1 gets the broken answer and leaves
    // the logo, attempt 2 fills the cache.
    for (size_t attempt = 1; attempt <= 2; ++attempt) {
        host.ms += NewsTiming::rotateMs;
        panel.tick();
        EXPECT_EQ(panel.state(), newsFetch);
        tickUntil(panel, newsShowing);
        EXPECT_EQ(requestsFor("checkNews.php"), attempt);
    }
    EXPECT_TRUE(seenKeys.count("LIVE_NOT_CONNECTED"));
    EXPECT_FALSE(panel.showsLogo());
    EXPECT_EQ(test::listFolder(cache()).size(), 3u);
}

TEST_F(NewsPanelTest, NewsSetMembersAreCheckedBeforeTheyAreStored)
{
    NewsCache newsCache;
    newsCache.init(root.path() + "common/");
    // An empty set is accepted and stores nothing.
    ASSERT_EQ(newsCache.store(nullptr, 0), 0);
    const auto first = test::zipOf({{"old.vlv", package("https://news.test/old")}});
    ASSERT_EQ(newsCache.store(first.data(), int32_t(first.size())), 1);

    // Nothing storable: the cache stays as it was.
    const auto other = package("https://news.test/other");
    // Each member breaks one rule: no name, no stem, a foreign extension, 64 characters in all (60
    // + 4), no content, one byte too many.
    const auto refused = test::zipOf({{"..", other},
                                      {".vlv", other},
                                      {"setup.exe", other},
                                      {std::string(60, 'n') + ".vlv", other},
                                      {"empty.vlv", {}},
                                      {"big.vlv", std::vector<uint8_t>(NewsLimits::maxMemberBytes + 1)}});
    EXPECT_EQ(newsCache.store(refused.data(), int32_t(refused.size())), 0);
    // The old package is still there, so a set without a usable member does not clear the cache.
    EXPECT_EQ(test::listFolder(cache()), std::vector<std::string>{"old.vlv"});

    // Five members, four stored. Folders in front of a name are dropped, so two become ok.vlv and
    // the first one wins. Characters such as ':' and '?' turn into '_', and 59 + 4 = 63 characters
    // still fit.
    const auto hostile = test::zipOf({{"../../../evil.vlv", other},
                                      {"sub/ok.vlv", package("https://news.test/first")},
                                      {"other\\ok.vlv", other},
                                      {"a:b?.vlv", other},
                                      {std::string(59, 'n') + ".vlv", other}});
    EXPECT_EQ(newsCache.store(hostile.data(), int32_t(hostile.size())), 4);
    // old.vlv is gone: a set with usable members replaces the cache's content.
    EXPECT_EQ(test::listFolder(cache()),
              (std::vector<std::string>{"a_b_.vlv", "evil.vlv", std::string(59, 'n') + ".vlv", "ok.vlv"}));
    EXPECT_EQ(cachedMember(cache() + "ok.vlv", "url.txt"), "https://news.test/first");
    EXPECT_EQ(newsCache.count(), 4);
    // Nothing landed beside the cache.
    EXPECT_EQ(test::listFolder(root.path() + "common/"), std::vector<std::string>{"Vemo"});
    EXPECT_EQ(test::listFolder(root.path() + "common/Vemo/"), std::vector<std::string>{"Orvan"});
    EXPECT_EQ(test::listFolder(root.path() + "common/Vemo/Orvan/"), std::vector<std::string>{"Live Cache"});
    EXPECT_EQ(test::listFolder(root.path()), (std::vector<std::string>{"common", "config", "desktop", "server"}));

    // A set of more members than the cache takes: the first ones are stored.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> many;
    // Runs up to and including the limit, which makes one member too many.
    for (int32_t i = 0; i <= NewsLimits::maxMembers; ++i)
        many.push_back({"p" + std::to_string(i) + ".vlv", other});
    const auto crowded = test::zipOf(many);
    EXPECT_EQ(newsCache.store(crowded.data(), int32_t(crowded.size())), NewsLimits::maxMembers);
    EXPECT_EQ(test::listFolder(cache()).size(), size_t(NewsLimits::maxMembers));
}

// A PNG whose header claims a picture larger than the bitmap loader takes.
std::vector<uint8_t> oversizedPng()
{
    std::vector<uint8_t> png = test::solidPng(1, 1, 0, 0, 0);
    const uint32_t side = 40'000;
    // Width and height are big-endian at offsets 16 and 20, after the 8-byte signature and the
    // chunk's length and type. 40,000 is written as 00 00 9C 40.
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            png[16 + 4 * i + b] = uint8_t(side >> (24 - 8 * b));
    // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
    // at 29. Without the new value the picture could be refused for its checksum and not for its
    // size.
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int b = 0; b < 4; ++b)
        png[29 + b] = uint8_t(crc >> (24 - 8 * b));
    return png;
}

TEST_F(NewsPanelTest, PackagesThatCannotShowLeaveTheLogo)
{
    struct Cached {
        const char* name;
        std::vector<uint8_t> bytes; // the package before scrambling
        bool picture;
    };
    // The last two cases spell the member names in another letter case, which still has to match.
    // A package without a usable picture shows the logo but keeps its link.
    const Cached cases[] = {
        {"not an archive", bytesOf("this is no ZIP archive at all"), false},
        {"picture too large", test::zipOf({{"mono.png", oversizedPng()}, {"url.txt", bytesOf("https://x.test")}}), false},
        {"link only", test::zipOf({{"URL.TXT", bytesOf("https://x.test")}}), false},
        {"picture without link", test::zipOf({{"Mono.PNG", test::solidPng(4, 4, 9, 9, 9)}}), true},
    };
    setNewsUpdateCheckDue(false);
    for (const Cached& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves exactly one package per case, so the random choice has no influence.
        std::filesystem::remove_all(root.path() + "common/Vemo");
        NewsCache prepared;
        // Prepares the cache folder that was just removed, before the file is written into it.
        prepared.init(root.path() + "common/");
        File file;
        file.setScrambleKey(ScrambleKey::news);
        // Written directly and not through the cache's store, so the contents reach the panel
        // unchecked but scrambled with the right key.
        ASSERT_EQ(file.saveWhole("%sp.vlv", c.bytes.data(), int32_t(c.bytes.size()), File::keepData, cache().c_str()),
                  int32_t(c.bytes.size()));

        NewsPanel panel(host, config(false));
        open(panel);
        panel.skinLoaded();
        panel.tick();
        EXPECT_EQ(panel.state(), newsShowing);
        EXPECT_EQ(panel.showsLogo(), !c.picture);
        EXPECT_EQ(panel.monoPicture() != nullptr, c.picture);
        EXPECT_EQ(panel.colorPicture(), nullptr);
        if (c.picture) {
            EXPECT_TRUE(panel.link().empty());
        }
        // Clicked in every case; the check after the loop shows which clicks opened a link.
        panel.contentClicked();
    }
    // The links of the two packages that carry one open; the package without a link opens nothing.
    EXPECT_EQ(host.links, (std::vector<std::string>{"https://x.test", "https://x.test"}));
}

TEST_F(NewsPanelTest, WithoutANewsHostNothingConnects)
{
    NewsCache newsCache;
    newsCache.init(root.path() + "common/");
    const auto set = test::zipOf({{"local.vlv", package("file:///etc/passwd")}});
    ASSERT_EQ(newsCache.store(set.data(), int32_t(set.size())), 1);

    // Compared as a difference, since earlier tests in the same process may have connected.
    const int connectsBefore = test::inetConnectCount();
    NewsPanel panel(host, config(false));
    open(panel);
    EXPECT_FALSE(panel.configured());
    panel.skinLoaded();
    // The check is due and its state is entered even without a host, but it passes without a
    // request.
    EXPECT_EQ(panel.state(), newsUpdateCheck);
    tickUntil(panel, newsShowing);
    EXPECT_NE(panel.monoPicture(), nullptr);
    EXPECT_EQ(panel.link(), "file:///etc/passwd");
    panel.contentClicked(); // not a web link: nothing opens
    host.ms += NewsTiming::rotateMs;
    tickUntil(panel, newsShowCached);
    tickUntil(panel, newsShowing);
    panel.contextClicked();
    // The panel may already be showing here; the loop still ticks at least once, so the click gets
    // a chance to act.
    tickUntil(panel, newsShowing);
    panel.close();
    EXPECT_TRUE(host.links.empty());
    EXPECT_EQ(test::inetConnectCount(), connectsBefore);
    EXPECT_TRUE(server->requests().empty());
    // A check that never reached a server must not be recorded, or a host set later would be held
    // back for a day.
    EXPECT_TRUE(lastCheck().empty());
}

TEST(NewsLinks, OnlyWebAddressesOpen)
{
    // The scheme may be in capitals but has to be exactly http or https at the very start. Spaces
    // and control characters such as a newline disqualify the whole address.
    const std::pair<const char*, bool> cases[] = {
        {"https://news.test/a?b=1", true}, {"HTTP://news.test", true},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},    {"-http://x", false},         {"http://a b", false},
        {"http://a\nb", false},            {"", false},                  {"httpx://a", false},
    };
    for (const auto& [url, web] : cases)
        EXPECT_EQ(NewsPanel::isWebLink(url), web) << url;
}

} // namespace
