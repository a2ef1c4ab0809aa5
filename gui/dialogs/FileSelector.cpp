/*
 * Turns a caller's title and type string into a dialog request, has a backend show it, and packs
 * the chosen paths into the caller's buffer. select and selectFolder both build a request, pass it
 * to run, and give the outcome to finish, which also remembers the folder for the next dialog. run
 * translates the request with dialogSpec and picks the backend at the time of the call, so
 * replacing the backend affects selectors that already exist.
 */
#include "gui/dialogs/FileSelector.h"

#include "gui/dialogs/DesktopFileDialog.h"
#include "gui/dialogs/KitFileDialog.h"

#include <algorithm>
#include <cstring>

namespace orvan {

namespace {

// Not owned: whoever installs a backend keeps it alive until it is replaced or reset with null.
FileDialogBackend* installed = nullptr;

const char* const kAllTypesName = "all";
const char* const kAllTypesExtension = "*";

// Keeps the order of first appearance and silently drops empty extensions, repeats and those past
// the limit.
void addDistinct(std::vector<std::string>& list, const std::string& extension)
{
    if (extension.empty() || list.size() >= FileSelector::kMaxExtensions)
        return;
    if (std::find(list.begin(), list.end(), extension) == list.end())
        list.push_back(extension);
}

std::string joined(const std::vector<std::string>& patterns)
{
    std::string text;
    for (const std::string& p : patterns)
        text += (text.empty() ? "" : ";") + p;
    return text;
}

} // namespace

void setFileDialogBackend(FileDialogBackend* backend) { installed = backend; }

FileDialogBackend* fileDialogBackend()
{
    if (installed)
        return installed;
    // Built on first use and kept, so the search for a chooser program happens once per process.
    static DesktopFileDialog desktop;
    if (desktop.available())
        return &desktop;
    static KitFileDialog kit;
    return &kit;
}

void FileSelector::setInitialFolder(const char* path)
{
    folder_ = path ? path : "";
    // The capacity counts a closing zero, so at most 259 bytes are kept.
    if (folder_.size() >= kFolderCapacity)
        folder_.resize(kFolderCapacity - 1);
}

FileDialogSpec FileSelector::dialogSpec(const FileSelectRequest& request)
{
    FileDialogSpec spec;
    spec.command = request.command;
    spec.title = request.title.substr(0, FileSelectRequest::kMaxTitle);
    spec.initialFolder = request.initialPath;
    if (request.command == FileCommand::directory)
        return spec;
    const bool save = request.command == FileCommand::save;
    std::vector<std::string> extensions;
    for (const FileType& type : request.fileTypes) {
        FileFilter filter{type.name + " (." + type.dosType + ")", {"*." + type.dosType}};
        // Saving offers only dosType, the one also used as default extension. For loading, a type
        // with "abc" and "xyz" matches both "*.abc" and "*.xyz"; equal ones are listed once.
        if (!save && !type.unixType.empty() && type.unixType != type.dosType)
            filter.patterns.push_back("*." + type.unixType);
        spec.filters.push_back(std::move(filter));
        addDistinct(extensions, type.dosType);
        addDistinct(extensions, type.unixType);
    }
    if (save) {
        if (!request.fileTypes.empty())
            spec.defaultExtension = request.fileTypes.front().dosType;
        return spec;
    }
    // With a single extension a combined entry would only repeat the type's own filter, so the
    // selection stays at 0.
    if (extensions.size() > 1) {
        FileFilter all{"", {}};
        for (const std::string& e : extensions)
            all.patterns.push_back("*." + e);
        all.description = "All Types: (" + joined(all.patterns) + ")";
        // Taken before the push, so it is the index of the combined entry: after two types it is
        // 2, and the any-type entry follows at 3.
        spec.selectedFilter = int(spec.filters.size());
        spec.filters.push_back(std::move(all));
    }
    spec.filters.push_back(FileFilter{"Any Type (*.*)", {"*.*"}});
    return spec;
}

int FileSelector::run(FileSelectRequest& request)
{
    request.returnedPaths.clear();
    FileDialogBackend* backend = fileDialogBackend();
    std::vector<std::string> paths;
    if (!backend || !backend->run(dialogSpec(request), paths))
        return 0;
    // Extra paths from a backend are dropped, so a single-file request never returns more than
    // one.
    const size_t wanted = request.command == FileCommand::multipleLoad ? FileSelectRequest::kMaxReturnedPaths : 1;
    for (std::string& path : paths)
        if (!path.empty() && request.returnedPaths.size() < wanted)
            request.returnedPaths.push_back(std::move(path));
    return int(request.returnedPaths.size());
}

int FileSelector::select(char* out, size_t capacity, const char* title, const char* spec, bool save, bool multi)
{
    FileSelectRequest request;
    // multi wins over save, and the default title below follows the same rule.
    request.command = multi ? FileCommand::multipleLoad : save ? FileCommand::save : FileCommand::load;
    request.title = title ? title : save && !multi ? "Save" : "Load";
    request.initialPath = folder_;
    if (spec) {
        std::vector<std::string> parts;
        // Splits at the bars, keeping empty parts: "Song|abc|" gives "Song", "abc" and "".
        for (const char* p = spec;;) {
            const char* bar = std::strchr(p, '|');
            parts.emplace_back(p, bar ? size_t(bar - p) : std::strlen(p));
            if (!bar)
                break;
            p = bar + 1;
        }
        // Only complete pairs count, so a leftover last part is ignored. The one extension fills
        // all three type fields.
        for (size_t i = 0; i + 1 < parts.size() && request.fileTypes.size() < kMaxTypes; i += 2)
            request.fileTypes.push_back(FileType{parts[i], "." + parts[i + 1], parts[i + 1], parts[i + 1]});
    }
    // Reached with no spec or without a complete pair; the pattern then becomes "*.*".
    if (request.fileTypes.empty())
        request.fileTypes.push_back(FileType{kAllTypesName, kAllTypesExtension, kAllTypesExtension, kAllTypesExtension});
    return finish(request, run(request), out, capacity, multi);
}

int FileSelector::selectFolder(char* out, size_t capacity, const char* title)
{
    FileSelectRequest request;
    request.command = FileCommand::directory;
    request.title = title ? title : "Load";
    request.initialPath = folder_;
    return finish(request, run(request), out, capacity, false);
}

int FileSelector::finish(const FileSelectRequest& request, int count, char* out, size_t capacity, bool multi)
{
    if (!out || capacity == 0)
        return 0;
    // Even with nothing chosen the caller finds an empty, terminated string.
    std::memset(out, 0, capacity);
    // each path with its zero, and with multi one more zero at the end
    const size_t reserve = multi ? 1 : 0;
    size_t used = 0;
    int written = 0;
    const std::string* first = nullptr;
    for (int i = 0; i < count; ++i) {
        const std::string& path = request.returnedPaths[size_t(i)];
        // A path that is too long is skipped and later ones are still tried. With multi and
        // capacity 10, "/a/b" takes 5 bytes; a second one needs 5 + 5 + 1 = 11 and is left out,
        // but "/c" needs 5 + 3 + 1 = 9 and fits.
        if (used + path.size() + 1 + reserve > capacity)
            continue;
        std::memcpy(out + used, path.c_str(), path.size() + 1);
        used += path.size() + 1;
        if (!first)
            first = &path;
        ++written;
        if (!multi)
            break;
    }
    // Only a path that was written changes the remembered folder; after a cancel it stays as it
    // was.
    if (first) {
        const size_t slash = first->find_last_of('/');
        setInitialFolder(slash == std::string::npos ? "" : first->substr(0, slash).c_str());
    }
    return written;
}

} // namespace orvan
