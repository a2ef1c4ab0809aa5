/*
 * Loads and saves presets through the synth and steps to the neighbouring one. The stored
 * selection ties these together: a successful load or a save records the category and row in it
 * and writes it to the bank properties, and stepping starts from it rather than from the category
 * on show. Stepping only moves the selection and then uses the normal load, so both share the same
 * checks and messages.
 */
#include "editor/browser/PresetBrowser.h"

#include "editor/browser/FileNames.h"

#include "content/Catalog.h"
#include "platform/vst/VstAbi.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/Synth.h"

namespace orvan {

namespace {

// What the sample-set loader reports in its error code.
struct SampleLoadMessage {
    int32_t error;
    const char* title;
    const char* text;
};
// Keyed by the loader's error number; a number that isn't listed here shows no message.
constexpr SampleLoadMessage kSampleLoadMessages[] = {
    {1, "ERR_GENERAL_H", "ERR_SMP_MISSING_B"},
    {2, "ERR_GENERAL_H", "ERR_EXP_UNKNOWN_B"},
    {3, "ERR_UPDATE_NEEDED_H", "ERR_EXP_VERSION_B"},
};

// Put in as the missing sample-set count when a preset's version is newer than the current one.
constexpr int32_t kSilentLayers = 4;

} // namespace

// Treats each reference as an equal share: slot 1 half read with 4 references gives (1 + 0.5) / 4
// = 0.375. No references counts as finished, which also avoids a division by zero, and slot 3 with
// 2 references is held at 1.
float PresetBrowser::loadProgress(int slot, float fraction, int references)
{
    if (references <= 0)
        return 1.0f;
    const float value = (float(slot) + fraction) / float(references);
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// The two halves are independent, and a missing category or row leaves its old values. For a
// favourites list, categoryName is the list while loadedCategory is the preset's own category.
void PresetBrowser::storeSelection()
{
    const CategoryEntry* category = currentCategory();
    const PresetRow* row = currentRow();
    if (category) {
        stored_.categoryType = category->type;
        stored_.categoryName = category->name;
    }
    if (row) {
        stored_.loadedCategory = row->category;
        stored_.rowType = row->type;
        stored_.rowName = row->name;
    }
}

bool PresetBrowser::loadSelectedPreset(Synth& synth)
{
    const PresetRow* row = currentRow();
    if (!row || !isSafePathPart(row->category) || !isSafePathPart(row->name))
        return false;
    // Comes after the early return, so that loadStarted is always followed by loadFinished below,
    // whether or not the load succeeds.
    events_.loadStarted();
    const std::string category = row->category, name = row->name;
    const bool loaded = synth.loadProgramFile("%s%s/%s.fxp", presetsFolder_.c_str(), category.c_str(), name.c_str());
    if (loaded) {
        storeSelection();
        writeSelection(synth.presetRecord().bank);
        std::string programName = name;
        synth.setProgramName(programName.data());
        synth.updateDisplay();
        // The version message takes precedence over the sample-set messages. Either way the preset
        // counts as loaded and the result stays true.
        if (synth.presetRecord().version > PresetRecord::kVersionCurrent) {
            synth.loadResults().missingSampleSets = kSilentLayers;
            error("ERR_UPDATE_NEEDED_H", "ERR_PRESET_VERSION_B");
        } else if (synth.loadResults().missingSampleSets != 0) {
            for (const SampleLoadMessage& m : kSampleLoadMessages)
                if (m.error == synth.loadResults().loaderError)
                    error(m.title, m.text);
        }
    }
    events_.loadFinished();
    return loaded;
}

// Uses the row's own category, so a preset shows the same rating in a favourites list as in its
// folder. Without a selected row the rating is 0.
int PresetBrowser::currentRating() const
{
    const PresetRow* row = currentRow();
    return row ? catalog_.userByte("%s/%s", kCatalogFile, row->category.c_str(), row->name.c_str()) : 0;
}

// Saves under the program's name into the selected category, which must be a folder since lists
// and searches hold no files. An existing preset is overwritten after a question, unless those
// warnings are off; declining writes nothing and returns false.
bool PresetBrowser::saveCurrentPreset(Synth& synth)
{
    const CategoryEntry* category = currentCategory();
    if (!category || category->type != kCatalogFolder)
        return false;
    char programName[vst::kVstMaxProgNameLen] = {};
    synth.getProgramName(programName);
    // The program name comes from the host, a program file or a chunk.
    const std::string name = fileNameFrom(programName);
    if (name.empty() || !isSafePathPart(name) || !isSafePathPart(category->name)) {
        error("ERR_SAVE_H", "ERR_RENAME_INVALID_B", programName);
        return false;
    }
    const bool exists = findRow(name) >= 0;
    const bool overwrite =
        !exists || !settings_.warningsOverwrite ||
        events_.ask({"WRN_OVERWRITE_H", "WRN_OVERWRITE_PRESET_B", name, kMessageQuestion});
    if (overwrite &&
        !synth.saveProgramFile("%s%s/%s.fxp", presetsFolder_.c_str(), category->name.c_str(), name.c_str())) {
        error("ERR_SAVE_H", "ERR_SAVE_PRESET_B", name);
        return false;
    }
    if (!exists) {
        catalog_.add((category->name + "/" + name).c_str(), nullptr, nullptr, kCatalogFile);
        catalog_.sort();
        rows_.push_back({name, {}});
        // The row's position is unknown until the sort is done, so it is looked up again below.
        selectedRow_ = -1;
        sortRows();
    }
    selectedRow_ = findRow(name);
    if (selectedRow_ >= 0)
        rows_[selectedRow_].category = category->name;
    storeSelection();
    writeSelection(synth.presetRecord().bank);
    return overwrite;
}

// The category must be set before the fill, which works on the selected one.
void PresetBrowser::stepToCategory(int index)
{
    selectedCategory_ = index;
    fillPresetList();
}

// Refills the stored category first, then works from the row that the fill leaves selected. From
// row 0, or with no row selected, it goes to the last row of the category before, wrapping from
// category 0 to the last. If that category is empty, nothing is loaded.
bool PresetBrowser::selectPreviousPreset(Synth& synth)
{
    int c = findCategory(stored_.categoryName, stored_.categoryType);
    if (c < 0)
        c = 0;
    stepToCategory(c);
    if (categories_.empty())
        return false;
    int target = selectedRow_ - 1;
    if (selectedRow_ <= 0) {
        stepToCategory(c > 0 ? c - 1 : int(categories_.size()) - 1);
        target = int(rows_.size()) - 1;
    }
    if (target < 0)
        return false;
    selectedRow_ = target;
    return loadSelectedPreset(synth);
}

// With no row selected, -1 + 1 gives the first row. After row 4 of 5 the target 5 is past the end,
// so it moves to row 0 of the next category, wrapping to category 0.
bool PresetBrowser::selectNextPreset(Synth& synth)
{
    int c = findCategory(stored_.categoryName, stored_.categoryType);
    if (c < 0)
        c = 0;
    stepToCategory(c);
    if (categories_.empty())
        return false;
    int target = selectedRow_ + 1;
    if (target >= int(rows_.size())) {
        stepToCategory(c + 1 < int(categories_.size()) ? c + 1 : 0);
        target = 0;
    }
    if (target >= int(rows_.size()))
        return false;
    selectedRow_ = target;
    return loadSelectedPreset(synth);
}

} // namespace orvan
