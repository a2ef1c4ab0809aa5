/*
 * Runs the product editor's window: opening and closing it, carrying outside changes into the
 * controls, and choosing which skin groups show. Parameter changes, preset names and MIDI activity
 * are only noted when they arrive; idle() applies them. Screens, pages and panels follow bytes of
 * the bank in the preset record, and a switch hides the old groups, shows the new ones and usually
 * ends in applyContrast, which repaints. The tracking fields hold -1 when it is unknown what the
 * skin shows, as after an open or a skin load. Control pointers are borrowed from the skin, so
 * bindSkinElements must run after each change of skin or layout.
 */
#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"

#include "content/Catalog.h"
#include "content/ContentLibrary.h"
#include "content/ContentSearchSteps.h"
#include "editor/EditorContentPort.h"

#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/BusySpinner.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "gui/BitmapLayer.h"
#include "gui/ControlFactory.h"
#include "gui/ListDisplay.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"
#include "plugin/BuiltinSkin.h"
#include "plugin/SharedState.h"
#include "plugin/Synth.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvan {

using namespace editor_names;



// contentSearch_ is given a reference to the object contentPort_ holds, so the port must be
// declared before the search in the class. The synth may be null; the methods below test for it.
SynthEditor::SynthEditor(Synth* synth, const char* const* parameterNames, const char* skinPath)
    : GuiEditor(synth, &editorListener_, parameterNames, skinPath, builtinSkinPackage().data(),
                builtinSkinPackage().size(), kSkinExtension),
      synth_(synth), contentPort_(std::make_unique<EditorContentPort>(*this)),
      contentSearch_(std::make_unique<ContentSearchSteps>(*contentPort_))
{
    // release() gives up the factory's unique ownership, so whoever calls the factory function
    // owns the control.
    setControlFactory([](const char* type) { return createStandardControl(type, nullptr).release(); });
}

// With open_ false, close() skips the block that saves the selection, the contrast and the preset
// cache.
SynthEditor::~SynthEditor()
{
    // the instance may be half gone: close without writing settings back
    open_ = false;
    if (importRun_)
        killThread(importRun_->thread);
}

// Points into the live preset record, so a write here changes the bank itself. Needs a synth;
// index it with EditorByte.
int8_t* SynthEditor::bankState() { return synth_->presetRecord().bank.editorState; }

// A fresh Settings object supplies the default for each key, which keeps the default values in one
// place.
void SynthEditor::readSettings()
{
    const Settings defaults;
    synth_->readBoolSetting("warningsOverwrite", settings_.warningsOverwrite, defaults.warningsOverwrite);
    synth_->readBoolSetting("warningsDelete", settings_.warningsDelete, defaults.warningsDelete);
    synth_->readBoolSetting("sortByName", settings_.sortByName, defaults.sortByName);
    synth_->readIntSetting("Contrast", settings_.contrast, defaults.contrast);
    synth_->readIntSetting("pageScrollSpeed", settings_.pageScrollSpeed, defaults.pageScrollSpeed);
    synth_->readIntSetting("fontSize", settings_.fontSize, defaults.fontSize);
    synth_->readIntSetting("LastLiveCheck", settings_.lastLiveCheck, defaults.lastLiveCheck);
}

// The order matters: the window and skin must exist before the controls are looked up, and the
// controls must be bound before they are filled and the screens switched.
bool SynthEditor::open(void* parentWindow)
{
    if (synth_)
        readSettings();
    GuiEditor::open(parentWindow);
    if (synth_ && synth_->skinsFolder()[0])
        switchSkinNamed(synth_->skinPath());
    switchLayout(0);
    // Cleared before the full update, not after it: a parameter that changes while updateControls
    // runs keeps its bit and is applied by the next idle step.
    pendingParameters_.store(0, std::memory_order_relaxed);
    bindSkinElements(true);
    updateControls(true);
    applyScrollSpeed();
    showPresetName();
    // Without a usable content folder only the content search's busy screen shows, and
    // takes no input, until the search has found one.
    const bool content = synth_ && validateContent();
    if (content)
        switchScreen(bankState()[kScreenByte]);
    else if (synth_)
        switchScreen(kBusyStatus);
    setInputBlocked(synth_ && !content);
    // The reset makes the next call take the path that hides every display panel, and keeps it
    // from returning early for an equal index.
    displayPanel_ = -1;
    switchDisplayPanel(0);
    if (synth_)
        switchInfoDisplay(bankState()[kInfoByte]);
    setOpenFlag(true);
    open_ = true;
    // The switches above also call applyContrast, but it returns at once until open_ is set, so
    // the opacity and the first redraw are made up for here.
    applyContrast();
    if (synth_)
        contentSearch_->open(); // a search when none was started, then the factory sample check
    return true;
}

// The lock is released before the control is written. A name that arrives after that sets the flag
// again and is shown by the next idle step, while an older queued name can no longer replace the
// record's.
void SynthEditor::showPresetName()
{
    {
        std::lock_guard<std::mutex> hold(presetNameLock_);
        presetNamePending_ = false; // the record holds the newest name
    }
    if (synth_ && presetName_)
        setControlText(presetName_, synth_->presetName());
}

void SynthEditor::close()
{
    // Saving and clearing need the controls, so this block comes before GuiEditor::close. It is
    // skipped when the editor was never fully opened.
    if (open_ && frame()) {
        clearNewsContent();
        closeContent(); // an import ends between two files, a running search is stopped
        if (synth_) {
            writeBrowserSelection();
            synth_->writeIntSetting("Contrast", settings_.contrast);
            synth_->analyserFeed().setPage(AnalyserPage::None);
            // Without a content path the preset cache is not written.
            if (contentPath()[0])
                presetCatalog().saveCache();
        }
    }
    open_ = false;
    screen_ = displayPanel_ = frequencyPage_ = -1;
    infoDisplay_ = -1;
    GuiEditor::close();
    // Has to be forced, since open_ is already false and an unforced call would return at once.
    // With no frame each lookup yields null, and the news panel is closed along the way.
    bindSkinElements(true); // the skin is freed: forget its controls
}

void SynthEditor::idle()
{
    // If idle() is entered again while a step is still running, the inner call skips the editor's
    // own work and goes straight to GuiEditor::idle.
    if (!inIdle_) {
        inIdle_ = true;
        if (open_ && frame()) {
            applyPendingParameters();
            applyPendingPresetName();
            if (midiLamp_) {
                const float level = lamp_.load(std::memory_order_relaxed);
                // The lamp is redrawn only when its level differs from the one shown.
                if (midiLamp_->getValue() != level) {
                    midiLamp_->setValue(level);
                    midiLamp_->setDirty(true);
                }
            }
            if (synth_) {
                idleAnalysers();
                idleBrowser();
                idleNews();
                idleContent();
                const PresetRecord& record = synth_->presetRecord();
                // A position of -1 is passed while the arpeggiator is off. The gate below also
                // needs a sounding voice before it gets a real position.
                if (arpPattern_)
                    arpPattern_->setPlayPosition(record.arpeggiator[kGlobalOnByte] ? float(synth_->getArpPosition()) : -1.0f);
                if (gatePattern_) {
                    const bool gating = record.tranceGate[kGlobalOnByte] && synth_->activeVoices() > 0;
                    gatePattern_->setPlayPosition(gating ? synth_->getGatePosition() : -1.0f);
                }
            }
        }
        inIdle_ = false;
    }
    GuiEditor::idle();
}

// Notes only which parameter changed; the value is dropped. Index 5 sets bit 5, and several
// changes of one parameter before the next idle step become a single update. Indexes outside 0 to
// 63 are ignored, as they have no bit.
void SynthEditor::setParameter(int32_t index, float)
{
    if (index >= 0 && index < kMaxParameterBits)
        pendingParameters_.fetch_or(uint64_t(1) << index, std::memory_order_relaxed);
}

void SynthEditor::applyPendingParameters()
{
    // Taking the bits and clearing them is one atomic operation, so a bit set at the same moment
    // is either handled now or left for the next step. A mask of binary 101 updates parameters 0
    // and 2; the 0.0f fills the place of the value that was not kept.
    uint64_t pending = pendingParameters_.exchange(0, std::memory_order_relaxed);
    for (int index = 0; pending; ++index, pending >>= 1)
        if (pending & 1)
            GuiEditor::setParameter(index, 0.0f);
}


// The last name before an idle step wins, and null counts as an empty name.
void SynthEditor::setPresetNameText(const char* text)
{
    std::lock_guard<std::mutex> hold(presetNameLock_);
    pendingPresetName_ = text ? text : "";
    presetNamePending_ = true;
}

void SynthEditor::applyPendingPresetName()
{
    // Held until the control has its text, because another setPresetNameText could change the
    // string behind c_str().
    std::lock_guard<std::mutex> hold(presetNameLock_);
    if (presetNamePending_ && presetName_)
        setControlText(presetName_, pendingPresetName_.c_str());
    presetNamePending_ = false;
}

// Keeps just the latest level; idle() moves it to the lamp.
void SynthEditor::setMidiActivity(int32_t, float level) { lamp_.store(level, std::memory_order_relaxed); }

void SynthEditor::setLoadProgress(int32_t slot, float fraction)
{
    // Stored and also shown at once, unlike the parameter bits, which wait for idle().
    progressSlot_.store(slot, std::memory_order_relaxed);
    progress_.store(fraction, std::memory_order_relaxed);
    showLoadProgress(slot, fraction);
}


// Builds the control types that belong to this editor, matching the type name in any case, and
// returns null for other types. Colours start from defaults that the skin's attributes may
// replace.
Control* SynthEditor::createCustomControl(Widget&, const char* type, const WidgetAttributeReader& attributes)
{
    if (!type)
        return nullptr;
    auto is = [type](const char* name) { return strcasecmp(type, name) == 0; };
    auto withAlpha = [](Color c, int alpha) { return Color{c.r, c.g, c.b, uint8_t(alpha)}; };
    if (is("TRANCEGATE")) {
        GatePatternView::Colors colors;
        attributes.color("GRID_COLOR", colors.grid);
        attributes.color("FILL_COLOR", colors.fill);
        // Derived after the fill colour is read and before EMPTY_COLOR, so the skin's own value
        // wins. A fill alpha of 255 gives 63 here; the arpeggiator's divisors give 42 for empty
        // steps and 85 for velocity.
        colors.empty = withAlpha(colors.fill, colors.fill.a / 4);
        attributes.color("EMPTY_COLOR", colors.empty);
        return new GatePatternView(Rect{}, &editorListener_, colors, attributes.blendMode());
    }
    if (is("ARPEGGIATOR")) {
        ArpPatternView::Colors colors;
        attributes.color("GRID_COLOR", colors.grid);
        attributes.color("FILL_COLOR", colors.fill);
        colors.empty = withAlpha(colors.fill, colors.fill.a / 6);
        attributes.color("EMPTY_COLOR", colors.empty);
        colors.velocity = withAlpha(colors.fill, colors.fill.a / 3);
        attributes.color("VEL_COLOR", colors.velocity);
        attributes.color("NOTE_COLOR", colors.note);
        return new ArpPatternView(Rect{}, &editorListener_, colors);
    }
    Color fill = kFill, marked = kMarked, text = kText;
    attributes.color("FILL_COLOR", fill);
    if (is("OSCILLOSCOPE")) {
        attributes.color("MARKED_COLOR", marked);
        return new Oscilloscope(Rect{}, fill, marked);
    }
    if (is("FFT"))
        return new SpectrumView(Rect{}, fill);
    if (is("ORVAN_FEATURE_MATRIX")) {
        attributes.color("TEXT_COLOR", text);
        return new FeatureMatrixView(Rect{}, &editorListener_, fill, text);
    }
    if (is("ANIM_BUSY")) {
        auto* spinner = new BusySpinner(Rect{});
        // Four fifths of the fill's alpha, rounded up by the integer division: 255 gives 204.
        spinner->setColor(withAlpha(fill, fill.a - fill.a / 5));
        if (const char* slices = attributes.text("NUM_SLICES"))
            spinner->setSlices(int32_t(std::strtol(slices, nullptr, 10)));
        float radii[4] = {};
        // The radii are taken only when all four numbers parse; otherwise the spinner keeps its
        // own.
        if (const char* r = attributes.text("RADII"); r && std::sscanf(r, "%f, %f, %f, %f", &radii[0], &radii[1], &radii[2], &radii[3]) == 4)
            spinner->setRadii(radii[0], radii[1], radii[2], radii[3]);
        return spinner;
    }
    return nullptr;
}

void SynthEditor::showMouseOverText(const char* text)
{
    if (!open_)
        return;
    // The readout replaces only the preset panel (0), so an import or loading panel stays in front
    // while its text is still updated. A null text, or a skin without a readout, leads back from
    // panel 1 to panel 0.
    if (text && readout_) {
        setControlText(readout_, text);
        if (displayPanel_ == 0)
            switchDisplayPanel(1);
    } else if (displayPanel_ == 1) {
        switchDisplayPanel(0);
    }
}

void SynthEditor::afterSkinSwitch()
{
    bindSkinElements(true);
    updateControls(true);
    // The indexes are saved and then reset because the new skin shows its own defaults. Without
    // the reset switchDisplayPanel would see an equal index and return, and switchScreen would
    // hide only one screen's groups.
    const int screen = screen_, panel = displayPanel_, info = infoDisplay_;
    screen_ = displayPanel_ = frequencyPage_ = -1;
    infoDisplay_ = -1;
    switchInfoDisplay(info);
    switchDisplayPanel(panel);
    switchScreen(screen);
    if (frame())
        frame()->setCursor(0);
}

// Hides each group the current screen could have brought up, not just those it should be showing:
// the bytes that chose them may have changed since.
void SynthEditor::hideScreen()
{
    switch (screen_) {
    case kModulation:
        for (int n = 1; n <= kModSlots; ++n)
            hide(GroupName("Slot%d.ModMatrixSlot", n));
        for (int n = 1; n <= kLfos; ++n) {
            hide(GroupName("LFO%d.UserLFO", n));
            hide(GroupName("LFO%d.UserLFO_Synced", n));
            hide(GroupName("LFO%d.UserLFO_Free", n));
        }
        hide("ModSelector");
        break;
    case kArpeggiator:
        hide("Arpeggiator_selector");
        hide("Arpeggiator_ext");
        hide("Arpeggiator_lib");
        break;
    case kTranceGate:
        hide("TranceGate_selector");
        hide("TranceGate_ext");
        hide("TranceGate_lib");
        break;
    case kMix:
        for (int n = 1; n <= 2; ++n) {
            hide(GroupName("IFX%d.InsertFX", n));
            for (const char* effect : kInsertEffects)
                hide(GroupName("IFX%d.IFX_%s", n, effect));
        }
        for (const char* group : {"FXSelector", "FXMisc", "FeaturesOsc", "OutputEQ", "FeatureEQSelector", "IFX_lib"})
            hide(group);
        for (int n = 1; n <= kOscMatrixSlots; ++n) {
            hide(GroupName("Slot%d.OscMatrixSlot", n));
            hide(GroupName("Slot%d.OscMatrixSlot_1UP", n));
        }
        break;
    default:
        break;
    }
    if (frequencyPage_ >= 0 && screen_ == kFrequency)
        if (const char* page = nameAt(kFrequencyPages, frequencyPage_))
            hide(page);
    frequencyPage_ = -1;
    // The analyser feed is stopped with every screen change; showFrequencyPage sets its page again
    // when the frequency screen comes up.
    if (synth_)
        synth_->analyserFeed().setPage(AnalyserPage::None);
    if (const char* group = nameAt(kScreens, screen_))
        hide(group);
}

void SynthEditor::switchScreen(int index)
{
    if (!frame())
        return;
    // hideScreen works on screen_, so each screen is made current in turn to hide its groups. The
    // frequency pages need their own loop, since hideScreen leaves them alone while frequencyPage_
    // is -1.
    if (screen_ < 0) {
        // After an open or a skin load the skin's own defaults may show any screen and page.
        for (int shown = 0; shown < kScreenCount; ++shown) {
            screen_ = shown;
            hideScreen();
        }
        for (const char* page : kFrequencyPages)
            hide(page);
    } else {
        hideScreen();
    }
    screen_ = index;
    // A negative index leaves every screen hidden.
    if (index < 0)
        return;
    if (const char* group = nameAt(kScreens, index))
        show(group);
    switch (index) {
    case kModulation:
        show("ModSelector");
        showModulationSlots();
        break;
    case kArpeggiator:
        show("Arpeggiator_selector");
        showArpPanel();
        break;
    case kTranceGate:
        show("TranceGate_selector");
        showGatePanel();
        break;
    case kFrequency:
        showFrequencyPage();
        break;
    case kMix:
        show("FXSelector");
        show("FXMisc");
        showInsertSlotPanel();
        show("FeatureEQSelector");
        showMixFeaturePage();
        break;
    default:
        break;
    }
    applyContrast();
}

void SynthEditor::showModulationSlots()
{
    if (!synth_)
        return;
    const PresetRecord& record = synth_->presetRecord();
    // A non-zero page byte shows the LFOs, zero shows the matrix slots. Each branch first hides
    // the other's groups, so this may be called again without leaving the screen.
    if (bankState()[kModulationPage]) {
        for (int n = 1; n <= kModSlots; ++n)
            hide(GroupName("Slot%d.ModMatrixSlot", n));
        for (int n = 1; n <= kLfos; ++n) {
            const bool synced = record.globalLfo[n - 1][kLfoSyncedByte] != 0;
            show(GroupName("LFO%d.UserLFO", n));
            hide(GroupName(synced ? "LFO%d.UserLFO_Free" : "LFO%d.UserLFO_Synced", n));
            show(GroupName(synced ? "LFO%d.UserLFO_Synced" : "LFO%d.UserLFO_Free", n));
        }
        return;
    }
    for (int n = 1; n <= kLfos; ++n) {
        hide(GroupName("LFO%d.UserLFO", n));
        hide(GroupName("LFO%d.UserLFO_Synced", n));
        hide(GroupName("LFO%d.UserLFO_Free", n));
    }
    // A slot counts as used when byte 0 or byte 2 is set, and gaps before the last used one stay
    // visible. With slots 1 and 4 in use, last is 3 and slots 1 to 5 show; with none in use only
    // slot 1 shows; with slot 10 in use the limit keeps it at 10.
    int last = -1;
    for (int n = 0; n < kModSlots; ++n)
        if (record.modSlot[n][0] || record.modSlot[n][2])
            last = n;
    const int shown = std::min(last + 2, kModSlots); // the used slots and one empty one after them
    for (int n = 1; n <= kModSlots; ++n)
        n <= shown ? show(GroupName("Slot%d.ModMatrixSlot", n)) : hide(GroupName("Slot%d.ModMatrixSlot", n));
}

// The left edge stays and only the right one moves: 134 wide beside the library, 288 without it.
void SynthEditor::setPatternWidth(Control* view, bool library)
{
    if (!view)
        return;
    Rect size;
    view->getViewSize(size);
    size.right = size.left + (library ? kPatternWidthWithLibrary : kPatternWidthExtended);
    view->setViewSize(size);
    view->setDirty(true);
}

void SynthEditor::showArpPanel()
{
    // Without a synth there is no stored choice, and the extended panel shows.
    const bool library = synth_ && bankState()[kArpPanel] != 0;
    hide(library ? "Arpeggiator_ext" : "Arpeggiator_lib");
    show(library ? "Arpeggiator_lib" : "Arpeggiator_ext");
    setPatternWidth(arpPattern_, library);
}

void SynthEditor::showGatePanel()
{
    const bool library = synth_ && bankState()[kGatePanel] != 0;
    hide(library ? "TranceGate_ext" : "TranceGate_lib");
    show(library ? "TranceGate_lib" : "TranceGate_ext");
    setPatternWidth(gatePattern_, library);
}

void SynthEditor::showFrequencyPage()
{
    if (screen_ != kFrequency || !synth_)
        return;
    if (const char* page = nameAt(kFrequencyPages, frequencyPage_))
        hide(page);
    // The page number comes from the bank, so it may lie outside the table; then no page shows,
    // the index returns to -1 and the feed is switched off.
    frequencyPage_ = synth_->presetRecord().bank.analyser[kAnalyserTypeByte];
    const char* page = nameAt(kFrequencyPages, frequencyPage_);
    if (page)
        show(page);
    else
        frequencyPage_ = -1;
    // The cast requires AnalyserPage to number its pages in the order of kFrequencyPages.
    synth_->analyserFeed().setPage(frequencyPage_ < 0 ? AnalyserPage::None : AnalyserPage(frequencyPage_));
    applyContrast();
}

void SynthEditor::showInsertSlotPanel()
{
    if (screen_ != kMix || !synth_)
        return;
    // Both slots and all their effects are hidden first, as either the slot or its effect may have
    // changed since the last call.
    for (int n = 1; n <= 2; ++n) {
        hide(GroupName("IFX%d.InsertFX", n));
        for (const char* effect : kInsertEffects)
            hide(GroupName("IFX%d.IFX_%s", n, effect));
    }
    const int slot = bankState()[kInsertSlot];
    // Other slot values leave both slots hidden. An effect number outside kInsertEffects shows the
    // slot without an effect group.
    if (slot == 0 || slot == 1) {
        InsertSlotSection& section = synth_->presetRecord().masterInsert[slot];
        show(GroupName("IFX%d.InsertFX", slot + 1));
        if (const char* effect = nameAt(kInsertEffects, section.header[1]))
            show(GroupName("IFX%d.IFX_%s", slot + 1, effect));
        // the effect library names the current slot's effect
        if (Control* name = findControl("IFX_lib.Name")) {
            // The control is bound to the name inside this slot's section, with the buffer size in
            // the low bits of the type. It has to be bound again when the slot changes, and
            // reading it now makes the new name visible at once.
            name->bindVariable(section.name, BindType::text | uint32_t(sizeof section.name));
            name->readVariable();
        }
    }
    applyContrast();
}

// Needs a synth, and both variants of each slot hidden beforehand, as showMixFeaturePage does. An
// oscillator with an empty name gets no slot.
void SynthEditor::showOscMatrixSlots()
{
    const PresetRecord& record = synth_->presetRecord();
    for (int n = 1; n <= kOscMatrixSlots; ++n) {
        if (record.oscNameView(n - 1).empty())
            continue;
        show(GroupName(record.osc[n - 1][kOctaveUpByte] ? "Slot%d.OscMatrixSlot_1UP" : "Slot%d.OscMatrixSlot", n));
    }
}

void SynthEditor::showMixFeaturePage()
{
    if (screen_ != kMix || !synth_)
        return;
    for (const char* page : kMixFeaturePages)
        hide(page);
    for (int n = 1; n <= kOscMatrixSlots; ++n) {
        hide(GroupName("Slot%d.OscMatrixSlot", n));
        hide(GroupName("Slot%d.OscMatrixSlot_1UP", n));
    }
    const int page = bankState()[kMixFeaturePage];
    if (const char* group = nameAt(kMixFeaturePages, page))
        show(group);
    // The oscillator slots belong to the first feature page, "FeaturesOsc", and stay hidden on the
    // others.
    if (page == 0)
        showOscMatrixSlots();
    applyContrast();
}

void SynthEditor::switchDisplayPanel(int index)
{
    if (index == displayPanel_ || !frame())
        return;
    // After an open or a skin load the skin's own defaults may show any panel.
    if (displayPanel_ < 0)
        for (const char* group : kDisplayPanelGroups)
            hide(group);
    else if (const char* group = nameAt(kDisplayPanelGroups, displayPanel_))
        hide(group);
    displayPanel_ = index;
    if (const char* group = nameAt(kDisplayPanelGroups, index)) {
        show(group);
        // the panels share the place of "Preset"
        if (const GroupInstance* preset = layouts().findGroup(kDisplayPanelGroups[0]))
            redrawArea(Rect{preset->x, preset->y, preset->x + kDisplayPanelWidth, preset->y + kDisplayPanelHeight});
    }
}

// Paints within this call instead of waiting for a later redraw; without a frame, a draw context
// or an area there is nothing to do.
void SynthEditor::redrawArea(const Rect& area)
{
    Frame* shown = frame();
    if (!shown || !shown->drawContext() || area.isEmpty())
        return;
    shown->drawRect(*shown->drawContext(), area);
    shown->addDirtyRect(area);
    shown->redrawDirty(nullptr);
}

void SynthEditor::switchInfoDisplay(int index)
{
    if (!frame())
        return;
    // the info displays share one place: a skin may show one of them by default
    for (const char* group : kInfoGroups)
        hide(group);
    // infoDisplay_ has eight bits. Clamping turns 256 into 127, which names no group, where a
    // plain cast would wrap to 0 and show "Rating".
    infoDisplay_ = int8_t(std::clamp(index, -128, 127));
    if (const char* group = nameAt(kInfoGroups, infoDisplay_))
        show(group);
    applyContrast();
}

// More contrast makes the screen layer more transparent: a setting of 0 gives an opacity of 0.75,
// 50 gives 0.375, and 100 or more gives 0.
void SynthEditor::applyContrast()
{
    if (!open_ || !frame() || !screenLayer_)
        return;
    // The redraw is wanted even when the opacity stays: a screen or page switch relies on it to
    // paint over the groups it hid.
    screenLayer_->setOpacity(std::clamp(0.75f - float(settings_.contrast) * 0.0075f, 0.0f, 1.0f));
    Rect area;
    screenLayer_->getRect(area);
    redrawArea(area);
}

void SynthEditor::updateDisabledOverlays()
{
    if (!synth_)
        return;
    const int8_t* modules = synth_->presetRecord().bank.moduleBytes;
    for (size_t i = 0; i < std::size(kOverlays); ++i)
        if (overlays_[i]) {
            // Only the bypass bit counts: a module byte of 2 or 3 shows the overlay at 0.75, while
            // 1 leaves it invisible at 0.
            overlays_[i]->setBitmapAlpha(modules[kOverlays[i].moduleByte] & kBypassedBit ? kBypassedAlpha : 0.0f);
            overlays_[i]->setDirty(true);
        }
}

// The setting is raised by one so that 0 still scrolls: 0 gives a speed of 0.1 and 9 gives 1.0.
// Lists the skin lacks are skipped.
void SynthEditor::applyScrollSpeed()
{
    for (const char* name : kScrollingLists)
        if (ListDisplay* list = findList(skin(), name))
            list->setScrollSpeed(float(settings_.pageScrollSpeed + 1) * 0.1f);
}

bool SynthEditor::switchLayoutByName(const char* name)
{
    const auto& layouts = skin().tables().layouts;
    // A null name ends the loop before it starts, so it returns false like an unknown name and
    // leaves the layout as it is. After a match the controls must be bound again before they are
    // updated.
    for (size_t i = 0; name && i < layouts.size(); ++i)
        if (strcasecmp(layouts[i]->name.c_str(), name) == 0) {
            switchLayout(int(i));
            bindSkinElements(true);
            updateControls(true);
            applyContrast();
            return true;
        }
    return false;
}


} // namespace orvan
