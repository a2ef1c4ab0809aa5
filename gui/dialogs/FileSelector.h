#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

enum class FileCommand : int32_t { load = 0, save = 1, multipleLoad = 2, directory = 3 };

// One file type of a request; extensions without the dot.
struct FileType {
    std::string name;
    std::string macType;
    std::string dosType;
    std::string unixType;
};

// A dialog request and its result.
struct FileSelectRequest {
    static constexpr size_t kMaxTitle = 1023;
    static constexpr size_t kMaxReturnedPaths = 1024;

    FileCommand command = FileCommand::load;
    std::vector<FileType> fileTypes;
    std::string title;
    std::string initialPath;
    std::vector<std::string> returnedPaths; // filled by the dialog; one path unless multiple
};

// One entry of the dialog's type list: its description and patterns ("*.osk").
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

// What a dialog window is asked to show.
struct FileDialogSpec {
    FileCommand command = FileCommand::load;
    std::string title;
    std::string initialFolder;
    std::vector<FileFilter> filters;
    int selectedFilter = 0;
    std::string defaultExtension;
};

// A dialog window: true with the chosen paths, false when cancelled or failed.
class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    virtual bool run(const FileDialogSpec& spec, std::vector<std::string>& paths) = 0;
};

// The backend every FileSelector uses: the desktop chooser when one is installed, else the
// kit's own dialog (which answers as cancelled without a display). Tests install a scripted one; null restores the default.
void setFileDialogBackend(FileDialogBackend* backend);
FileDialogBackend* fileDialogBackend();

class FileSelector {
public:
    static constexpr size_t kMaxTypes = 8;
    static constexpr size_t kMaxExtensions = 100;
    static constexpr size_t kFolderCapacity = 260;

    explicit FileSelector(uint32_t owner = 0) : owner_(owner) {}

    void setInitialFolder(const char* path);
    const std::string& rememberedFolder() const { return folder_; }
    uint32_t owner() const { return owner_; }

    // One file to open or save, several files or (with a spec of no use) a folder. spec holds
    // pairs "description|extension|..."; the paths go into out (capacity bytes) one after the
    // other, each ending with a zero, a further zero after the last with multi. A path that
    // does not fit is left out. Returns the number of paths written.
    int select(char* out, size_t capacity, const char* title, const char* spec, bool save, bool multi);
    // Folder choice into out; the same contract.
    int selectFolder(char* out, size_t capacity, const char* title);
    // Runs the dialog for a filled request; returns the number of paths it chose.
    int run(FileSelectRequest& request);

    // The type list a request shows (also what run hands the backend).
    static FileDialogSpec dialogSpec(const FileSelectRequest& request);

private:
    int finish(const FileSelectRequest& request, int count, char* out, size_t capacity, bool multi);

    uint32_t owner_;
    std::string folder_;
};

} // namespace orvan
