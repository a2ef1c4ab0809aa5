/*
 * Turns a changed skin control into a stored preset byte, a saved setting or a call into the
 * editor. A change first reaches the control's bound variable, then its radio group, then the
 * tables chosen by the current layout's name, and ends with the host report and a preset apply.
 * Handlers share the live preset record and the editor's settings and read values the earlier
 * steps have already written, so that order has to hold. The skin switch at the end works on the
 * same record and is reached through one of the table rows.
 */
#include "editor/SynthEditor.h"

#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "editor/EditorNames.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "editor/views/PatternGeometry.h"
#include "engine/core/TempoTables.h"
#include "engine/preset/PresetBytes.h"
#include "engine/synth/BoundBytes.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/TextEdit.h"
#include "gui/skin/MessageFormat.h"
#include "platform/MessageBox.h"
#include "plugin/Synth.h"
#include "plugin/model/SkinName.h"

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

// The editor's central dispatcher: every user change to a control of the skin arrives here by
// the control's full name. Rows are tables in the order they are tried; the first row that
// matches a control's name handles it.

namespace orvan {

using namespace editor_names;
using namespace preset;

namespace {

constexpr int kFilterTypes = 4;
// The slope count is also the multiplier that packs filter type and slope into one record byte, so
// changing it would give bytes already stored another meaning.
constexpr int kFilterSlopes = 3;
constexpr int kDelayTypes = 4;
constexpr int kReverbTypes = 3;
constexpr int kFontSizes = 3;
constexpr int kSavedSearchEntry = 3;      // a category list entry that is a saved search
constexpr int32_t kPresetNameLimit = 23;  // characters of a program name
constexpr size_t kEditedTextBytes = 256;  // a renamed entry: at most 255 characters
constexpr unsigned kErrorBoxFlags = 0x10001;
constexpr int kWaitCursor = 1;

// Names compare without regard to case, here and in startsWith, so a row spelled
// "Backside.Warnings.Overwrite" also matches "Backside.warnings.Overwrite".
bool equals(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
bool startsWith(const char* name, const char* prefix) { return strncasecmp(name, prefix, std::strlen(prefix)) == 0; }
// Keeps the result in 0 to count - 1 for negative values too: wrapped(4, 4) is 0, and wrapped(-1,
// 4) is (-1 + 4) % 4 = 3. A count of 0 would divide by zero.
int wrapped(int value, int count) { return (value % count + count) % count; }

// The engine reads the record while it renders: each byte is stored once, relaxed, as the host
// parameters' bytes are.
void storeByte(int8_t& byte, int value) { std::atomic_ref<int8_t>(byte).store(int8_t(value), std::memory_order_relaxed); }

// Stores byte by byte so that the rendering engine never meets a plain memcpy into the record. The
// array's size is taken from its type, which is why callers pass the record's own array and not a
// pointer to it.
template <size_t N>
void storeBytes(int8_t (&to)[N], size_t at, const uint8_t* from, size_t count)
{
    // The second condition cuts the copy at the end of the field: with N = 10, at = 8 and count =
    // 4, only bytes 8 and 9 are written.
    for (size_t i = 0; i < count && at + i < N; ++i)
        storeByte(to[at + i], int8_t(from[i]));
}

// What one change carries through the steps of the dispatch.
struct ListenerChange {
    SynthEditor& editor;
    Control* control;
    const char* name;
    // Starts out as the changed control itself; a handler may replace it when the pressed button
    // only stands for another control.
    Control* reported; // the control whose host parameter is reported at the end
};

// One row: how it matches a control's full name and what it does.
using Handler = void (*)(ListenerChange& change);

// exact, prefix and contains compare the row's text without regard to case; custom ignores the
// text and asks the row's test function.
enum class Match { exact, prefix, contains, custom };
struct Row {
    Match match;
    // For a custom row this is only a readable label; "Slot%d.ModMatrixSlot" is never used as a
    // format or compared.
    const char* text;
    Handler handler;
    // Must be set for a custom row, because matches() calls it without a null check; the other
    // kinds leave it null.
    bool (*test)(const char* name) = nullptr;
};

inline bool matches(const Row& row, const char* name)
{
    switch (row.match) {
    case Match::exact: return equals(name, row.text);
    case Match::prefix: return startsWith(name, row.text);
    case Match::contains: return strcasestr(name, row.text) != nullptr;
    case Match::custom: return row.test(name);
    }
    return false;
}

// Runs at most one handler per table. A prefix row therefore hides later rows that begin with the
// same text, so the more specific row has to stand first.
template <size_t N>
bool dispatch(const Row (&rows)[N], ListenerChange& change)
{
    for (const Row& row : rows)
        if (matches(row, change.name)) {
            row.handler(change);
            return true;
        }
    return false;
}

} // namespace

// The rows of the dispatch and their handlers. A friend of the editor: the handlers reach its
// elements, settings and the filter bytes it keeps.
struct ListenerRows {
    // Gives the live record, not a copy, so what a handler stores here is at once visible to
    // whoever else reads the record. Both helpers need a non-null synth_, which valueChanged
    // checks before any row runs.
    static PresetRecord& record(ListenerChange& c) { return c.editor.synth_->presetRecord(); }
    static Synth& synth(ListenerChange& c) { return *c.editor.synth_; }

    // A control bound again shows its variable's new value.
    static Control* rebind(ListenerChange& c, const char* name)
    {
        // Returns null when the current skin has no control of that name; the record has been
        // changed all the same, only nothing is redrawn.
        Control* control = c.editor.findControl(name);
        if (control) {
            control->readVariable();
            control->setDirty(true);
        }
        return control;
    }
    static void rebindGroup(ListenerChange& c, const char* name)
    {
        // Binding the group to the same variable again makes it pick up the new value. A group
        // that is missing or was never bound is left alone.
        if (GroupInstance* group = c.editor.layouts().findGroup(name); group && group->variable)
            c.editor.layouts().bindGroup(name, group->variable, group->variableType);
    }
    // Puts a push button back to 0 after its action, so that it does not stay pressed.
    static void resetValue(ListenerChange& c)
    {
        c.control->setValue(0.0f);
        c.control->setDirty(true);
    }
    static void toggle(ListenerChange& c, int8_t& byte, const char* shown)
    {
        // Flips the lowest bit, so 0 becomes 1 and 1 becomes 0. The store has to come before the
        // rebind, which reads the variable again to show it.
        storeByte(byte, boundByte(byte) ^ 1);
        rebind(c, shown);
    }
    static void writeFilterType(ListenerChange& c)
    {
        const SynthEditor& e = c.editor;
        // Packs both choices into one byte: type 2 with slope 1 gives 2 * 3 + 1 = 7, and the range
        // is 0 to 11. The two parts are kept unpacked in the editor, so each change of either has
        // to end with this call.
        storeByte(record(c).masterFilter[kMasterFilterType], e.filterType_ * kFilterSlopes + e.filterSlope_);
    }
    static const char* selectedText(Control* control, char (&text)[DropList::kItemBytes])
    {
        // The early terminator makes the result an empty string when the control is not a drop
        // list, so callers can pass it on without a check.
        text[0] = 0;
        if (auto* list = dynamic_cast<DropList*>(control))
            list->getSelected(text, true);
        return text;
    }
    static const char* editedText(Control* control, char* text, size_t size)
    {
        // As in selectedText, a control that is not a text field yields an empty string. The size
        // includes the terminator.
        text[0] = 0;
        if (auto* edit = dynamic_cast<TextEdit*>(control))
            edit->getText(text, size);
        return text;
    }
    static bool activated(Control* control)
    {
        // A change of a list can be a mere selection; the load handlers act only when the entry
        // was activated. A control that is not a list counts as not activated.
        auto* list = dynamic_cast<ListDisplay*>(control);
        return list && list->wasActivated();
    }
    // Whether the rename of the named list changed its entry's name.
    static bool renamed(ListenerChange& c, const char* list)
    {
        ListDisplay* display = findList(c.editor.skin(), list);
        // endRename is called for its effect as well as its answer: it closes the rename in the
        // list. Handlers copy the typed text out before they call this.
        return display && display->endRename();
    }

    // --- presses (step a: only while the control's value is not 0) ---
    static void filterModifierToggle(ListenerChange& c)
    {
        toggle(c, record(c).filterModifier[kFilterModOn], "FilterModifier.enabled");
    }
    static void ampModifierToggle(ListenerChange& c) { toggle(c, record(c).ampModifier[kAmpModOn], "AmpModifier.enabled"); }
    static void filterToggle(ListenerChange& c)
    {
        storeByte(record(c).masterFilter[kMasterFilterOn], boundByte(record(c).masterFilter[kMasterFilterOn]) ^ 1);
        // Without the shown control in the skin, the toggle itself stays the reported control and
        // its own tag decides whether the host hears of the change.
        if (Control* shown = rebind(c, "Filter.enabled"))
            c.reported = shown; // the toggle stands for the host's "Filter.enabled"
    }
    static void filterTypeAdvance(ListenerChange& c)
    {
        // From the last type the step goes back to the first: 3 + 1 = 4 wraps to 0. The editor's
        // own copy changes first, since both the packed byte and the displays are derived from it.
        c.editor.filterType_ = int8_t(wrapped(c.editor.filterType_ + 1, kFilterTypes));
        rebind(c, "Filter.type");
        rebindGroup(c, "FilterType");
        writeFilterType(c);
    }
    static void filterSlopeAdvance(ListenerChange& c)
    {
        c.editor.filterSlope_ = int8_t(wrapped(c.editor.filterSlope_ + 1, kFilterSlopes));
        rebind(c, "Filter.slope");
        rebindGroup(c, "FilterSlope");
        writeFilterType(c);
    }
    static void delayToggle(ListenerChange& c) { toggle(c, record(c).masterDelay[kDelayOn], "Delay.enabled"); }
    static void delayTypeAdvance(ListenerChange& c)
    {
        int8_t& type = record(c).masterDelay[kDelayType];
        // Unlike the filter's type, this one has a record byte to itself, so the new value is
        // stored directly and no packing step follows.
        storeByte(type, wrapped(boundByte(type) + 1, kDelayTypes));
        rebind(c, "Delay.type");
        rebindGroup(c, "DelayType");
    }
    static void reverbToggle(ListenerChange& c) { toggle(c, record(c).reverb[kReverbOn], "Reverb.enabled"); }
    static void reverbTypeAdvance(ListenerChange& c)
    {
        int8_t& type = record(c).reverb[kReverbType];
        storeByte(type, wrapped(boundByte(type) + 1, kReverbTypes));
        rebind(c, "Reverb.type");
        rebindGroup(c, "ReverbType");
    }
    static void about(ListenerChange& c)
    {
        resetValue(c);
        SynthEditor& e = c.editor;
        // The layout is switched before the binding because the bound names belong to controls of
        // the back side.
        e.switchLayoutByName("Backside");
        // The flag control needs a variable to bind to, so the synth's state is copied into the
        // editor each time the back side opens; exportQuality carries a change back. The warnings
        // and the page speed bind straight to the settings.
        e.exportUltraQuality_ = synth(c).exportUltraQuality() ? 1 : 0;
        e.bindControl("Backside.ExportQuality", &e.exportUltraQuality_, BindType::flag);
        e.bindControl("Backside.warnings.Overwrite", &e.settings_.warningsOverwrite, BindType::flag);
        e.bindControl("Backside.warnings.Delete", &e.settings_.warningsDelete, BindType::flag);
        e.bindControl("Backside.pageSpeed", &e.settings_.pageScrollSpeed, BindType::int32);
    }

    // run() tries these only for a non-zero value, so the release of a button, which brings its
    // value back to 0, does not toggle or advance a second time.
    static constexpr Row kPresses[] = {
        {Match::exact, "FilterModifier.enabledToggle", filterModifierToggle},
        {Match::exact, "AmpModifier.enabledToggle", ampModifierToggle},
        {Match::exact, "Filter.enabledToggle", filterToggle},
        {Match::exact, "Filter.typeAdvance", filterTypeAdvance},
        {Match::exact, "Filter.slopeAdvance", filterSlopeAdvance},
        {Match::exact, "Delay.enabledToggle", delayToggle},
        {Match::exact, "Delay.typeAdvance", delayTypeAdvance},
        {Match::exact, "Reverb.enabledToggle", reverbToggle},
        {Match::exact, "Reverb.typeAdvance", reverbTypeAdvance},
        {Match::exact, "About.About", about},
    };

    // --- whatever the value (step b) ---
    static void contrast(ListenerChange& c) { c.editor.applyContrast(); }
    // Each effect section's context control shares this handler; the overlays are refreshed as a
    // whole, not for the one section that changed.
    static void overlays(ListenerChange& c) { c.editor.updateDisabledOverlays(); }
    static void skin(ListenerChange& c) { c.editor.switchSkinFromList(c.control); }
    static void desktopRescan(ListenerChange& c)
    {
        c.editor.rescanDesktop();
        resetValue(c);
    }
    static void dataImport(ListenerChange& c)
    {
        c.editor.chooseAndImportPackages();
        // The button is put back only after the call has returned, as in desktopRescan.
        resetValue(c);
    }

    static constexpr Row kAnyValue[] = {
        {Match::exact, "Contrast.screw", contrast},
        {Match::exact, "FilterModifier.context", overlays},
        {Match::exact, "AmpModifier.context", overlays},
        {Match::exact, "Filter.context", overlays},
        {Match::exact, "Delay.context", overlays},
        {Match::exact, "Reverb.context", overlays},
        {Match::exact, "System.Skin", skin},
        {Match::exact, "System.DesktopRescan", desktopRescan},
        {Match::exact, "System.DataImport", dataImport},
    };

    // --- named handlers (step c) ---
    static void infoSwitch(ListenerChange& c)
    {
        // The search cannot fail here, because the row that leads to this handler matched on the
        // same ".switchTo". For a name ending in ".switchToAbc" the target is "Abc"; a target not
        // in kInfoGroups changes nothing.
        const char* target = strcasestr(c.name, ".switchTo") + std::strlen(".switchTo");
        for (int i = 0; i < int(std::size(kInfoGroups)); ++i)
            if (equals(target, kInfoGroups[i])) {
                c.editor.bankState()[kInfoByte] = int8_t(i);
                c.editor.switchInfoDisplay(i);
                return;
            }
    }
    static void cycleFontSize(ListenerChange& c)
    {
        SynthEditor& e = c.editor;
        // With three sizes the cycle runs 0, 1, 2, 0. The skin's elements are bound again so that
        // they take up the new size, and the setting is saved last.
        e.settings_.fontSize = wrapped(e.settings_.fontSize + 1, kFontSizes);
        e.bindSkinElements(false);
        synth(c).writeIntSetting("fontSize", e.settings_.fontSize);
    }
    static void category(ListenerChange& c)
    {
        auto* list = dynamic_cast<ListDisplay*>(c.control);
        const ListDisplay::Entry* entry = list ? list->getSelectedEntry(nullptr) : nullptr;
        // Activating a saved search starts its rename, the same action as the "Rename" entry of
        // the category menu. Merely selecting it falls through and lists its presets.
        if (entry && entry->type == kSavedSearchEntry && list->wasActivated()) {
            c.editor.onCategoryMenu("Rename");
            return;
        }
        // Clears the remembered category before the preset list is filled for the newly selected
        // one.
        std::memset(record(c).bank.loadedCategory, 0, sizeof record(c).bank.loadedCategory);
        c.editor.fillPresetList();
    }
    static void categoryMenu(ListenerChange& c)
    {
        char text[DropList::kItemBytes];
        c.editor.onCategoryMenu(selectedText(c.control, text));
    }
    static void categoryRenamer(ListenerChange& c)
    {
        char text[kEditedTextBytes];
        editedText(c.control, text, sizeof text);
        // The editor is called even when the list reports no changed name and gets that answer as
        // an argument, whereas the preset, arpeggiator, gate and effect renames skip the call in
        // that case.
        c.editor.renameCategoryEntry(text, renamed(c, "Library.Category"));
    }
    static void presetList(ListenerChange& c)
    {
        if (activated(c.control))
            c.editor.loadSelectedPreset();
    }
    static void presetMenu(ListenerChange& c)
    {
        char text[DropList::kItemBytes];
        c.editor.onPresetMenu(selectedText(c.control, text));
    }
    static void presetRenamer(ListenerChange& c)
    {
        char text[kEditedTextBytes];
        editedText(c.control, text, sizeof text);
        if (renamed(c, "Library.Preset"))
            c.editor.renamePreset(text);
    }
    static void sortOrder(ListenerChange& c)
    {
        synth(c).writeBoolSetting("sortByName", c.editor.settings_.sortByName);
        c.editor.fillPresetList();
    }
    static void presetName(ListenerChange& c)
    {
        // One byte more than the limit holds the terminator, so at most 23 characters reach the
        // program name.
        char text[kPresetNameLimit + 1];
        editedText(c.control, text, sizeof text);
        synth(c).setProgramName(text);
        // The display is updated and the menus are built after the name is set, so that they can
        // show the new one.
        synth(c).updateDisplay();
        c.editor.buildPresetMenus();
    }
    static void savePreset(ListenerChange& c) { c.editor.saveCurrentPreset(); }
    static void previousPreset(ListenerChange& c) { c.editor.selectPreviousPreset(); }
    static void nextPreset(ListenerChange& c) { c.editor.selectNextPreset(); }
    static void rating(ListenerChange& c) { c.editor.ratePreset(c.control->getIntValue()); }
    static void screenSelector(ListenerChange& c)
    {
        // the member's place is the screen, whether or not the group is bound to the bank byte yet
        if (GroupInstance* group = c.editor.layouts().groupOfControl(c.control))
            for (size_t i = 0; i < group->widgets.size(); ++i)
                if (group->widgets[i]->control.get() == c.control)
                    c.editor.bankState()[kScreenByte] = int8_t(i);
        // If the control belongs to no group, the bank byte keeps its old value and that screen is
        // shown again.
        c.editor.switchScreen(c.editor.bankState()[kScreenByte]);
    }
    // Accepts "Slot", a number from 1 to kModSlots and then ".ModMatrixSlot.". For
    // "Slot2.ModMatrixSlot.x", strtol gives 2 and leaves rest at ".ModMatrixSlot.x";
    // "Slot.ModMatrixSlot.x" has no digits, so rest stays at name + 4 and the name is refused.
    static bool modulationSlotControl(const char* name)
    {
        if (strncasecmp(name, "Slot", 4) != 0)
            return false;
        char* rest = nullptr;
        const long slot = std::strtol(name + 4, &rest, 10);
        return rest != name + 4 && slot >= 1 && slot <= kModSlots && startsWith(rest, ".ModMatrixSlot.");
    }
    static bool lfoSyncControl(const char* name)
    {
        // Takes exactly one digit, as in "LFO1.UserLFO.synced". The tests run from left to right
        // and stop at the first failure, so a name as short as "LFO" ends at its terminator and
        // name[4] is not read.
        return strncasecmp(name, "LFO", 3) == 0 && name[3] >= '0' && name[3] <= '9' && name[4] == '.' &&
               startsWith(name + 5, "UserLFO.synced");
    }
    static void modulation(ListenerChange& c)
    {
        // The contrast is applied after the panel is shown, here and in the two panel handlers
        // below, so that it covers what has just become visible.
        c.editor.showModulationSlots();
        c.editor.applyContrast();
    }
    static void arpPanel(ListenerChange& c)
    {
        c.editor.showArpPanel();
        c.editor.applyContrast();
    }
    static void gatePanel(ListenerChange& c)
    {
        c.editor.showGatePanel();
        c.editor.applyContrast();
    }
    static void arpeggiator(ListenerChange& c)
    {
        // Skips the 11 letters of "Arpeggiator" and one separator, whichever it is:
        // "Arpeggiator.length" gives "length" and "Arpeggiator_lib.Preset" gives "lib.Preset". A
        // name with nothing after the separator gives an empty string and matches no branch.
        const char* r = std::strlen(c.name) > 12 ? c.name + 12 : "";
        SynthEditor& e = c.editor;
        int8_t* arp = record(c).arpeggiator;
        // May be null when the skin has no pattern view; each branch that draws checks it, so the
        // library branches work without it.
        ArpPatternView* pattern = e.arpPattern_;
        if (startsWith(r, "length")) {
            if (pattern)
                pattern->setStepCount(boundByte(arp[kArpPatternLength]));
        } else if (startsWith(r, "ext.shuffle") || equals(r, "speed")) {
            // The shuffle's effect depends on the step length, so a change of either sends both to
            // the view.
            if (pattern)
                pattern->setShuffle(boundByte(arp[kArpShuffle]), TempoTables::swingDivisor(boundByte(arp[kArpStepLength])));
        } else if (equals(r, "pattern")) {
            if (pattern) {
                // the view hands out the steps of its columns; the rest stay as they are
                uint8_t steps[orvan::pattern::kMaxSteps * sizeof(ArpPatternView::Step)];
                // The buffer starts as a copy of the stored pattern, so that steps the view does
                // not fill are written back unchanged.
                std::memcpy(steps, arp + kArpPattern, sizeof steps);
                pattern->getPattern(steps);
                storeBytes(record(c).arpeggiator, kArpPattern, steps, sizeof steps);
                storeByte(arp[kArpLoopStart], pattern->loopStart());
            }
        } else if (equals(r, "lib.Preset")) {
            if (activated(c.control))
                e.loadArpPreset();
        } else if (equals(r, "lib.Preset.context")) {
            char text[DropList::kItemBytes];
            e.onArpLibraryMenu(selectedText(c.control, text));
        } else if (equals(r, "lib.Preset.renamer")) {
            char text[kEditedTextBytes];
            editedText(c.control, text, sizeof text);
            if (renamed(c, "Arpeggiator_lib.Preset"))
                e.renameArpPreset(text);
        } else if (equals(r, "lib.Context->Name")) {
            e.saveArpPreset();
        }
    }
    static void tranceGate(ListenerChange& c)
    {
        SynthEditor& e = c.editor;
        GatePatternView* pattern = e.gatePattern_;
        if (!pattern) // without the view its library rows do nothing either
            return;
        // "Trancegate" has 10 letters, so the rest begins after 11: "Trancegate.stereo" gives
        // "stereo".
        const char* r = std::strlen(c.name) > 11 ? c.name + 11 : "";
        int8_t* gate = record(c).tranceGate;
        if (equals(r, "pattern")) {
            uint8_t left[4], right[4];
            // The view hands out both sides at once as four-byte masks, and both are stored on
            // each edit, even if only one side changed.
            pattern->getMasks(left, right);
            storeBytes(record(c).tranceGate, kGateLeftPattern, left, sizeof left);
            storeBytes(record(c).tranceGate, kGateRightPattern, right, sizeof right);
            storeByte(gate[kGateLoopStart], pattern->loopStart());
        } else if (equals(r, "stereo")) {
            // Any non-zero stereo byte shows two rows, one for each side; 0 shows a single row.
            pattern->setRowCount(boundByte(gate[kGateStereo]) ? 2 : 1);
        } else if (startsWith(r, "length")) {
            pattern->setStepCount(boundByte(gate[kGateLength]));
        } else if (startsWith(r, "ext.shuffle") || equals(r, "speed")) {
            pattern->setShuffle(boundByte(gate[kGateShuffle]), TempoTables::swingDivisor(boundByte(gate[kGateStepLength])));
        } else if (equals(r, "lib.Preset")) {
            if (activated(c.control))
                e.loadGatePreset();
        } else if (equals(r, "lib.Preset.context")) {
            char text[DropList::kItemBytes];
            e.onGateLibraryMenu(selectedText(c.control, text));
        } else if (equals(r, "lib.Preset.renamer")) {
            char text[kEditedTextBytes];
            editedText(c.control, text, sizeof text);
            if (renamed(c, "TranceGate_lib.Preset"))
                e.renameGatePreset(text);
        } else if (equals(r, "lib.Context->Name")) {
            e.saveGatePreset();
        }
    }
    static void effectLibrary(ListenerChange& c)
    {
        SynthEditor& e = c.editor;
        // "IFX_lib" and its separator take 8 characters, so "IFX_lib.Preset.renamer" gives
        // "Preset.renamer".
        const char* r = std::strlen(c.name) > 8 ? c.name + 8 : "";
        if (equals(r, "Preset")) {
            if (activated(c.control))
                e.loadFxPreset();
        } else if (equals(r, "Preset.context")) {
            char text[DropList::kItemBytes];
            e.onFxLibraryMenu(selectedText(c.control, text));
        } else if (equals(r, "Preset.renamer")) {
            char text[kEditedTextBytes];
            editedText(c.control, text, sizeof text);
            if (renamed(c, "IFX_lib.Preset"))
                e.renameFxPreset(text);
        } else if (equals(r, "Context->Name")) {
            auto* list = dynamic_cast<DropList*>(c.control);
            // The choice goes by position, not text: 0 saves the current slot, 1 saves all of
            // them. -1, for a control that is not a drop list, does nothing, so the order of the
            // entries in the list matters.
            const int choice = list ? list->getSelected(nullptr, true) : -1;
            if (choice == 0)
                e.saveFxSlotPreset();
            else if (choice == 1)
                e.saveAllFxPreset();
        }
    }
    static void frequency(ListenerChange& c)
    {
        // "Frequency" and its separator take 10 characters; any rest other than "type", even an
        // empty one, goes to the editor's frequency handler together with the control.
        const char* r = std::strlen(c.name) > 10 ? c.name + 10 : "";
        if (equals(r, "type"))
            c.editor.showFrequencyPage();
        else
            c.editor.onFrequencyControl(r, c.control);
    }
    static void insertSlot(ListenerChange& c) { c.editor.showInsertSlotPanel(); }
    static bool insertTypeControl(const char* name)
    {
        // Skips "IFX" and two more characters, so "IFX1.InsertFX.type" leaves "InsertFX.type". The
        // length test comes first so that name + 5 stays inside the string.
        return strncasecmp(name, "IFX", 3) == 0 && std::strlen(name) > 5 && equals(name + 5, "InsertFX.type");
    }
    static void swap(ListenerChange& c)
    {
        c.editor.swapInsertSlots();
        // The controls are updated after the swap, and before the panel is shown, because their
        // values have changed places underneath them.
        c.editor.updateControls(false);
        c.editor.showInsertSlotPanel();
    }
    static void mixFeaturePage(ListenerChange& c) { c.editor.showMixFeaturePage(); }
    static void featureMatrix(ListenerChange& c)
    {
        auto* matrix = dynamic_cast<FeatureMatrixView*>(c.control);
        if (!matrix)
            return;
        // The view fills one flat block with the layers one after another: layer 1 starts one
        // layer's size in. It is then stored layer by layer, since storeBytes is bounded by a
        // single layer's array.
        uint8_t selection[sizeof record(c).featureMatrix];
        matrix->getSelection(selection);
        for (int layer = 0; layer < PresetRecord::kLayers; ++layer)
            storeBytes(record(c).featureMatrix[layer], 0, selection + layer * sizeof record(c).featureMatrix[0],
                       sizeof record(c).featureMatrix[0]);
    }
    static void newsLink(ListenerChange& c) { c.editor.openNewsLink(); }
    static void newsRestart(ListenerChange& c)
    {
        // The old content is removed before the restart, so that it does not stay on show beside
        // the new.
        c.editor.clearNewsContent();
        c.editor.restartNews();
    }
    static void filterTypeGroup(ListenerChange& c)
    {
        // The counterpart of filterTypeAdvance: here the group was clicked, so only the single
        // control has to catch up before the packed byte is written again.
        rebind(c, "Filter.type");
        writeFilterType(c);
    }
    static void filterSlopeGroup(ListenerChange& c)
    {
        rebind(c, "Filter.slope");
        writeFilterType(c);
    }

    // The order matters: "Arpeggiator_selector" and "Trancegate_selector" stand before the shorter
    // prefixes "Arpeggiator" and "Trancegate", which would otherwise take their changes. The
    // ".switchTo" row comes first and wins over any prefix below it.
    static constexpr Row kNamed[] = {
        {Match::contains, ".switchTo", infoSwitch},
        {Match::exact, "Library.cycleFontSize", cycleFontSize},
        {Match::exact, "Library.Category", category},
        {Match::exact, "Library.Category.context", categoryMenu},
        {Match::exact, "Library.Category.renamer", categoryRenamer},
        {Match::exact, "Library.Preset", presetList},
        {Match::exact, "Library.Preset.context", presetMenu},
        {Match::exact, "Library.Preset.renamer", presetRenamer},
        {Match::exact, "Library.sort_order", sortOrder},
        {Match::exact, "Preset.Name", presetName},
        {Match::exact, "Preset.Name.context", savePreset},
        {Match::exact, "Preset.previous", previousPreset},
        {Match::exact, "Preset.next", nextPreset},
        {Match::exact, "Rating.Rating", rating},
        {Match::prefix, "ScreenSelector", screenSelector},
        {Match::prefix, "ModSelector", modulation},
        {Match::custom, "Slot%d.ModMatrixSlot", modulation, modulationSlotControl},
        {Match::custom, "LFO%d.UserLFO.synced", modulation, lfoSyncControl},
        {Match::prefix, "Arpeggiator_selector", arpPanel},
        {Match::prefix, "Arpeggiator", arpeggiator},
        {Match::prefix, "Trancegate_selector", gatePanel},
        {Match::prefix, "Trancegate", tranceGate},
        {Match::prefix, "IFX_lib", effectLibrary},
        {Match::prefix, "Frequency", frequency},
        {Match::prefix, "FXSelector", insertSlot},
        {Match::exact, "FXMisc.swap", swap},
        {Match::custom, "IFX%d.InsertFX.type", insertSlot, insertTypeControl},
        {Match::prefix, "FeatureEQSelector", mixFeaturePage},
        {Match::exact, "FeaturesOsc.featureMatrix", featureMatrix},
        {Match::prefix, "Live.content", newsLink},
        {Match::exact, "Live.context", newsRestart},
        {Match::prefix, "FilterType", filterTypeGroup},
        {Match::prefix, "FilterSlope", filterSlopeGroup},
    };

    // --- the back side ---
    static void warnOverwrite(ListenerChange& c)
    {
        // Only saves the setting: the control is bound to this field, so valueChanged has already
        // put the new value there.
        synth(c).writeBoolSetting("warningsOverwrite", c.editor.settings_.warningsOverwrite);
    }
    static void warnDelete(ListenerChange& c) { synth(c).writeBoolSetting("warningsDelete", c.editor.settings_.warningsDelete); }
    static void exportQuality(ListenerChange& c)
    {
        synth(c).setExportUltraQuality(c.editor.exportUltraQuality_ != 0);
        // Saves what the synth reports after the change, not the editor's flag, so the setting
        // follows the state the synth really took.
        synth(c).writeBoolSetting("exportUltraQuality", synth(c).exportUltraQuality());
    }
    static void pageSpeed(ListenerChange& c)
    {
        synth(c).writeIntSetting("pageScrollSpeed", c.editor.settings_.pageScrollSpeed);
        // The new speed is applied as well as saved, so it holds at once in the open editor.
        c.editor.applyScrollSpeed();
    }
    static void returnToMain(ListenerChange& c) { c.editor.switchLayoutByName("Main"); }

    static constexpr Row kBackside[] = {
        {Match::exact, "Backside.Warnings.Overwrite", warnOverwrite},
        {Match::exact, "Backside.Warnings.Delete", warnDelete},
        {Match::exact, "Backside.ExportQuality", exportQuality},
        {Match::exact, "Backside.pageSpeed", pageSpeed},
        {Match::exact, "Backside.Return", returnToMain},
    };

    static void run(SynthEditor& editor, Control* control)
    {
        ListenerChange change{editor, control, control->fullName(), control};
        // A member of a mutually exclusive group settles its group before any row runs, so the
        // handlers see the new choice.
        if (GroupInstance* group = editor.layouts().groupOfControl(control); group && group->mutual)
            editor.radioClicked(control);
        const Layout* layout = editor.layouts().layout();
        const char* layoutName = layout ? layout->name.c_str() : "";
        if (equals(layoutName, "Main")) {
            // The three tables are tried independently of one another, so one change can run up to
            // one handler from each, in this order.
            if (control->getValue() != 0.0f)
                dispatch(kPresses, change);
            dispatch(kAnyValue, change);
            dispatch(kNamed, change);
            // Tag -1 marks a control without a host parameter. The value is read after the
            // handlers, so pressing "Filter.enabledToggle" reports the tag and the fresh value of
            // "Filter.enabled".
            if (const int32_t tag = change.reported->getTag(); tag != -1)
                editor.synth_->setParameterAutomated(tag, change.reported->getValue());
        } else if (equals(layoutName, "Backside")) {
            dispatch(kBackside, change);
        }
        // Both calls follow each change in every layout, whether or not a row matched, because a
        // bound control may have changed the record without any row of its own.
        editor.updateFeatureMatrix();
        editor.synth_->applyPreset();
    }
};

void EditorListener::valueChanged(Control* control)
{
    // This is the one check of synth_ for the whole dispatch; run() and the handlers use it
    // without testing again.
    if (!control || !editor_.synth_)
        return;
    // The change reaches its field of the record first, and the other controls on that field
    // (a number field beside its slider) show it, before any row reads the record.
    if (void* variable = control->getBoundVariable()) {
        control->writeVariable();
        editor_.refreshControls(variable);
    }
    ListenerRows::run(editor_, control);
}

// The layouts settle the group's members and call back with the variable concerned; the other
// controls bound to it are then refreshed. A null variable, from a member without a binding, is
// skipped.
void SynthEditor::radioClicked(Control* control)
{
    layouts().radioClicked(control, [this](void* variable) {
        if (variable)
            refreshControls(variable);
    });
}

// "System.Skin": the drop list names an installed skin by its catalog name. A skin that needs a
// newer program is refused with a message and the list shows the current one again.
void SynthEditor::switchSkinFromList(Control* control)
{
    auto* list = dynamic_cast<DropList*>(control);
    if (!list || !frame())
        return;
    char text[DropList::kItemBytes] = {};
    list->getSelected(text, true);
    char* skinName = synth_->presetRecord().bank.skinName;
    const std::string current(boundedText(skinName, sizeof synth_->presetRecord().bank.skinName));
    // Choosing the skin already in use ends here, so it is not loaded again; case is ignored.
    if (strcasecmp(text, current.c_str()) == 0)
        return;
    // The text is outside input: only a plain name the skin catalog lists, never a path.
    char base[DropList::kItemBytes];
    skinBaseName(text, base, sizeof base);
    // The name must come through skinBaseName unchanged, byte for byte, so a text with a part that
    // function strips is refused. An empty text is refused too, and each refusal leaves the
    // current skin in place.
    if (!text[0] || std::strcmp(base, text) != 0 || std::strchr(text, '\\') || equals(text, ".") || equals(text, "..") ||
        skinCatalog().find("%s", kCatalogFolder, text) < 0)
        return;
    const ContentInfo* info = findContentInfo(base);
    if (!info)
        return;
    if (info->version > synth_->getVendorVersion()) {
        const int32_t v = info->version;
        // The version is split into decimal digits: 3456 is shown as 3, 4 and 5, and the last
        // digit is dropped from the message, though it still counts in the comparison above.
        const std::string message =
            formatMessage(translate("ERR_SKIN_VERSION_B"), {info->name, v / 1000, v % 1000 / 100, v % 100 / 10});
        // The finished message goes in as an argument of "%s", so a percent sign in the skin's
        // name is not read as a format.
        messageBox(kErrorBoxFlags, translate("ERR_UPDATE_NEEDED_H"), "%s", message.c_str());
        list->findItem(current.c_str(), true);
        list->setDirty(true);
        return;
    }
    // Zeroing the field first leaves no tail of a longer old name, and copying at most its size
    // less one keeps the terminator. A longer name is cut in the record, while the saved setting
    // and the request below use the full text.
    std::memset(skinName, 0, sizeof synth_->presetRecord().bank.skinName);
    std::memcpy(skinName, text, strnlen(text, sizeof synth_->presetRecord().bank.skinName - 1));
    synth_->writeTextSetting("Skin", text);
    frame()->setCursor(kWaitCursor);
    frame()->requestSkin("%s%s", synth_->skinsFolder(), text);
}

} // namespace orvan
