/*
 * Lists one folder for a file dialog and turns a chosen row or a typed name into a full path. open
 * reads a folder into local lists and stores them once the reading has worked; the constructor,
 * up, setFilter and activate go through it, so folder_ and entries_ change together. Files are
 * filtered by passes while the folder is read, so a new type filter means reading it again. accept
 * builds and checks a path without changing any state.
 */
#include "gui/dialogs/FolderBrowser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace orvan {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text)
{
    // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "*", "*.*" and "*.ext" (any case) as the type lists write them.
bool matches(const std::string& pattern, const std::string& name)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return false;
    // "*.wav" leaves the suffix ".wav", so "Kick.WAV" matches, while a file named just ".wav" does
    // not, as something must stand before the suffix.
    const std::string suffix = lower(pattern.substr(1));
    return name.size() > suffix.size() && lower(name.substr(name.size() - suffix.size())) == suffix;
}

} // namespace

FolderBrowser::FolderBrowser(const FileDialogSpec& spec) : spec_(spec)
{
    // filter_ is set before the first open because passes uses it as an index. With no filters the
    // upper bound would be -1, below the lower one, which clamp does not allow.
    if (!spec_.filters.empty())
        filter_ = std::clamp(spec_.selectedFilter, 0, int(spec_.filters.size()) - 1);
    std::error_code error;
    if (spec_.initialFolder.empty() || !open(spec_.initialFolder)) {
        const fs::path current = fs::current_path(error);
        open(error ? std::string("/") : current.string());
    }
}

bool FolderBrowser::isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool FolderBrowser::passes(const std::string& name) const
{
    if (spec_.command == FileCommand::directory)
        return false;
    if (spec_.filters.empty())
        return true;
    const std::vector<std::string>& patterns = spec_.filters[size_t(filter_)].patterns;
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return matches(p, name); });
}

bool FolderBrowser::open(const std::string& folder)
{
    std::error_code error;
    const fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error || !fs::is_directory(path, error))
        return false;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
    if (error)
        return false;
    std::vector<Entry> folders, files;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        if (it->is_directory(error))
            folders.push_back(Entry{name, true});
        else if (passes(name))
            files.push_back(Entry{name, false});
    }
    const auto byName = [](const Entry& a, const Entry& b) { return lower(a.name) < lower(b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    // The members change only from here on, so a failed open keeps the old folder. folder may
    // refer to folder_ itself, as in setFilter, and is no longer read at this point.
    entries_ = std::move(folders);
    folder_ = path.string();
    return true;
}

bool FolderBrowser::up()
{
    // The root is its own parent, so up returns false there.
    const fs::path parent = fs::path(folder_).parent_path();
    return parent != fs::path(folder_) && open(parent.string());
}

void FolderBrowser::setFilter(int index)
{
    if (index < 0 || index >= int(spec_.filters.size()))
        return;
    filter_ = index;
    open(folder_);
}

bool FolderBrowser::activate(int index, std::string& path)
{
    if (index < 0 || index >= int(entries_.size()))
        return false;
    const Entry entry = entries_[size_t(index)];
    // Entering a folder also returns false; the caller has to show the new entries itself.
    if (entry.folder) {
        open((fs::path(folder_) / entry.name).string());
        return false;
    }
    path = (fs::path(folder_) / entry.name).string();
    return true;
}

bool FolderBrowser::accept(const std::string& typedName, std::string& path) const
{
    if (spec_.command == FileCommand::directory) {
        path = folder_;
        return true;
    }
    if (!isPlainName(typedName))
        return false;
    std::string name = typedName;
    std::error_code error;
    if (spec_.command == FileCommand::save) {
        // With the default extension "wav", "take" becomes "take.wav" and "take.1" stays as it is.
        // The folder test below then sees the finished name.
        if (name.find('.') == std::string::npos && !spec_.defaultExtension.empty() &&
            spec_.defaultExtension != "*")
            name += "." + spec_.defaultExtension;
        if (fs::is_directory(fs::path(folder_) / name, error))
            return false;
    } else if (!fs::is_regular_file(fs::path(folder_) / name, error)) {
        return false;
    }
    path = (fs::path(folder_) / name).string();
    return true;
}

} // namespace orvan
