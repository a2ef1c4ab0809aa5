#include "editor/SynthEditor.h"

#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "editor/EditorNames.h"
#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/GatePatternView.h"
#include "gui/Bitmap.h"
#include "gui/BitmapLayer.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/TextLabel.h"
#include "plugin/Synth.h"
#include "plugin/model/SkinName.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace orvan {

using namespace editor_names;

namespace {

constexpr const char* kProductLabel = "Orvan 2";
constexpr const char* kWideLogoSkin = "k37";

// Where the tint of "mono_small_2" is read from "background", by the logo the skin shows.
struct TintPixel {
    int32_t x, y;
};
constexpr TintPixel kWideLogoTint{327, 40};
constexpr TintPixel kLogoTint{418, 48};

// "but_scr_mfx": pixels copied within each of its first two frame rows (x, y: source, then
// destination), in this order.
struct PixelCopy {
    int32_t fromX, fromY, toX, toY;
};
constexpr PixelCopy kMixButtonCopies[] = {
    {17, 10, 17, 11}, {18, 12, 18, 11}, {18, 12, 18, 10}, {19, 12, 19, 11}, {19, 12, 19, 10}, {21, 10, 20, 10},
};
constexpr int32_t kMixButtonMinWidth = 22;
constexpr int32_t kMixButtonMinFrameHeight = 13;

// The expansions list.
constexpr int32_t kExpansionRowHeight = 30;
constexpr float kExpansionDetailSize = 10.0f;
constexpr int kExpansionIconRows = 128; // icon indexes are signed bytes

bool inside(const Bitmap& bitmap, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < bitmap.width() && y < bitmap.height();
}

Bitmap* skinBitmap(Skin& skin, const char* name)
{
    const SkinBitmap* entry = skin.tables().bitmap(name);
    return entry && entry->bitmap && !entry->bitmap->view().isEmpty() ? entry->bitmap.get() : nullptr;
}

// The part of an expansion's catalog name that its info record is found by.
std::string expansionBase(const char* name)
{
    char reduced[Catalog::kFormatCapacity];
    reduceContentName(reduced, sizeof reduced, name);
    return reduced;
}

} // namespace

std::string SynthEditor::bankSkinName() const
{
    if (!synth_)
        return kDefaultSkinName;
    const PresetRecord& record = synth_->presetRecord();
    const std::string stored(boundedText(record.bank.skinName));
    char base[sizeof record.bank.skinName];
    skinBaseName(stored.c_str(), base, sizeof base);
    if (base[0] && skinCatalog().find("%s", kCatalogFolder, base) >= 0)
        return base;
    return kDefaultSkinName;
}

// The wide logo for its own skin; the small bitmap takes its tint from the background.
void SynthEditor::applyLogoAndTint()
{
    Bitmap* background = skinBitmap(skin(), "background");
    if (!background)
        return;
    const bool wide = strcasecmp(bankSkinName().c_str(), kWideLogoSkin) == 0;
    hide(wide ? "Logo" : "Logo64");
    show(wide ? "Logo64" : "Logo");
    const TintPixel at = wide ? kWideLogoTint : kLogoTint;
    if (!inside(*background, at.x, at.y))
        return; // a background smaller than the artwork it was made for
    const uint8_t* p = background->view().at(at.x, at.y);
    const Color tint{p[0], p[1], p[2], p[3]}; // the stored order, taken as red, green, blue, alpha
    if (Bitmap* small = skinBitmap(skin(), "mono_small_2"))
        small->premultiply(&tint);
}

// Mends a few pixels of the mix screen's button in both of its frames.
void SynthEditor::mendMixButton()
{
    Bitmap* button = skinBitmap(skin(), "but_scr_mfx");
    if (!button || button->rows() < 2)
        return;
    const int32_t frame = button->frameHeight();
    if (button->width() < kMixButtonMinWidth || frame < kMixButtonMinFrameHeight)
        return;
    const PixelView& pixels = button->view();
    for (int32_t row = 0; row < 2; ++row)
        for (const PixelCopy& c : kMixButtonCopies)
            std::memcpy(pixels.at(c.toX, c.toY + row * frame), pixels.at(c.fromX, c.fromY + row * frame), 4);
}

void SynthEditor::fillSkinList()
{
    if (!skinList_)
        return;
    skinList_->removeAll();
    const std::string current = bankSkinName();
    const Catalog& catalog = skinCatalog();
    for (int32_t i = 0; i < catalog.count(); ++i) {
        std::string name = catalog.entry(i)->name;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        skinList_->insertItem(name.c_str(), -1);
        if (strcasecmp(name.c_str(), current.c_str()) == 0)
            skinList_->selectItem(skinList_->itemCount() - 1, true);
    }
}

void SynthEditor::clearExpansionIcons()
{
    for (int i = 0; i < kExpansionIcons; ++i) {
        if (expansionList_ && expansionIcons_[i])
            expansionList_->setIcon(i, nullptr);
        expansionIcons_[i].reset();
    }
}

const Bitmap* SynthEditor::expansionIcon(int index) const
{
    return index >= 0 && index < kExpansionIcons ? expansionIcons_[index].get() : nullptr;
}

void SynthEditor::fillExpansionList()
{
    if (!expansionList_)
        return;
    ListDisplay& list = *expansionList_;
    list.clear();
    list.setSelectable(false);
    list.setShowDetail(true);
    list.setShowIcons(true);
    list.setDetailFont(0, kExpansionDetailSize, 0.0f, 0.0f, 1.0f);
    list.setRowHeight(kExpansionRowHeight);
    clearExpansionIcons();
    const Catalog& catalog = expansionCatalog();
    for (int32_t i = 0; i < catalog.count(); ++i) {
        const ContentInfo* info = findContentInfo(expansionBase(catalog.entry(i)->name).c_str());
        if (!info)
            continue;
        const int8_t icon = i < kExpansionIconRows ? int8_t(i) : int8_t(-1);
        const int row = list.addEntry(std::string(boundedText(info->name)).c_str(), 0xFF, icon);
        if (row < 0)
            continue;
        list.setDetailText(row, (" by " + std::string(boundedText(info->author))).c_str());
        if (icon < 0)
            continue;
        char iconName[sizeof info->keyName + 2];
        std::snprintf(iconName, sizeof iconName, "_%s", std::string(boundedText(info->keyName)).c_str());
        if (const Bitmap* own = skinBitmap(skin(), iconName)) {
            list.setIcon(i, own);
            continue;
        }
        auto picture = std::make_unique<Bitmap>("color_icon", info->image, sizeof info->image, nullptr);
        if (picture->view().isEmpty())
            continue; // no picture, or not one we can decode
        list.setIcon(i, picture.get());
        expansionIcons_[i] = std::move(picture);
    }
}

// The editor finds its own elements again after every skin load, and fixes up the few
// bitmaps its artwork needs.
void SynthEditor::bindSkinElements(bool force)
{
    if (!force && !open_)
        return;
    const bool loaded = frame() != nullptr;
    auto find = [&](const char* name) { return loaded ? findControl(name) : nullptr; };
    if (loaded && synth_) {
        applyLogoAndTint();
        mendMixButton();
    }
    LayerEntry* layer = loaded ? layouts().findLayer("Screen") : nullptr;
    screenLayer_ = layer ? layer->layer.get() : nullptr;
    midiLamp_ = find("MIDI.receiveLED");
    arpPattern_ = dynamic_cast<ArpPatternView*>(find("Arpeggiator.pattern"));
    gatePattern_ = dynamic_cast<GatePatternView*>(find("Trancegate.pattern"));

    skinList_ = dynamic_cast<DropList*>(find("System.Skin"));
    fillSkinList();
    ListDisplay* expansions = dynamic_cast<ListDisplay*>(find("System.Expansions"));
    if (expansions != expansionList_) {
        expansionList_ = nullptr; // the old list went with its skin: nothing to take icons from
        clearExpansionIcons();
    }
    expansionList_ = expansions;
    if (synth_)
        fillExpansionList();

    oscilloscope_ = dynamic_cast<Oscilloscope*>(find("Freq_Oscilloscope.oscilloscope"));
    spectrum_ = dynamic_cast<SpectrumView*>(find("Freq_FFT.fft"));
    readout_ = find("Readout.readout");
    presetName_ = find("Preset.Name");
    for (size_t i = 0; i < std::size(kOverlays); ++i)
        overlays_[i] = find(kOverlays[i].control);
    if (Control* version = find("Backside.version"); version && synth_) {
        if (auto* label = dynamic_cast<TextLabel*>(version)) // a line of text, not a file name
            label->setFlags(label->flags() | LabelFlag::anyCharacter);
        char text[128];
        std::snprintf(text, sizeof text, "%s / Version %s / %s", kProductLabel, synth_->getVersionText(),
                      synth_->getPluginKind());
        setControlText(version, text);
    }
    if (loaded)
        applyScrollSpeed();
    bindLibraryLists();
    bindNewsElements();
    bindAnalyserElements();
    bindContentElements();
}

} // namespace orvan
