#pragma once

#include "gui/dialogs/FileSelector.h"

#include <string>
#include <vector>

namespace orvan {

// What the kit's own file dialog shows and decides: the entries of one folder (folders first,
// then the files the chosen type filter lets through), moving into and out of folders, and
// the path a choice or a typed name makes. Chosen paths always lie inside the shown folder.
class FolderBrowser {
public:
    struct Entry {
        std::string name;
        bool folder = false;
    };

    explicit FolderBrowser(const FileDialogSpec& spec);

    // Shows folder; false (nothing changes) when it cannot be read.
    bool open(const std::string& folder);
    bool up();
    void setFilter(int index);
    int filter() const { return filter_; }
    const std::string& folder() const { return folder_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // A folder entry is entered (true, no path); a file entry is the choice.
    bool activate(int index, std::string& path);
    // The path OK takes: the typed name (save adds the default extension to a name without
    // one; open wants an existing file of the folder), or the folder itself in a folder
    // choice. False for an empty name or one that would leave the folder.
    bool accept(const std::string& typedName, std::string& path) const;

    static bool isPlainName(const std::string& name);

private:
    bool passes(const std::string& name) const;

    FileDialogSpec spec_;
    std::string folder_;
    std::vector<Entry> entries_;
    int filter_ = 0;
};

} // namespace orvan
