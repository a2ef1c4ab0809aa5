#pragma once

#include "gui/Rect.h"
#include "gui/dialogs/FileSelector.h"
#include "platform/window/WindowPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvan {

// Where the kit's own file dialog puts its controls, in window pixels.
struct FileDialogLayout {
    static constexpr int32_t width = 480;
    static constexpr int32_t height = 400;
    static constexpr int32_t margin = 12;
    static constexpr int32_t rowHeight = 20;
    static constexpr int32_t buttonWidth = 90;
    static constexpr int32_t buttonHeight = 26;
    static constexpr Rect folder{margin, margin, width - margin - buttonWidth - 8, margin + buttonHeight};
    static constexpr Rect up{width - margin - buttonWidth, margin, width - margin, margin + buttonHeight};
    static constexpr Rect list{margin, folder.bottom + 8, width - margin, height - 3 * margin - 2 * buttonHeight};
    static constexpr Rect name{margin, list.bottom + margin, width - margin, list.bottom + margin + buttonHeight};
    static constexpr Rect filter{margin, height - margin - buttonHeight, width - 3 * margin - 2 * buttonWidth,
        height - margin};
    static constexpr Rect ok{filter.right + margin, filter.top, filter.right + margin + buttonWidth, filter.bottom};
    static constexpr Rect cancel{ok.right + margin, filter.top, ok.right + margin + buttonWidth, filter.bottom};
};

// The file dialog for a desktop without a chooser of its own: a modal window of the kit's
// controls (the folder's entries in a list, the name in a text edit, buttons for a folder up,
// the type filter, OK and Cancel). Double click or OK on a file chooses it, on a folder
// enters it; the window's close button cancels.
class KitFileDialog : public FileDialogBackend {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    using PortFactory = std::function<std::unique_ptr<WindowPort>(const std::string& title, int32_t width, int32_t height)>;
    // Called once a round of the dialog's loop, before its events are read (tests script it).
    using RoundHook = std::function<void()>;

    explicit KitFileDialog(const char* fontPath = kDefaultFont);

    // A top-level window of the display by default.
    void setPortFactory(PortFactory factory) { portFactory_ = std::move(factory); }
    void setRoundHook(RoundHook hook) { roundHook_ = std::move(hook); }

    bool run(const FileDialogSpec& spec, std::vector<std::string>& paths) override;

private:
    std::vector<uint8_t> font_;
    PortFactory portFactory_;
    RoundHook roundHook_;
};

} // namespace orvan
