#pragma once

#include "gui/PopupMenu.h"

#include <cstdint>
#include <vector>

namespace orvan {

// A popup menu in a window of its own (no window manager frame, holding the pointer and
// the keyboard), drawn by the kit. Up and Down move, Enter or a click chooses, Right or
// Enter opens a submenu in its place, Left goes back, Escape or a click outside closes.
class X11PopupMenu : public MenuPresenter {
public:
    // The menu windows' name, for tools that look for them.
    static constexpr const char* kWindowName = "Orvan menu";
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    explicit X11PopupMenu(const char* fontPath = kDefaultFont);

    int32_t popup(Frame& frame, const std::vector<MenuEntry>& menu, Point anchor, bool rightButton) override;

private:
    enum : int32_t { kClosed = -1, kBack = -2 };
    int32_t run(const std::vector<MenuEntry>& menu, Point anchor);

    std::vector<uint8_t> font_;
};

} // namespace orvan
