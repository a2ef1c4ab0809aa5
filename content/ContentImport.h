#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

class ContentEditorPort;
struct ContentFolders;

// The outcome of importing one package.
enum ImportResult : int {
    importOk = 0,
    importNoAccess = 2,     // the package cannot be opened
    importIncomplete = 3,   // not a complete archive
    importFailure = 4,      // no usable info, a member refused, or not every byte written
    importNoSpace = 5,      // not enough free disk space; ends the whole import
    importNewerVersion = 7, // needs a newer program version
};
constexpr int kImportResultCount = 8;

// The message keys of a result's error line and of its explanation; null for a success and
// for codes without a meaning.
const char* importLineKey(int code);
const char* importExplanationKey(int code);

// The newest content version this program reads.
constexpr int32_t kProgramContentVersion = 2200;

// Adds the skin (".osk") and expansion (".orp") packages of folder (ending in "/") to list,
// each once. Not nested, subfolders (and symbolic links to folders) whose path contains the
// product name are searched one level deep; a symbolic link to a package adds its target.
// Visited folders are kept in the list as well, which keeps a folder from being read twice.
void collectPackageFiles(std::vector<std::string>& list, const char* folder, bool nested);
// The packages lying on the user's desktop (none when the desktop is unknown).
std::vector<std::string> desktopPackageFiles();

// True when name (a ZIP member's) is a relative path that stays below the folder it is
// unpacked into: no absolute path, backslash, empty, "." or ".." component.
bool isSafeMemberName(const char* name);

// The import of skin and expansion packages into the content folder, run on the GUI thread
// with the editor's busy screen; ends with one summary message.
class ContentImport {
public:
    explicit ContentImport(ContentEditorPort& port);

    // Paths chosen in the editor's open dialog (the files of "Orvan Expansion" and "Orvan
    // Skin" types); nothing without a content path.
    void importChosenPackages(std::vector<std::string> paths, const ContentFolders& folders);
    // The packages on the user's desktop; nothing without a content path.
    void rescanDesktop(const ContentFolders& folders);

    // Skins first, then expansions, each in list order; a lack of space ends both passes.
    // The three steps of importPackages, for a run whose installs happen on a worker thread:
    // startImport and finishImport on the GUI thread, installPackages on the worker (it
    // touches no process-wide list and stops between two files when its thread is asked to).
    void importPackages(std::vector<std::string> list, const ContentFolders& folders);
    void startImport();
    void installPackages(const std::vector<std::string>& list, const char* skinsFolder);
    // Registers the imported info records, then (with tellUser) shows the summary, then
    // rebuilds the expansion list and the file catalogs.
    void finishImport(const ContentFolders& folders, bool tellUser);
    // The info records of the packages installed so far go into the process's list.
    void registerInfo();
    int installSkinPackage(const char* path, const char* skinsFolder);
    // Unpacks under the content path through a hidden staging folder, so that the content
    // keeps its old files unless every member was written.
    int installExpansionPackage(const char* path);
    // Counts the code and adds its error line; true for a success.
    bool recordImportResult(const char* path, int code);
    // Advances the busy screen's spinners and shows the counts line.
    void animateBusyStatus();

    // The summary message of the last import, built from the port's translations.
    std::string summaryText();
    bool hadErrors() const { return !errorText_.empty(); }
    int skinsImported() const { return skins_; }
    int expansionsImported() const { return expansions_; }
    int resultCount(int code) const { return code >= 0 && code < kImportResultCount ? counts_[code] : 0; }

    static constexpr size_t errorTextCapacity = 4096;

private:
    void clearCounts();
    void showCounts();

    ContentEditorPort& port_;
    int skins_ = 0;
    int expansions_ = 0;
    int counts_[kImportResultCount] = {};
    std::string errorText_;
    std::vector<std::string> pendingInfo_; // info texts registered by finishImport
    float spinners_[3] = {};
};

// Formats a translated text with integer arguments: each "%d", "%i" or "%u" takes the next
// argument, "%%" gives "%", anything else stays as it stands.
std::string formatCounts(const std::string& format, std::initializer_list<int> values);

} // namespace orvan
