/*
 * Runs the news panel as a small state machine that the editor's idle step drives through tick.
 * open prepares the cache and, when a host is set, the HTTP client; skinLoaded then picks the
 * first state. An update check leads on to a fetch, and a fetch or a cached package ends in the
 * showing state, which starts over after the rotation time. The raw package is held in package_,
 * from which showPackage derives the pictures and the link. A missing client stands for "no host
 * configured" throughout.
 */
#include "editor/news/NewsPanel.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "editor/news/NewFile.h"
#include "gui/Bitmap.h"
#include "platform/File.h"
#include "platform/HttpClient.h"
#include "platform/SettingsStore.h"
#include "platform/SystemServices.h"
#include "platform/TextHelpers.h"

namespace orvan {

namespace {

// Atomic because all panels of the process share it, whichever thread they run on.
std::atomic<bool> updateCheckDue{true};

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;
constexpr size_t kLinkCapacity = 256;
constexpr float kPictureContrast = 0.5f;

constexpr const char* kUpdatePath = "checkUpdate.php?PLATFORM=%s&INTERFACE=%s&PRODUCT=%s&VERSION=%s";
constexpr const char* kNewsPath = "checkNews.php?PLATFORM=%s&INTERFACE=%s&PRODUCT=%s&VERSION=%s";

// The status key of each client state, indexed by HttpState.
constexpr const char* kStatusKeys[] = {
    "LIVE_NOT_CONNECTED",
    "LIVE_INIT",
    "LIVE_RESOLVING_HOST",
    "LIVE_CONNECTING",
    "LIVE_CONNECTED",
    "LIVE_RECEIVING_HEADER",
    "LIVE_NO_UPDATE_NEEDED",
    "LIVE_WAITING_FOR_CONFIRMATION",
    "LIVE_RECEIVING_DATA",
    "LIVE_READY",
};
// Stops the build when a client state is added without a status key, since showStatus indexes the
// table by state.
static_assert(std::size(kStatusKeys) == httpReady + 1);

struct PackageMember {
    const char* name;
    const char* bitmapName;
    bool tinted;
};
constexpr PackageMember kMonoPicture = {"mono.png", "Vemo Tidecast Mono", true};
constexpr PackageMember kColorPicture = {"color.png", "Vemo Tidecast Color", false};
constexpr const char* kLinkMember = "url.txt";

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && compareNoCase(text.substr(0, n).c_str(), prefix) == 0;
}

// "[http://|https://]name[:port]" into the client's host text and port.
void parseHostSetting(const char* setting, std::string* host, uint16_t* port)
{
    *host = setting;
    *port = startsWithNoCase(*host, "https://") ? kHttpsPort : kHttpPort;
    const size_t scheme = host->find("://");
    const size_t nameStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t colon = host->rfind(':');
    if (colon == std::string::npos || colon < nameStart)
        return;
    const std::string digits = host->substr(colon + 1);
    // Five digits at most keep strtol far from overflow; the range check below then refuses 0 and
    // 65536 to 99999. A refused port leaves the default port and the host text uncut.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value < 1 || value > 65535)
        return;
    *port = uint16_t(value);
    // Cut only once the port is accepted: "name:8080" becomes "name" with port 8080.
    host->resize(colon);
}

} // namespace

bool newsUpdateCheckDue() { return updateCheckDue.load(); }
void setNewsUpdateCheckDue(bool due) { updateCheckDue.store(due); }

NewsPanelConfig defaultNewsPanelConfig(const SettingsStore* settings, const char* product, const char* version)
{
    NewsPanelConfig config;
    char path[File::pathCapacity];
    specialFolderPath(path, sizeof path, commonFilesFolder, nullptr);
    config.commonFolder = path;
    specialFolderPath(path, sizeof path, desktopFolder, nullptr);
    config.desktopFolder = path;
    config.settings = settings;
    char key[File::pathCapacity];
    formatSettingsKey(key, sizeof key, "Vemo", "Orvan");
    config.settingsKey = key;
    // A std::string must not be built from a null pointer, so null becomes the empty text.
    config.product = product ? product : "";
    config.version = version ? version : "";
    return config;
}

NewsPanel::NewsPanel(NewsPanelHost& host, NewsPanelConfig config) : hostApi_(host), config_(std::move(config)) {}

NewsPanel::~NewsPanel() { close(); }

bool NewsPanel::isWebLink(const std::string& url)
{
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return false;
    // Refuses spaces, control characters and DEL anywhere in the address. The cast matters where
    // char is signed: without it, bytes from 0x80 up would be negative and count as control
    // characters.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    return true;
}

void NewsPanel::open()
{
    cache_.init(config_.commonFolder);
    // Makes tick show the init status for the first two seconds; a state chosen by skinLoaded in
    // the meantime waits until then.
    initPending_ = true;
    timer_ = hostApi_.tickCount();
    host_.clear();
    if (!config_.settings)
        return;
    char text[SettingsStore::maxValueLength + 1];
    if (config_.settings->read(config_.settingsKey.c_str(), NewsSetting::lastCheck, text, sizeof text, "")) {
        // A time in the future counts as due: the difference wraps to a huge number.
        const int64_t last = std::strtoll(text, nullptr, 10);
        // A stored text without digits parses as 0, which is long enough ago to leave the check
        // due. The flag is only cleared here, never set.
        if (uint64_t(hostApi_.secondsSince1970()) - uint64_t(last) < uint64_t(NewsTiming::updateCheckIntervalSeconds))
            setNewsUpdateCheckDue(false);
    }
    config_.settings->read(config_.settingsKey.c_str(), NewsSetting::host, text, sizeof text, "");
    if (text[0]) {
        parseHostSetting(text, &host_, &port_);
        client_ = std::make_unique<HttpClient>();
    }
}

void NewsPanel::skinLoaded()
{
    if (newsUpdateCheckDue()) {
        // Cleared before the request starts, so another panel that loads its skin meanwhile goes
        // straight to its cache.
        setNewsUpdateCheckDue(false);
        updateAsked_ = false;
        updateAllowed_ = false;
        state_ = newsUpdateCheck;
    } else {
        state_ = newsShowCached;
    }
}

void NewsPanel::close()
{
    state_ = newsShowing;
    // Destroying the client drops its request, and with the state set to showing above, a later
    // tick does not poll a null client.
    client_.reset();
    clearContent();
}

void NewsPanel::contextClicked()
{
    clearContent();
    timer_ = hostApi_.tickCount();
    // Drops a request that may still be running, so that a new fetch does not pick up its result.
    resetClient();
    state_ = cache_.count() > 0 ? newsShowCached : newsFetch;
}

void NewsPanel::contentClicked()
{
    if (isWebLink(link_))
        hostApi_.openLink(link_.c_str());
}

// Changes the state with a fresh timer and an idle client, so that neither elapsed time nor an old
// response carries over into the new state.
void NewsPanel::enter(int32_t state)
{
    state_ = state;
    timer_ = hostApi_.tickCount();
    resetClient();
}

void NewsPanel::resetClient()
{
    if (client_)
        client_->reset();
}

void NewsPanel::tick()
{
    // Elapsed times are unsigned differences, which stay right when the counter wraps: from
    // 0xFFFFFF00 to 0x00000100 is 0x200, or 512 ms.
    const uint32_t now = hostApi_.tickCount();
    if (initPending_) {
        status_ = {"LIVE_INIT", {}};
        requestRunning_ = false;
        if (now - timer_ >= NewsTiming::initMs) {
            initPending_ = false;
            timer_ = now;
        }
        return;
    }
    switch (state_) {
    case newsShowing:
        status_ = {};
        requestRunning_ = false;
        if (now - timer_ >= NewsTiming::rotateMs) {
            timer_ = now;
            // The logo shows from here until the next tick acts on the state chosen below.
            clearContent();
            state_ = cache_.count() > 0 ? newsShowCached : newsFetch;
            resetClient();
        }
        break;
    case newsUpdateCheck:
        tickUpdateCheck();
        break;
    case newsFetch:
        tickFetch();
        break;
    case newsShowCached:
        // The state has to change before showPackage, which does nothing in any other state than
        // newsShowing.
        enter(newsShowing);
        loadRandomPackage();
        showPackage();
        break;
    default:
        break;
    }
}

// Publishes the client's progress for the status line and the bar. It uses client_ unchecked, so
// callers must have handled the case without a client.
void NewsPanel::showStatus(int32_t httpState)
{
    const bool known = httpState >= 0 && httpState < int32_t(std::size(kStatusKeys));
    status_ = {known ? kStatusKeys[httpState] : "", {int64_t(client_->percent())}};
    requestRunning_ = true;
    // The total may be 0, for instance before a size is known, and then the progress stays 0
    // instead of dividing by it; 256 of 1024 bytes give 0.25.
    const int64_t total = client_->total();
    progress_ = total > 0 ? float(double(client_->received()) / double(total)) : 0.0f;
}

void NewsPanel::tickUpdateCheck()
{
    if (!client_) {
        state_ = newsFetch; // no news host: no request
        return;
    }
    uint8_t* body = nullptr;
    int32_t length = 0;
    const int32_t s = client_->poll(host_.c_str(), port_, &body, &length, updateAllowed_, kUpdatePath,
                                    config_.platform.c_str(), config_.kind.c_str(), config_.product.c_str(),
                                    config_.version.c_str());
    showStatus(s);
    switch (s) {
    case httpFailed:
        // No check time is stored after a failure, so a failed request does not count as the day's
        // check.
        enter(newsFetch);
        break;
    case httpNoContent:
        storeCheckTime();
        enter(newsFetch);
        break;
    case httpAwaitingPermission:
        // The client is polled on each tick and can report this state repeatedly, but the user is
        // asked once. The flag is set before the question opens, so a tick that runs during the
        // dialog does not ask again.
        if (updateAsked_)
            break;
        updateAsked_ = true;
        if (hostApi_.confirmUpdate({"NTC_UPDATE_AVAILABLE_H", {}}, {"NTC_UPDATE_AVAILABLE_B", {}})) {
            // The answer reaches the client as an argument of the next poll, which then may go on
            // to the download.
            updateAllowed_ = true;
        } else {
            storeCheckTime();
            updateAllowed_ = false;
            enter(newsFetch);
        }
        break;
    case httpReady: {
        // The name comes with the response, so it is reduced to a plain file name before it joins
        // the desktop folder; an empty result means nothing is saved.
        const std::string name = safeBaseName(client_->fileName());
        std::string saved;
        // Saved under a free name, never over a file, and never run or opened.
        if (!name.empty() && writeFileUnderFreeName(config_.desktopFolder, name.c_str(), body, size_t(length), &saved))
            hostApi_.showNotice({"NTC_UPDATE_SAVED_H", {}}, {"NTC_UPDATE_SAVED_B", {saved}});
        // The finished body belongs to the panel, so it is freed whether or not it was saved.
        std::free(body);
        storeCheckTime();
        updateAsked_ = false;
        updateAllowed_ = false;
        state_ = newsFetch;
        resetClient();
        break;
    }
    default:
        break;
    }
}

void NewsPanel::tickFetch()
{
    if (!client_) {
        enter(newsShowing); // no news host: only the cache
        loadRandomPackage();
        showPackage();
        return;
    }
    uint8_t* body = nullptr;
    int32_t length = 0;
    const int32_t s = client_->poll(host_.c_str(), port_, &body, &length, true, kNewsPath, config_.platform.c_str(),
                                    config_.kind.c_str(), config_.product.c_str(), config_.version.c_str());
    showStatus(s);
    if (s == httpReady) {
        freePackage();
        // For a moment package_ holds the whole news set, not a single package; storePackages puts
        // its members into the cache and swaps in one of them.
        package_ = body;
        packageSize_ = length;
        storePackages();
        // Only now can pictures appear: the showPackage call inside storePackages returned at once
        // because the state was still newsFetch.
        enter(newsShowing);
        showPackage();
    } else if (s == httpFailed) {
        // Without a new set the panel falls back on what the cache holds; the rotation timer
        // starts again, so the next attempt is a minute away at the earliest unless the user
        // clicks.
        enter(newsShowing);
        loadRandomPackage();
        showPackage();
    }
}

void NewsPanel::storeCheckTime()
{
    if (config_.settings)
        config_.settings->write(config_.settingsKey.c_str(), NewsSetting::lastCheck,
                                std::to_string(hostApi_.secondsSince1970()).c_str());
}

void NewsPanel::freePackage()
{
    File::release(package_);
    package_ = nullptr;
    packageSize_ = 0;
}

void NewsPanel::freeImages()
{
    mono_.reset();
    color_.reset();
    link_.clear();
}

void NewsPanel::clearContent()
{
    showsLogo_ = true;
    freePackage();
    freeImages();
}

bool NewsPanel::loadRandomPackage()
{
    // Returns before anything is freed, so with an empty cache the current package and pictures
    // stay.
    if (cache_.count() == 0)
        return false;
    freeImages();
    freePackage();
    package_ = cache_.loadPackage(hostApi_.nextRandom(), &packageSize_);
    return package_ != nullptr;
}

void NewsPanel::showPackage()
{
    // Keeps pictures from replacing the status while a check or a fetch is in progress.
    if (state_ != newsShowing)
        return;
    freeImages();
    if (!package_)
        return;
    File archive;
    for (const ZipEntry* e = archive.openMemory(static_cast<const void*>(package_), packageSize_); e; e = e->next) {
        const bool isMono = compareNoCase(e->name, kMonoPicture.name) == 0;
        const bool isColor = compareNoCase(e->name, kColorPicture.name) == 0;
        const bool isLink = compareNoCase(e->name, kLinkMember) == 0;
        // Checked before extraction, so an entry that declares more than 4 MiB (4 << 20 bytes) is
        // not unpacked.
        if ((!isMono && !isColor && !isLink) || e->uncompressedSize > NewsLimits::maxMemberBytes)
            continue;
        int32_t length = 0;
        auto* bytes = static_cast<uint8_t*>(archive.extractEntry(e, &length));
        if (!bytes)
            continue;
        if (isLink) {
            // Takes at most 255 bytes, then cuts at the first zero byte. Trailing white space has
            // to go as well, since isWebLink would refuse an address that ends in a line break.
            link_.assign(reinterpret_cast<const char*>(bytes), std::min<size_t>(size_t(length), kLinkCapacity - 1));
            link_.resize(std::strlen(link_.c_str()));
            while (!link_.empty() && isAsciiSpace(link_.back()))
                link_.pop_back();
        } else {
            const PackageMember& member = isMono ? kMonoPicture : kColorPicture;
            auto bitmap = std::make_unique<Bitmap>(member.bitmapName, bytes, size_t(length),
                                                   member.tinted ? &config_.tint : nullptr);
            // Data that gives no picture is dropped, so the logo still shows when nothing else
            // loads. If a name occurs twice, the later usable picture wins.
            if (!bitmap->view().isEmpty()) {
                bitmap->setContrast(kPictureContrast);
                (isMono ? mono_ : color_) = std::move(bitmap);
            }
        }
        File::release(bytes);
    }
    const bool pictureShown = mono_ || color_;
    showsLogo_ = !pictureShown;
    if (pictureShown)
        requestRunning_ = false;
}

void NewsPanel::storePackages()
{
    if (!package_)
        return;
    // The number stored is not needed: when no member was accepted, the old packages are still
    // there and one of them is loaded below.
    cache_.store(package_, packageSize_);
    freePackage();
    loadRandomPackage();
    showPackage();
}

} // namespace orvan
