/*
 * Connects the news panel's model to the controls of the editor's "Live" screen. NewsDisplay is
 * the host the panel calls for time, random numbers, questions and links, and it also keeps the
 * borrowed skin pointers. bindNewsElements creates it once there is a window and a synth, and
 * looks the controls up again after a skin load; idleNews then ticks the panel and copies its
 * pictures, status and progress into them. The panel owns state that outlives a skin, the controls
 * do not, so the pointers are dropped before each new lookup.
 */
#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"
#include "editor/news/NewsPanel.h"
#include "editor/views/GatePatternView.h"
#include "engine/core/SharedRandom.h"
#include "gui/Slider.h"
#include "gui/skin/MessageFormat.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/SystemServices.h"
#include "plugin/Synth.h"

#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace orvan {

using namespace editor_names;

// The news panel in the editor: the panel's model runs from the idle step, the editor shows
// its status, progress and pictures in the "Live" screen's controls.

namespace {

namespace NewsControl {
constexpr const char* status = "Live.status";
constexpr const char* progress = "Live.progress";
constexpr const char* mono = "Live.contentMono";
constexpr const char* color = "Live.contentColor";
constexpr const char* logo = "Live.logo";
constexpr const char* importProgress = "Import.progress";
constexpr const char* screenSelector = "ScreenSelector";
} // namespace NewsControl

namespace NewsBitmap {
constexpr const char* screen = "mono_screen_live";
constexpr const char* productLogo = "mono_Orvan_Logo";
} // namespace NewsBitmap

constexpr const char* kStartText = "not connected";
constexpr unsigned kUpdateQuestionFlags = MessageBoxFlag::yesNo | MessageBoxFlag::warningIconAlt;
constexpr unsigned kNoticeFlags = 0;

// Text passes through as it is. Numbers are held to the 32-bit range instead of wrapping:
// 3000000000 becomes 2147483647.
MessageArgument argumentOf(const NewsMessage::Argument& argument)
{
    if (const auto* text = std::get_if<std::string>(&argument))
        return MessageArgument(*text);
    const int64_t n = std::get<int64_t>(argument);
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    return MessageArgument(int32_t(n < lowest ? lowest : n > highest ? highest : n));
}

// A translated text with the message's arguments; the text is a skin's, never a printf format.
std::string formatNews(const char* text, const NewsMessage& message)
{
    const auto& a = message.arguments;
    switch (a.size()) {
    case 0:
        return formatMessage(text, {});
    case 1:
        return formatMessage(text, {argumentOf(a[0])});
    // Two arguments or more end here; the first two are used and further ones are ignored.
    default:
        return formatMessage(text, {argumentOf(a[0]), argumentOf(a[1])});
    }
}

// The comparison matters because idleNews comes here on every step: an unchanged picture is not
// set again. A null bitmap is passed on like any other, a null control is skipped.
void bindPicture(Control* control, const Bitmap* bitmap)
{
    if (control && control->getBitmap() != bitmap)
        control->setBitmap(bitmap);
}

void setAlpha(ColorPair& pair, uint8_t alpha)
{
    pair.normal.a = alpha;
    pair.highlight.a = alpha;
}

} // namespace

// The panel with the editor as its host, and the skin's elements it shows in (borrowed,
// found again after every skin load).
struct SynthEditor::NewsDisplay final : NewsPanelHost {
    // Members are built in declaration order, so settings must stay declared before panel:
    // config() hands its address to the panel's configuration.
    NewsDisplay(SynthEditor& owner, Color tint)
        : editor(owner), settings(SettingsStore::fromEnvironment()), panel(*this, config(owner, tint))
    {
    }

    // Dereferences the owner's synth, so a NewsDisplay may be created only once synth_ is set;
    // bindNewsElements returns earlier without one.
    NewsPanelConfig config(SynthEditor& owner, Color tint)
    {
        Synth& synth = *owner.synth_;
        NewsPanelConfig c = defaultNewsPanelConfig(&settings, synth.getProductName(), synth.getVersionText());
        c.settingsKey = synth.settingsKey();
        c.kind = synth.getPluginKind();
        c.tint = tint;
        return c;
    }

    // A clock function set in the editor's newsClock_ takes the place of the system's, here and in
    // secondsSince1970.
    uint32_t tickCount() override
    {
        return editor.newsClock_.ticks ? editor.newsClock_.ticks() : SharedRandom::systemTickCount();
    }
    int64_t secondsSince1970() override
    {
        return editor.newsClock_.seconds ? editor.newsClock_.seconds() : int64_t(std::time(nullptr));
    }
    uint32_t nextRandom() override { return SharedRandom::next(); }

    // The question comes with the news screen showing.
    bool confirmUpdate(const NewsMessage& title, const NewsMessage& text) override
    {
        // The stored screen byte, the selector bound to it and the visible screen are brought into
        // step before the question opens, so the selector does not point at another screen
        // meanwhile. Only a result of 1 counts as a yes.
        int8_t* screen = &editor.bankState()[kScreenByte];
        *screen = int8_t(kLive);
        editor.layouts().bindGroup(NewsControl::screenSelector, screen, BindType::int8);
        editor.switchScreen(kLive);
        return show(kUpdateQuestionFlags, title, text) == 1;
    }
    void showNotice(const NewsMessage& title, const NewsMessage& text) override { show(kNoticeFlags, title, text); }
    void openLink(const char* url) override
    {
        if (url && NewsPanel::isWebLink(url))
            shellOpen(url);
    }

    // The finished body goes in as an argument of "%s", so a percent sign left in it after
    // formatting is printed and not read as a format.
    int show(unsigned flags, const NewsMessage& title, const NewsMessage& text)
    {
        const std::string heading = formatNews(editor.translate(title.key), title);
        const std::string body = formatNews(editor.translate(text.key), text);
        return messageBox(flags, heading.c_str(), "%s", body.c_str());
    }

    // Leaves statusText, the alphas and the panel itself alone; only pointers into the skin are
    // dropped.
    void forgetControls()
    {
        status = mono = color = logo = nullptr;
        progress = nullptr;
        screenPicture = productLogo = nullptr;
    }

    // Returns early when all four alphas already match, so the idle step does not mark the slider
    // dirty each time.
    void setProgressAlphas(uint8_t fill, uint8_t empty)
    {
        if (!progress || (progress->fillColor.normal.a == fill && progress->fillColor.highlight.a == fill &&
                          progress->emptyColor.normal.a == empty && progress->emptyColor.highlight.a == empty))
            return;
        setAlpha(progress->fillColor, fill);
        setAlpha(progress->emptyColor, empty);
        progress->setDirty(true);
    }

    // "Live.status" and, while a request runs and the text takes its percentage, "Live.progress".
    void showStatus()
    {
        // Needs a progress slider, since its value is read without a test; idleNews checks for it
        // first. The translation decides whether the bar is used: a text without a percent sign is
        // shown as it stands and keeps the bar hidden even while a request runs.
        const NewsMessage& message = panel.status();
        const char* text = message.key[0] ? editor.translate(message.key) : "";
        const bool withProgress = panel.requestRunning() && std::strchr(text, '%');
        const std::string shown = withProgress ? formatNews(text, message) : std::string(text);
        // statusText mirrors what the control shows, which saves a redraw when nothing changed.
        if (shown != statusText) {
            statusText = shown;
            setControlText(status, shown.c_str());
        }
        if (withProgress) {
            if (progress->getValue() != panel.progress()) {
                progress->setValue(panel.progress());
                progress->setDirty(true);
            }
            setProgressAlphas(progressAlphas[0], progressAlphas[1]);
        } else {
            // The bar is hidden by making it fully transparent; its value stays as it was.
            setProgressAlphas(0, 0);
        }
    }

    SynthEditor& editor;
    SettingsStore settings;
    NewsPanel panel;
    Control* status = nullptr;
    Slider* progress = nullptr;
    Control* mono = nullptr;
    Control* color = nullptr;
    Control* logo = nullptr;
    const Bitmap* screenPicture = nullptr;
    const Bitmap* productLogo = nullptr;
    uint8_t progressAlphas[2] = {0, 0}; // of "Import.progress": fill, empty
    std::string statusText;
};

// Defined here because deleting needs the complete NewsDisplay type, which exists only in this
// file.
void SynthEditor::NewsDisplayDeleter::operator()(NewsDisplay* display) const { delete display; }

const NewsPanel* SynthEditor::newsPanel() const { return news_ ? &news_->panel : nullptr; }

void SynthEditor::bindNewsElements()
{
    // The pointers must go first: closeNews ends in showNewsPackage, which would otherwise write
    // to controls that went with the skin.
    if (!frame()) { // the window and its skin are gone
        if (news_)
            news_->forgetControls();
        closeNews();
        return;
    }
    if (!synth_)
        return;
    Color tint;
    // Reads the gate pattern view's fill colour, so bindSkinElements has to look that view up
    // before it calls here. Without the view the tint stays a default Color and the picture
    // controls stay unbound.
    if (gatePattern_)
        tint = gatePattern_->colors().fill;
    // Later skin loads keep this panel and its state; only the controls and the tint are renewed.
    if (!news_) {
        news_.reset(new NewsDisplay(*this, tint));
        news_->panel.open();
    }
    NewsDisplay& news = *news_;
    news.forgetControls();
    if (gatePattern_) {
        news.panel.setTint(tint);
        const SkinBitmap* screen = skin().tables().bitmap(NewsBitmap::screen);
        const SkinBitmap* logo = skin().tables().bitmap(NewsBitmap::productLogo);
        news.screenPicture = screen ? screen->bitmap.get() : nullptr;
        news.productLogo = logo ? logo->bitmap.get() : nullptr;
        news.mono = findControl(NewsControl::mono);
        news.color = findControl(NewsControl::color);
        news.logo = findControl(NewsControl::logo);
        clearNewsContent();
        showNewsPackage();
    }
    news.status = findControl(NewsControl::status);
    // Set together with the control's text so that showStatus compares against what is really on
    // screen.
    news.statusText = kStartText;
    setControlText(news.status, kStartText);
    news.progress = dynamic_cast<Slider*>(findControl(NewsControl::progress));
    if (news.progress) {
        // The bar borrows the opacity of the import bar. Without an import slider the alphas keep
        // their earlier values, which start at 0.
        if (auto* import = dynamic_cast<Slider*>(findControl(NewsControl::importProgress))) {
            news.progressAlphas[0] = import->fillColor.normal.a;
            news.progressAlphas[1] = import->emptyColor.normal.a;
        }
        news.setProgressAlphas(0, 0);
    }
    // A panel at rest starts again with the new skin; a request under way goes on.
    if (news.panel.state() == newsShowing)
        news.panel.skinLoaded();
}

// The tick comes first so that a picture or status it changes reaches the controls in the same
// step.
void SynthEditor::idleNews()
{
    if (!news_ || !news_->status || !news_->progress)
        return;
    news_->panel.tick();
    showNewsPackage();
    news_->showStatus();
}

// Once the panel has dropped its content, the controls are pointed at the fallback pictures
// without waiting for the next idle step.
void SynthEditor::clearNewsContent()
{
    if (!news_)
        return;
    news_->panel.clearContent();
    showNewsPackage();
}

// The current package's pictures, else the skin's news screen with the product logo.
void SynthEditor::showNewsPackage()
{
    if (!news_)
        return;
    const NewsPanel& panel = news_->panel;
    bindPicture(news_->mono, panel.monoPicture() ? panel.monoPicture() : news_->screenPicture);
    bindPicture(news_->color, panel.colorPicture());
    bindPicture(news_->logo, panel.showsLogo() ? news_->productLogo : nullptr);
}

void SynthEditor::openNewsLink()
{
    if (news_)
        news_->panel.contentClicked();
}

void SynthEditor::restartNews()
{
    if (!news_)
        return;
    news_->panel.contextClicked();
    showNewsPackage();
}

// news_ is reset last: showNewsPackage does nothing without it, and the pictures must be unbound
// while the panel still exists.
void SynthEditor::closeNews()
{
    if (!news_)
        return;
    news_->panel.close();
    showNewsPackage(); // the controls let go of the package's pictures
    news_.reset();
}

} // namespace orvan
