#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/news/NewsCache.h"
#include "editor/news/NewsPanelHost.h"
#include "gui/Color.h"

namespace orvan {

class Bitmap;
class HttpClient;
class SettingsStore;

enum NewsState : int32_t {
    newsShowing = 0,     // rotates to another package after a minute
    newsUpdateCheck = 1,
    newsFetch = 2,
    newsShowCached = 3,
};

namespace NewsTiming {
constexpr uint32_t initMs = 2'000;
constexpr uint32_t rotateMs = 60'000;
constexpr int64_t updateCheckIntervalSeconds = 86'400;
} // namespace NewsTiming

namespace NewsSetting {
constexpr const char* lastCheck = "LastLiveCheck";
// "[http://|https://]name[:port]"; empty (the default) means no request at all.
constexpr const char* host = "LiveHost";
} // namespace NewsSetting

struct NewsPanelConfig {
    std::string commonFolder;  // holds "Vemo/Orvan/Live Cache/"; ends with "/"
    std::string desktopFolder; // where an accepted update is saved; ends with "/"
    const SettingsStore* settings = nullptr;
    std::string settingsKey;   // "Software\Vemo\Orvan\"
    // The request arguments.
    std::string platform = "LINUX";
    std::string kind = "VST";
    std::string product;
    std::string version;
    Color tint;                // of the monochrome picture
};

// The folders of the desktop and the user's settings store.
NewsPanelConfig defaultNewsPanelConfig(const SettingsStore* settings, const char* product, const char* version);

// Whether the update check is due; one flag for every panel of the process, set when the
// library loads and cleared once a check starts or the last one is less than a day old.
bool newsUpdateCheckDue();
void setNewsUpdateCheckDue(bool due);

// The news panel without its window: shows random packages from the cache, fetches a news
// set while the cache is empty and checks once a day for an update, all from the editor's
// idle step through an HTTP client whose worker does the network work.
class NewsPanel {
public:
    NewsPanel(NewsPanelHost& host, NewsPanelConfig config);
    ~NewsPanel();
    NewsPanel(const NewsPanel&) = delete;
    NewsPanel& operator=(const NewsPanel&) = delete;

    // The editor's window opened: the cache is scanned and the client made ready.
    void open();
    // A skin was loaded: the update check when due, else a cached package.
    void skinLoaded();
    void tick();
    // "Live.context": start again with the cache, or a fetch when it is empty.
    void contextClicked();
    // "Live.content": opens the package's link when it is a web address.
    void contentClicked();
    void close();
    // The package, its pictures and its link go; the logo shows.
    void clearContent();
    // The tint of the monochrome pictures made from now on (a skin gives its own).
    void setTint(Color tint) { config_.tint = tint; }

    int32_t state() const { return state_; }
    bool initPending() const { return initPending_; }
    // "Live.status": a key, and in states 1 and 2 the request's percentage as argument.
    const NewsMessage& status() const { return status_; }
    // "Live.progress": shown while a request runs and its status text takes the percentage.
    bool requestRunning() const { return requestRunning_; }
    float progress() const { return progress_; }
    // The current package's pictures (null: the skin's "mono_screen_live", no colour
    // picture) and whether the product logo shows over them.
    const Bitmap* monoPicture() const { return mono_.get(); }
    const Bitmap* colorPicture() const { return color_.get(); }
    bool showsLogo() const { return showsLogo_; }
    const std::string& link() const { return link_; }
    const NewsCache& cache() const { return cache_; }
    bool configured() const { return !host_.empty(); }

    static bool isWebLink(const std::string& url);

private:
    void enter(int32_t state);
    void resetClient();
    void showStatus(int32_t httpState);
    void tickUpdateCheck();
    void tickFetch();
    void saveUpdate();
    void storeCheckTime();
    void freeImages();
    bool loadRandomPackage();
    void showPackage();
    void storePackages();
    void freePackage();

    NewsPanelHost& hostApi_;
    NewsPanelConfig config_;
    NewsCache cache_;
    std::unique_ptr<HttpClient> client_;
    std::string host_;
    uint16_t port_ = 80;
    int32_t state_ = newsShowing;
    uint32_t timer_ = 0;
    bool initPending_ = false;
    bool updateAllowed_ = false;
    bool updateAsked_ = false;
    uint8_t* package_ = nullptr;
    int32_t packageSize_ = 0;
    std::string link_;
    std::unique_ptr<Bitmap> mono_;
    std::unique_ptr<Bitmap> color_;
    bool showsLogo_ = true;
    NewsMessage status_;
    bool requestRunning_ = false;
    float progress_ = 0.0f;
};

} // namespace orvan
