/*
 * Mirrors the browser and preset-kind models into the skin's lists and menus, and runs the user's
 * actions through those models. An action first calls prepareBrowser, which makes or renews the
 * models; browser actions then copy the lists' selection into the model, let it act, and redraw
 * from it. That order matters, because the selection is read back from the lists at the next
 * action and would undo a model change that was not shown. BrowserState owns the models and takes
 * their callbacks for messages, questions and load progress. Its list and control pointers belong
 * to the skin and are renewed by bindLibraryLists.
 */
#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"
#include "editor/browser/FileNames.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/presetfiles/PresetFileLibrary.h"

#include "content/Catalog.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/TextEdit.h"
#include "gui/skin/MessageFormat.h"
#include "platform/MessageBox.h"
#include "platform/vst/VstAbi.h"
#include "plugin/Synth.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <thread>

namespace orvan {

using namespace editor_names;

// The preset browser and the preset-kind libraries in the editor: the models own the lists'
// content and the file work; the editor mirrors them into the skin's lists and menus, reads
// the user's selection back before each action and shows the models' messages.

namespace {

using Library = PresetFileLibrary::Library;

// The library lists' text: the font grows with the font-size setting (0 to 2).
constexpr int32_t kListRowHeight = 12;
// Settings 0, 1 and 2 give font sizes 10, 11.5 and 13.
constexpr float kListFontBase = 10.0f, kListFontStep = 1.5f;
constexpr float kListFontWeight = 0.2f, kListFontInterval = 0.3f, kListFontWidth = 1.0f;

constexpr const char* kCategoryContextEntries = "delete|-|rename|-|new|-|new 'favorites'|new 'search'";
// kindMenu compares the chosen item without regard to case, so these lower-case entries match its
// "Rename" and "Delete".
constexpr const char* kKindContextEntries = "delete|-|rename";
// Icons of the category list by entry type - 1.
constexpr const char* kCategoryIcons[] = {"mono_Librarian_Icon_category", "mono_Librarian_Icon_favorites",
                                          "mono_Librarian_Icon_search"};

struct KindList {
    Library library;
    const char* control;
};
// The kindLists array has this table's length and is indexed by the Library value, so the values
// used here must lie between 0 and that length less one.
constexpr KindList kKindLists[] = {
    {Library::Arpeggiator, "Arpeggiator_lib.Preset"},
    {Library::TranceGate, "TranceGate_lib.Preset"},
    {Library::Effects, "IFX_lib.Preset"},
};

constexpr uint8_t kRowType = 255; // rows of the preset and kind lists have no type
constexpr int8_t kNoIcon = -1;
// The closing zero is included, which leaves 8191 characters for the menu text.
constexpr size_t kPresetMenuCapacity = 8192;
constexpr int kLoadingPanel = 3;
constexpr int kNormalCursor = 0, kWaitCursor = 1;
constexpr int32_t kHighestRating = 5;

void applyListFont(ListDisplay& list, int32_t fontSize)
{
    list.setFont(0, float(fontSize) * kListFontStep + kListFontBase, kListFontWeight, kListFontInterval,
                 kListFontWidth);
    list.setRowHeight(kListRowHeight);
}

// A null item matches nothing, so menu handlers need no null test of their own.
bool is(const char* item, const char* text) { return item && strcasecmp(item, text) == 0; }

// An empty result stands for a missing list as well as for no selection, and callers stop on it.
// The name is returned as a copy, so it stays valid when the row is then replaced or removed.
std::string selectedName(const ListDisplay* list)
{
    const ListDisplay::Entry* entry = list ? list->getSelectedEntry(nullptr) : nullptr;
    return entry ? entry->name : std::string();
}

std::string catalogName(const Catalog& catalog, int32_t index)
{
    const CatalogEntry* e = catalog.entry(index);
    // strnlen stops at the catalog's name length, so a name that fills its whole field without a
    // closing zero is still read correctly. The index must be a valid one: the entry is not tested
    // for null.
    return std::string(e->name, strnlen(e->name, size_t(catalog.nameLength())));
}

} // namespace

// Both models receive this object as their listener and are owned by it, so it has to stay at one
// address while they exist.
struct SynthEditor::BrowserState : BrowserEvents {
    explicit BrowserState(SynthEditor& owner) : editor(owner) {}

    // what the models ask of the editor
    void showMessage(const BrowserMessage& message) override { show(message); }
    // Button result 1 is the only yes; any other way of ending the box counts as a no.
    bool ask(const BrowserMessage& message) override { return show(message) == 1; }
    void loadStarted() override;
    void loadFinished() override;
    void recordChanged() override { editor.updateControls(false); }

    int show(const BrowserMessage& message);
    // showCategories and showPresetRows use the lists without a null test, so callers check this
    // first.
    bool hasLists() const { return categories && presets; }
    void pullSelection();
    void showCategories();
    void showPresetRows();
    void showRating();
    void startCategoryRename();

    ListDisplay* kindList(Library library) const { return kindLists[int(library)]; }
    void fillKindList(Library library);
    void loadKind(Library library);
    void kindMenu(Library library, const char* item);
    void deleteKind(Library library);
    void renameKind(Library library, const char* text);
    void addKindRow(Library library, const std::string& name);

    SynthEditor& editor;
    std::unique_ptr<PresetBrowser> browser;
    std::string presetsFolder; // the folder the browser was made for
    std::unique_ptr<PresetFileLibrary> files;
    // The folders that the files model was made for; prepareBrowser compares them to see whether
    // it must be remade.
    PresetFileLibrary::Folders folders;

    // borrowed from the skin; looked up again after every skin load
    ListDisplay* categories = nullptr;
    ListDisplay* presets = nullptr;
    ListDisplay* kindLists[std::size(kKindLists)] = {};
    Control* rating = nullptr;
    Control* progress = nullptr;
    DropList* saveMenu = nullptr;

    // The list is handed a pointer to this text, so the buffer lives with the state and not on the
    // stack of buildPresetMenus.
    std::array<char, kPresetMenuCapacity> presetMenu{};
    // Written by loadStarted and read by loadFinished, which puts this panel back.
    int panelBeforeLoad = 0;
};

// BrowserState is defined in this source file, so the owning pointer in the class deletes it
// through this operator, where the type is complete.
void SynthEditor::BrowserStateDeleter::operator()(BrowserState* state) const { delete state; }

SynthEditor::BrowserState& SynthEditor::browserState()
{
    // The state is made on first use. A plain new is used because make_unique cannot supply the
    // custom deleter.
    if (!browserState_)
        browserState_.reset(new BrowserState(*this));
    return *browserState_;
}

// Makes the models for the instance's current folders and hands them the editor's settings
// and the bank's stored selection, which a chunk or the listener may have changed.
bool SynthEditor::prepareBrowser()
{
    if (!synth_)
        return false;
    BrowserState& s = browserState();
    // A changed presets folder makes a new model, whose category list is filled at once; its
    // selection is then read from the bank below.
    if (!s.browser || s.presetsFolder != synth_->presetsFolder()) {
        s.presetsFolder = synth_->presetsFolder();
        s.browser = std::make_unique<PresetBrowser>(presetCatalog(), s.presetsFolder, s);
        s.browser->fillCategoryList();
    }
    const PresetFileLibrary::Folders folders = PresetFileLibrary::Folders::of(*synth_);
    // One model serves all three kinds, so a change in any one of the folders remakes it.
    if (!s.files || folders.arp != s.folders.arp || folders.gate != s.folders.gate || folders.fx != s.folders.fx) {
        s.folders = folders;
        s.files = std::make_unique<PresetFileLibrary>(*synth_, folders, s);
    }
    PresetBrowser::Settings& browsing = s.browser->settings();
    // Settings are copied on every call, so a changed option holds from the next action on.
    browsing.sortByName = settings_.sortByName;
    browsing.warningsDelete = settings_.warningsDelete;
    browsing.warningsOverwrite = settings_.warningsOverwrite;
    s.files->settings().warningsDelete = settings_.warningsDelete;
    s.files->settings().warningsOverwrite = settings_.warningsOverwrite;
    // This replaces the model's stored selection with the bank's at every call. A change to the
    // stored selection lasts only if it is also written to the bank, as writeBrowserSelection
    // does.
    s.browser->readSelection(synth_->presetRecord().bank);
    return true;
}

int SynthEditor::BrowserState::show(const BrowserMessage& message)
{
    const auto translated = [this](const char* key) {
        // A key without a translation is shown as the key itself, and a null key as empty text, so
        // the message box gets a valid string in each case.
        const char* text = key ? editor.translate(key) : nullptr;
        return text ? text : key ? key : "";
    };
    // The argument is a file or preset name: it goes into the text, never used as a format.
    const std::string text = formatMessage(translated(message.textKey), {message.argument});
    return messageBox(unsigned(message.flags), translated(message.titleKey), "%s", text.c_str());
}

void SynthEditor::BrowserState::loadStarted()
{
    // the models chose the row to load: the lists show it while the panel is up
    if (hasLists()) {
        showCategories();
        showPresetRows();
    }
    // Must be read before the switch below, or loadFinished would return to the loading panel.
    panelBeforeLoad = editor.displayPanel_;
    if (progress) {
        progress->setValue(0.0f);
        progress->setDirty(true);
    }
    // Marks this thread as the one that loads; showLoadProgress ignores reports from any other.
    editor.loadingThread_.store(std::this_thread::get_id());
    if (editor.open_ && editor.frame()) {
        editor.switchDisplayPanel(kLoadingPanel);
        editor.frame()->setDirty(true);
        // The load keeps the GUI thread busy, so one idle step is run by hand to bring up the
        // panel. The base class is named so that an idle override in SynthEditor, with its own
        // work, is not entered in the middle of a load.
        editor.GuiEditor::idle();
        editor.frame()->setCursor(kWaitCursor);
    }
}

void SynthEditor::BrowserState::loadFinished()
{
    // A default thread id equals that of no running thread, so later progress reports are ignored.
    editor.loadingThread_.store(std::thread::id());
    if (editor.open_ && editor.frame()) {
        editor.frame()->setCursor(kNormalCursor);
        editor.switchDisplayPanel(panelBeforeLoad);
    }
    editor.showInsertSlotPanel();
}

// The sample-set loader reports from inside a browser load on the GUI thread; a host thread
// reading a chunk at the same time is not ours to show.
void SynthEditor::showLoadProgress(int32_t slot, float fraction)
{
    // The thread test stands first: a call from a host thread returns before it touches the
    // browser state or the frame.
    if (loadingThread_.load() != std::this_thread::get_id() || !browserState_ || !open_ || !frame() || !synth_)
        return;
    Control* progress = browserState_->progress;
    if (!progress)
        return;
    // The model turns the slot and its fraction into progress over the whole load, using the
    // number of sample sets that the preset refers to.
    progress->setValue(PresetBrowser::loadProgress(slot, fraction, synth_->loadResults().sampleSetReferences));
    progress->setDirty(true);
    GuiEditor::idle();
}

// The lists' selection is the user's: the models act on it.
void SynthEditor::BrowserState::pullSelection()
{
    // List and model share one index because the rows are added in the model's order. An index
    // beyond the model's rows becomes -1, no selection: row 7 of a list whose model now has 5 rows
    // is dropped.
    const auto selected = [](const ListDisplay* list, size_t count) {
        const int index = list ? list->getSelectedIndex() : -1;
        return index >= 0 && size_t(index) < count ? index : -1;
    };
    // The category is selected first, so the row index is checked against the rows the model has
    // after that.
    browser->selectCategory(selected(categories, browser->categories().size()));
    browser->selectRow(selected(presets, browser->rows().size()));
}

void SynthEditor::BrowserState::showCategories()
{
    ListDisplay& list = *categories;
    list.clear();
    for (const PresetBrowser::CategoryEntry& entry : browser->categories())
        list.addEntry(entry.name.c_str(), entry.type, int8_t(entry.icon()));
    list.selectIndex(browser->selectedCategory());
    list.scrollTo(-1);
    list.setDirty(true);
}

void SynthEditor::BrowserState::showPresetRows()
{
    ListDisplay& list = *presets;
    list.clear();
    applyListFont(list, editor.settings_.fontSize);
    for (const PresetBrowser::PresetRow& row : browser->rows()) {
        // The detail text is attached through the index that addEntry returns, which ties the
        // category to its own row.
        const int index = list.addEntry(row.name.c_str(), row.type, kNoIcon);
        list.setDetailText(index, row.category.c_str());
    }
    list.selectIndex(browser->selectedRow());
    list.scrollTo(-1);
    list.setDirty(true);
}

void SynthEditor::BrowserState::showRating()
{
    if (!rating)
        return;
    rating->setIntValue(browser->currentRating());
    rating->setDirty(true);
}

// A favourites list or saved search is renamed without its prefix and without an icon; a
// category keeps to file-name characters.
void SynthEditor::BrowserState::startCategoryRename()
{
    const PresetBrowser::CategoryEntry* entry = browser->currentCategory();
    if (!entry)
        return;
    const int index = browser->selectedCategory();
    const bool folder = entry->type == kCatalogFolder;
    if (!folder)
        categories->replaceEntry(index, entry->name.c_str(), entry->type, kNoIcon);
    categories->selectIndex(index);
    categories->scrollTo(index);
    categories->beginRename(&editor.editorListener_, folder);
    // beginRename gives no result here, so success is judged by whether the frame is now editing
    // this list's own text field.
    const TextEdit* renamer = categories->renameEditor();
    if (!renamer || !editor.frame() || editor.frame()->editingView() != renamer) {
        // No rename could start (the list is not shown): the entry gets its name back.
        browser->renameCategoryEntry(entry->name, false);
        showCategories();
        showPresetRows();
    }
}

void SynthEditor::bindLibraryLists()
{
    // The state is made even without a frame or synth, so that the pointers below can be set to
    // null.
    BrowserState& s = browserState();
    const bool loaded = frame() != nullptr;
    const auto find = [&](const char* name) { return loaded ? findControl(name) : nullptr; };
    // With no frame loaded every lookup gives null, which clears the pointers borrowed from the
    // former skin.
    const auto findListNamed = [&](const char* name) { return loaded ? findList(skin(), name) : nullptr; };
    s.categories = findListNamed("Library.Category");
    s.presets = findListNamed("Library.Preset");
    for (const KindList& kind : kKindLists)
        s.kindLists[int(kind.library)] = findListNamed(kind.control);
    s.rating = find("Rating.Rating");
    s.progress = find("Loading.progress");
    // The cast gives null when the control is missing or of another kind; buildPresetMenus then
    // leaves the save menu out.
    s.saveMenu = dynamic_cast<DropList*>(find("Preset.Name.context"));
    if (!loaded || !prepareBrowser())
        return;

    if (s.hasLists()) {
        ListDisplay& list = *s.categories;
        list.clear();
        applyListFont(list, settings_.fontSize);
        list.setContextEntries(kCategoryContextEntries);
        for (size_t i = 0; i < std::size(kCategoryIcons); ++i) {
            const SkinBitmap* icon = skin().tables().bitmap(kCategoryIcons[i]);
            // The position in kCategoryIcons is the list's icon number. A bitmap that the skin
            // lacks is set as null.
            list.setIcon(int(i), icon ? icon->bitmap.get() : nullptr);
        }
        list.setShowIcons(true);
        PresetBrowser& browser = *s.browser;
        browser.fillCategoryList();
        const PresetBrowser::Selection& stored = browser.storedSelection();
        const int found = browser.findCategory(stored.categoryName, stored.categoryType);
        // Takes the stored category if it still exists, else the first one, or -1 when there are
        // no categories.
        browser.selectCategory(found >= 0 ? found : browser.categories().empty() ? -1 : 0);
        // The categories must be shown before fillPresetList, which reads the selection back from
        // the list; from a list just cleared it would not get the category chosen above.
        s.showCategories();
        fillPresetList();
        synth_->updateDisplay();
    }
    for (const KindList& kind : kKindLists)
        s.fillKindList(kind.library);
}

void SynthEditor::idleBrowser()
{
}

void SynthEditor::fillPresetList()
{
    // prepareBrowser has to be tested first: it creates the state that the second test uses. The
    // other actions rely on the same order.
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    // The rows are gathered for the category that pullSelection has just set, then shown, and the
    // menus follow since they depend on the selected row.
    s.browser->fillPresetList();
    s.showPresetRows();
    buildPresetMenus();
}

// Called at the end of most actions, after the lists are redrawn: it pulls the selection again, so
// a list still showing old rows would overwrite the model's choice.
void SynthEditor::buildPresetMenus()
{
    if (!prepareBrowser())
        return;
    BrowserState& s = *browserState_;
    if (s.hasLists()) {
        s.pullSelection();
        const std::string menu = s.browser->presetContextMenu();
        if (menu.empty()) {
            s.presets->setContextEntries(nullptr);
        } else {
            // A menu longer than the buffer loses its last whole items.
            size_t length = std::min(menu.size(), s.presetMenu.size() - 1);
            if (length < menu.size())
                length = menu.rfind('|', length) == std::string::npos ? 0 : menu.rfind('|', length);
            std::memcpy(s.presetMenu.data(), menu.data(), length);
            s.presetMenu[length] = '\0';
            s.presets->setContextEntries(s.presetMenu.data());
        }
    }
    if (s.saveMenu) {
        // One extra byte holds the closing zero, and the array starts zeroed, so the name is a
        // valid string even if nothing is written.
        char programName[vst::kVstMaxProgNameLen + 1] = {};
        synth_->getProgramName(programName);
        // The menu is rebuilt with a single item, so its text follows the current program name.
        s.saveMenu->removeAll();
        s.saveMenu->insertItem(s.browser->saveMenuItem(programName).c_str(), -1);
    }
}

void SynthEditor::onCategoryMenu(const char* item)
{
    if (!item || !prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    const PresetBrowser::Action action = s.browser->onCategoryMenu(item);
    s.showCategories();
    s.showPresetRows();
    // The rename starts after the redraw, because clearing the list would take away the row being
    // edited.
    if (action.startRename)
        s.startCategoryRename();
    buildPresetMenus();
}

void SynthEditor::renameCategoryEntry(const char* text, bool changed)
{
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    // Null text is passed on as an empty name. changed is false when the name was left as it was,
    // and the model is still told, so that it can end the rename.
    s.browser->renameCategoryEntry(text ? text : "", changed);
    s.showCategories();
    s.showPresetRows();
    buildPresetMenus();
}

void SynthEditor::loadSelectedPreset()
{
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    // A load that fails or is refused leaves the rating and the menus as they are.
    if (s.browser->loadSelectedPreset(*synth_)) {
        s.showRating();
        buildPresetMenus();
    }
}

void SynthEditor::onPresetMenu(const char* item)
{
    if (!item || !prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    const PresetBrowser::Action action = s.browser->onPresetMenu(item);
    s.showCategories();
    s.showPresetRows();
    // The flag keeps the typed text to file-name characters, as it does for a category. Like the
    // category rename, this has to follow the redraw.
    if (action.startRename)
        s.presets->beginRename(&editorListener_, true);
    buildPresetMenus();
}

void SynthEditor::renamePreset(const char* text)
{
    if (!text || !prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    s.browser->renamePreset(text);
    s.showPresetRows();
    buildPresetMenus();
}

void SynthEditor::saveCurrentPreset()
{
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    s.browser->saveCurrentPreset(*synth_);
    s.showPresetRows();
    buildPresetMenus();
}

void SynthEditor::selectPreviousPreset()
{
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    const bool loaded = s.browser->selectPreviousPreset(*synth_);
    // The lists are redrawn even when nothing was loaded, since the model may have moved its
    // selection; buildPresetMenus would otherwise pull the old row back into it.
    s.showCategories();
    s.showPresetRows();
    if (loaded)
        s.showRating();
    buildPresetMenus();
}

void SynthEditor::selectNextPreset()
{
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    const bool loaded = s.browser->selectNextPreset(*synth_);
    s.showCategories();
    s.showPresetRows();
    // The rating is read again only after a load, as it belongs to the loaded preset and not to
    // the selected row.
    if (loaded)
        s.showRating();
    buildPresetMenus();
}

// The rating belongs to the preset last loaded (or saved) from the browser; before one there
// is nothing to rate.
void SynthEditor::ratePreset(int32_t rating)
{
    if (!prepareBrowser())
        return;
    const PresetBrowser::Selection& loaded = browserState_->browser->storedSelection();
    if (loaded.loadedCategory.empty() || loaded.rowName.empty())
        return;
    // The names fill in the path, as in category/preset, and the rating is held to 0 to 5: 7 is
    // stored as 5 and -2 as 0.
    presetCatalog().setUserByte("%s/%s", kCatalogFile, std::clamp(rating, 0, kHighestRating),
                                loaded.loadedCategory.c_str(), loaded.rowName.c_str());
}

void SynthEditor::writeBrowserSelection()
{
    if (!prepareBrowser() || !browserState_->hasLists())
        return;
    BrowserState& s = *browserState_;
    s.pullSelection();
    // prepareBrowser has just read this from the bank, so whatever is not selected in the lists
    // keeps the bank's value.
    PresetBrowser::Selection& stored = s.browser->storedSelection();
    if (const PresetBrowser::CategoryEntry* category = s.browser->currentCategory()) {
        stored.categoryType = category->type;
        stored.categoryName = category->name;
    }
    if (const PresetBrowser::PresetRow* row = s.browser->currentRow()) {
        // The row's own category is stored, because ratePreset builds its path from this field and
        // the row name.
        stored.loadedCategory = row->category;
        stored.rowType = row->type;
        stored.rowName = row->name;
    }
    // Without this write the next prepareBrowser would read the old selection back from the bank.
    s.browser->writeSelection(synth_->presetRecord().bank);
}

// The preset-kind libraries: one list each, filled from its catalog.

void SynthEditor::BrowserState::fillKindList(Library library)
{
    ListDisplay* list = kindList(library);
    if (!list)
        return;
    list->clear();
    applyListFont(*list, editor.settings_.fontSize);
    list->setContextEntries(kKindContextEntries);
    const Catalog& catalog = PresetFileLibrary::catalog(library);
    // Rows are added in catalog order, and later actions find their file by the row's name, not
    // its index, so sorting the list does no harm.
    for (int32_t i = 0; i < catalog.count(); ++i)
        list->addEntry(catalogName(catalog, i).c_str(), kRowType, kNoIcon);
    list->selectIndex(0);
    list->scrollTo(0);
}

void SynthEditor::BrowserState::loadKind(Library library)
{
    const std::string name = selectedName(kindList(library));
    if (name.empty())
        return;
    Frame* frame = editor.frame();
    if (frame)
        frame->setCursor(kWaitCursor);
    files->load(library, name);
    // Only the effects kind changes what the insert slot panel shows.
    if (library == Library::Effects)
        editor.showInsertSlotPanel();
    if (frame)
        frame->setCursor(kNormalCursor);
}

void SynthEditor::BrowserState::kindMenu(Library library, const char* item)
{
    ListDisplay* list = kindList(library);
    // The menu acts on the selected row, so without one nothing happens; an unknown or null item
    // also does nothing.
    if (!list || !list->getSelectedEntry(nullptr))
        return;
    if (is(item, "Rename"))
        list->beginRename(&editor.editorListener_, true);
    else if (is(item, "Delete"))
        deleteKind(library);
}

void SynthEditor::BrowserState::deleteKind(Library library)
{
    ListDisplay* list = kindList(library);
    const std::string name = selectedName(list);
    // The row is removed only once the model reports that the file is gone; a refused or failed
    // deletion keeps it.
    if (name.empty() || !files->remove(library, name))
        return;
    list->removeEntry(list->getSelectedIndex());
    list->sort(nullptr);
    list->setDirty(true);
}

void SynthEditor::BrowserState::renameKind(Library library, const char* text)
{
    ListDisplay* list = kindList(library);
    const std::string name = selectedName(list);
    if (!text || name.empty() || !files->rename(library, name, text))
        return;
    // the name the file was given
    const std::string renamed = cutName(fileNameFrom(text), PresetFileLibrary::nameLimit(library));
    // The row gets the cut name and not the typed text, because later loads and deletions look the
    // file up by what the row says.
    list->replaceEntry(list->getSelectedIndex(), renamed.c_str(), kRowType, kNoIcon);
    list->sort(nullptr);
    // Sorting can move the row, so its new index is found by name before it is selected.
    const int index = list->findEntry(renamed.c_str(), kRowType);
    list->selectIndex(index);
    list->scrollTo(index);
    list->setDirty(true);
}

void SynthEditor::BrowserState::addKindRow(Library library, const std::string& name)
{
    ListDisplay* list = kindList(library);
    // An empty name means nothing was saved. A name already listed was saved over its old file and
    // needs no second row.
    if (!list || name.empty() || list->findEntry(name.c_str(), kRowType) >= 0)
        return;
    // The selection is remembered by name, since adding and sorting can shift the indexes.
    const std::string selected = selectedName(list);
    list->addEntry(name.c_str(), kRowType, kNoIcon);
    list->sort(nullptr);
    if (!selected.empty())
        list->selectIndex(list->findEntry(selected.c_str(), kRowType));
    list->setDirty(true);
}

void SynthEditor::loadArpPreset()
{
    if (prepareBrowser())
        browserState_->loadKind(Library::Arpeggiator);
}

void SynthEditor::onArpLibraryMenu(const char* item)
{
    if (prepareBrowser())
        browserState_->kindMenu(Library::Arpeggiator, item);
}

void SynthEditor::renameArpPreset(const char* text)
{
    if (prepareBrowser())
        browserState_->renameKind(Library::Arpeggiator, text);
}

void SynthEditor::saveArpPreset()
{
    // The save comes first and returns the name it used, which then becomes the new row; the gate
    // and effect saves work the same way.
    if (prepareBrowser())
        browserState_->addKindRow(Library::Arpeggiator, browserState_->files->saveArpeggiator());
}

void SynthEditor::loadGatePreset()
{
    if (prepareBrowser())
        browserState_->loadKind(Library::TranceGate);
}

void SynthEditor::onGateLibraryMenu(const char* item)
{
    if (prepareBrowser())
        browserState_->kindMenu(Library::TranceGate, item);
}

void SynthEditor::renameGatePreset(const char* text)
{
    if (prepareBrowser())
        browserState_->renameKind(Library::TranceGate, text);
}

void SynthEditor::saveGatePreset()
{
    if (prepareBrowser())
        browserState_->addKindRow(Library::TranceGate, browserState_->files->saveTranceGate());
}

void SynthEditor::loadFxPreset()
{
    if (prepareBrowser())
        browserState_->loadKind(Library::Effects);
}

void SynthEditor::onFxLibraryMenu(const char* item)
{
    if (prepareBrowser())
        browserState_->kindMenu(Library::Effects, item);
}

void SynthEditor::renameFxPreset(const char* text)
{
    if (prepareBrowser())
        browserState_->renameKind(Library::Effects, text);
}

void SynthEditor::saveFxSlotPreset()
{
    // Saving one slot and saving all slots both add their row to the same effects list, and both
    // load through loadFxPreset.
    if (prepareBrowser())
        browserState_->addKindRow(Library::Effects, browserState_->files->saveEffectSlot());
}

void SynthEditor::saveAllFxPreset()
{
    if (prepareBrowser())
        browserState_->addKindRow(Library::Effects, browserState_->files->saveEffectSlots());
}

} // namespace orvan
