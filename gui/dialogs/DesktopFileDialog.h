#pragma once

#include "gui/dialogs/FileSelector.h"

#include <string>
#include <vector>

namespace orvan {

// The desktop's own file chooser: zenity, else kdialog, found on PATH and run with an argument
// vector (no shell), so titles, folders and patterns reach it as they stand.
class DesktopFileDialog : public FileDialogBackend {
public:
    enum class Tool { none, zenity, kdialog };

    DesktopFileDialog();
    bool available() const { return tool_ != Tool::none; }
    Tool tool() const { return tool_; }
    bool run(const FileDialogSpec& spec, std::vector<std::string>& paths) override;

    // The argument vector for a spec (program path first).
    std::vector<std::string> arguments(const FileDialogSpec& spec) const;

private:
    Tool tool_ = Tool::none;
    std::string program_;
};

// The executable of that name on PATH, or empty.
std::string findProgram(const char* name);

} // namespace orvan
