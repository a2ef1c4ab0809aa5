/*
 * Loads, saves, renames and deletes the arpeggiator, trance-gate and effect presets that the
 * browser lists. Loading writes through the synth's chunk directories into the current preset
 * record under the audio lock; saving goes the other way and takes the file name from the
 * section's own name. Names are checked before they become paths, and the catalog is changed only
 * after the disk operation has succeeded, so the list keeps matching the folder. Questions and
 * errors go to the browser events.
 */
#include "editor/presetfiles/PresetFileLibrary.h"

#include "editor/browser/FileNames.h"
#include "editor/browser/FileOperations.h"

#include "content/Catalog.h"
#include "platform/File.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/Synth.h"

#include <cstring>
#include <memory>

namespace orvan {

namespace {

// The texts each library's messages and files use.
struct LibraryTexts {
    const char* extension;
    const char* deleteQuestion;
    const char* deleteFailed;
    const char* renameSame;
    const char* overwriteQuestion;
    const char* saveFailed;
};

// The rows are indexed by the enum's value, so they have to stay in the order of Library.
const LibraryTexts& textsOf(PresetFileLibrary::Library library)
{
    static constexpr LibraryTexts kTexts[] = {
        {".oap", "WRN_DELETE_ARP_B", "ERR_DELETE_ARP_B", "ERR_RENAME_ARP_B", "WRN_OVERWRITE_ARP_B", "ERR_SAVE_ARP_B"},
        {".otp", "WRN_DELETE_TG_B", "ERR_DELETE_TG_B", "ERR_RENAME_TG_B", "WRN_OVERWRITE_TG_B", "ERR_SAVE_TG_B"},
        {".ofx", "WRN_DELETE_FX_B", "ERR_DELETE_FX_B", "ERR_RENAME_FX_B", "WRN_OVERWRITE_FX_B", "ERR_SAVE_FX_B"},
    };
    return kTexts[int(library)];
}

constexpr size_t kSectionNameSize = 32; // bytes 0-31 of the arpeggiator and trance-gate sections
constexpr int kCurrentSlotByte = 3;     // of the bank's editor state (bank byte 285)

// Clears the whole field first, so no rest of a longer name remains, and copies at most 31 bytes
// to keep a closing zero: a 40-byte name loses its last 9.
void setSectionName(char* field, const std::string& name)
{
    std::memset(field, 0, kSectionNameSize);
    std::memcpy(field, name.data(), std::min(name.size(), kSectionNameSize - 1));
}

std::string sectionName(const void* field)
{
    return std::string(boundedText(static_cast<const char*>(field), kSectionNameSize));
}

// Owns the loaded bytes and gives them back through File::release, on early returns too; data is
// null when loading failed.
struct WholeFile {
    std::unique_ptr<uint8_t, void (*)(void*)> data{nullptr, &File::release};
    int32_t size = 0;
};

WholeFile readWhole(const std::string& path)
{
    WholeFile f;
    File file;
    f.data.reset(static_cast<uint8_t*>(file.loadWhole("%s", &f.size, path.c_str())));
    return f;
}

} // namespace

PresetFileLibrary::Folders PresetFileLibrary::Folders::of(const Synth& synth)
{
    return {synth.arpPresetsFolder(), synth.gatePresetsFolder(), synth.effectPresetsFolder()};
}

PresetFileLibrary::PresetFileLibrary(Synth& synth, Folders folders, BrowserEvents& events)
    : synth_(synth), folders_(std::move(folders)), events_(events)
{
}

Catalog& PresetFileLibrary::catalog(Library library)
{
    switch (library) {
    case Library::Arpeggiator: return arpCatalog();
    case Library::TranceGate: return gateCatalog();
    case Library::Effects: break;
    }
    return fxCatalog();
}

size_t PresetFileLibrary::nameLimit(Library library)
{
    const int32_t length = catalog(library).nameLength();
    // Leaves one place fewer than the catalog's name length, so 64 allows 63 bytes. A length of 0
    // gives 0 here instead of wrapping to a huge size.
    return length > 1 ? size_t(length - 1) : 0;
}

// Joins the parts without a separator, so the folders must end with one. The name is not checked
// here: callers must have passed it through isSafePathPart.
std::string PresetFileLibrary::path(Library library, const std::string& name) const
{
    const std::string& folder = library == Library::Arpeggiator  ? folders_.arp
                                : library == Library::TranceGate ? folders_.gate
                                                                 : folders_.fx;
    return folder + name + textsOf(library).extension;
}

int PresetFileLibrary::currentSlot() const
{
    // Every value but 1 counts as slot 0, so the result can index the two slots whatever the
    // record holds.
    return synth_.presetRecord().bank.editorState[kCurrentSlotByte] == 1 ? 1 : 0;
}

void PresetFileLibrary::error(const char* title, const char* text, std::string argument)
{
    events_.showMessage({title, text, std::move(argument), kMessageError});
}

bool PresetFileLibrary::load(Library library, const std::string& name)
{
    if (!isSafePathPart(name))
        return false;
    // The file is read before the lock is taken, so the audio side does not wait for the disk.
    WholeFile file = readWhole(path(library, name));
    if (!file.data)
        return false;
    PresetRecord& record = synth_.presetRecord();
    const ChunkDirectories& directories = synth_.chunkDirectories();
    const uint8_t* data = file.data.get();
    const size_t size = size_t(file.size);
    bool changed = false;

    // The read below writes straight into the live record, so it has to stay inside the lock, with
    // the notes reset beforehand.
    synth_.lockAudio();
    synth_.resetNotes(true);
    if (library == Library::Effects) {
        const int slot = currentSlot();
        // The section keeps the bare name: "CH Wide" is stored as "Wide", and saving puts the
        // prefix of the slot's effect type in front again.
        const std::string slotName = stripFxTypePrefix(name);
        // The two effect kinds have different magics, so at most one of these reads fills
        // anything: a one-slot file goes to the current slot, a two-slot file to both.
        if (readPresetFile(PresetFileKind::EffectSlot, directories.effectSlot[slot], data, size) ==
            PresetFileRead::Entries) {
            setSectionName(record.masterInsert[slot].name, slotName);
            changed = true;
        } else if (readPresetFile(PresetFileKind::EffectSlots, directories.effectSlots, data, size) ==
                   PresetFileRead::Entries) {
            for (InsertSlotSection& s : record.masterInsert)
                setSectionName(s.name, slotName);
            changed = true;
        }
    } else {
        const bool arp = library == Library::Arpeggiator;
        const PresetFileKind kind = arp ? PresetFileKind::Arpeggiator : PresetFileKind::TranceGate;
        const PresetFileRead read =
            readPresetFile(kind, arp ? directories.arpeggiator : directories.tranceGate, data, size);
        // A file without the magic may be an older bare pattern, which the synth's setters accept
        // or refuse. A truncated file has the magic, so it is not tried as a pattern and changes
        // nothing.
        if (read == PresetFileRead::Entries)
            changed = true;
        else if (read == PresetFileRead::NoMagic)
            changed = arp ? synth_.setArpPattern(data, file.size) : synth_.setGatePattern(data, file.size);
        // Done after the read, which may have filled in a name of its own; the file name wins.
        if (changed)
            setSectionName(reinterpret_cast<char*>(arp ? record.arpeggiator : record.tranceGate), name);
    }
    synth_.unlockAudio();
    file.data.reset();
    // The record is announced and applied after a failed read too; only the return value tells the
    // caller whether something was loaded.
    events_.recordChanged();
    synth_.applyPreset();
    return changed;
}

// Saves one section and returns the name used, or an empty text when the name was unusable, the
// user declined or the write failed. Declining gives no error message.
std::string PresetFileLibrary::save(Library library, PresetFileKind kind, const std::string& sectionText)
{
    // Section names come from loaded presets and chunks: made a file name and cut so that
    // the catalog can hold it after a rescan.
    const std::string name = cutName(fileNameFrom(sectionText), nameLimit(library));
    const LibraryTexts& texts = textsOf(library);
    if (name.empty() || !isSafePathPart(name)) {
        error("ERR_SAVE_H", "ERR_RENAME_INVALID_B", sectionText);
        return {};
    }
    Catalog& list = catalog(library);
    // Looked up before writing, because the answer is needed twice: to ask about overwriting, and
    // afterwards to add an entry only for a new name, so an overwritten preset is not listed
    // twice.
    const bool exists = list.find("%s", kCatalogFolder, name.c_str()) >= 0;
    if (exists && settings_.warningsOverwrite &&
        !events_.ask({"WRN_OVERWRITE_H", texts.overwriteQuestion, name, kMessageQuestion}))
        return {};

    const ChunkDirectories& d = synth_.chunkDirectories();
    // The directory has to match the kind, since the magic written to the file promises these
    // fields to the reader.
    const ChunkDirectory& directory = kind == PresetFileKind::Arpeggiator  ? d.arpeggiator
                                      : kind == PresetFileKind::TranceGate ? d.tranceGate
                                      : kind == PresetFileKind::EffectSlot ? d.effectSlot[currentSlot()]
                                                                           : d.effectSlots;
    const std::vector<uint8_t> bytes = writePresetFile(kind, directory);
    File file;
    // A count other than the full size is treated as a failure, and the catalog then stays
    // unchanged.
    const int32_t written =
        file.saveWhole("%s", bytes.data(), int32_t(bytes.size()), File::keepData, path(library, name).c_str());
    if (written != int32_t(bytes.size())) {
        error("ERR_SAVE_H", texts.saveFailed, name);
        return {};
    }
    if (!exists) {
        list.add(name.c_str(), nullptr, texts.extension, kCatalogFolder);
        list.sort();
    }
    return name;
}

std::string PresetFileLibrary::saveArpeggiator()
{
    return save(Library::Arpeggiator, PresetFileKind::Arpeggiator, sectionName(synth_.presetRecord().arpeggiator));
}

std::string PresetFileLibrary::saveTranceGate()
{
    return save(Library::TranceGate, PresetFileKind::TranceGate, sectionName(synth_.presetRecord().tranceGate));
}

std::string PresetFileLibrary::saveEffectSlot()
{
    const InsertSlotSection& slot = synth_.presetRecord().masterInsert[currentSlot()];
    // The old prefix is removed before the current one is added: a section named "CH Wide" in a
    // slot of type 1 is saved as "FL Wide", not "FL CH Wide".
    const std::string name = std::string(fxTypePrefix(slot.header[1])) + stripFxTypePrefix(sectionName(slot.name));
    return save(Library::Effects, PresetFileKind::EffectSlot, name);
}

std::string PresetFileLibrary::saveEffectSlots()
{
    const InsertSlotSection& slot = synth_.presetRecord().masterInsert[currentSlot()];
    // Both slots are saved, but the file is named after the current one.
    const std::string name = std::string(kBothSlotsPrefix) + stripFxTypePrefix(sectionName(slot.name));
    return save(Library::Effects, PresetFileKind::EffectSlots, name);
}

bool PresetFileLibrary::remove(Library library, const std::string& name)
{
    const LibraryTexts& texts = textsOf(library);
    if (settings_.warningsDelete && !events_.ask({"WRN_DELETE_H", texts.deleteQuestion, name, kMessageQuestion}))
        return false;
    // The name is tested first, and the short circuit keeps an unsuitable one from reaching
    // removeFile.
    if (!isSafePathPart(name) || !removeFile(path(library, name))) {
        error("ERR_DELETE_H", texts.deleteFailed, name);
        return false;
    }
    catalog(library).remove("%s", kCatalogFolder, name.c_str());
    return true;
}

bool PresetFileLibrary::rename(Library library, const std::string& name, const std::string& typed)
{
    const LibraryTexts& texts = textsOf(library);
    // Typed text goes through the same clean-up and length limit as a saved name, so the checks
    // below see the name that would really be used.
    const std::string text = cutName(fileNameFrom(typed), nameLimit(library));
    Catalog& list = catalog(library);
    // An unchanged name gets its own message. This is tested before the disk is touched, since the
    // rename would find its target taken by the file itself.
    if (list.find("%s", kCatalogFolder, text.c_str()) >= 0 && name == text) {
        error("ERR_RENAME_H", texts.renameSame, typed);
        return false;
    }
    // The old name is checked as well as the new one, and both before a path is built from them.
    if (text.empty() || !isSafePathPart(text) || !isSafePathPart(name) ||
        !renameNoReplace(path(library, name), path(library, text))) {
        error("ERR_RENAME_H", "ERR_RENAME_INVALID_B", typed);
        return false;
    }
    // The entry follows only after the file has its new name, and sorting moves it to its new
    // place in the list.
    list.rename(name.c_str(), kCatalogFolder, text.c_str());
    list.sort();
    return true;
}

} // namespace orvan
