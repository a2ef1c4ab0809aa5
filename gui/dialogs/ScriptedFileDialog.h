#pragma once

#include "gui/dialogs/FileSelector.h"

#include <deque>
#include <string>
#include <vector>

namespace orvan {

// A dialog without a window: keeps every spec it was shown and gives the answers queued for it
// (an empty answer is a cancel).
class ScriptedFileDialog : public FileDialogBackend {
public:
    void answer(std::vector<std::string> paths) { answers_.push_back(std::move(paths)); }
    bool run(const FileDialogSpec& spec, std::vector<std::string>& paths) override
    {
        shown.push_back(spec);
        if (answers_.empty())
            return false;
        paths = std::move(answers_.front());
        answers_.pop_front();
        return !paths.empty();
    }
    std::vector<FileDialogSpec> shown;

private:
    std::deque<std::vector<std::string>> answers_;
};

} // namespace orvan
