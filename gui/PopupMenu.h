#pragma once

#include "gui/Rect.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace orvan {

class Frame;

// One entry of a popup menu as the kit builds it from a drop list.
struct MenuEntry {
    enum class Kind { item, separator, grayed, title, submenu };
    Kind kind = Kind::item;
    std::string text;
    bool checked = false;
    bool newColumn = false; // the entry starts a new column
    int32_t command = -1;   // the number a choice of this entry returns (items only)
    std::vector<MenuEntry> submenu;

    bool choosable() const { return kind == Kind::item; }
};

// Shows a popup menu and waits, inside the call, for a choice: the chosen entry's
// command, or -1 when the menu was closed without one.
class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    // anchor: the menu's top-left corner in screen pixels.
    virtual int32_t popup(Frame& frame, const std::vector<MenuEntry>& menu, Point anchor, bool rightButton) = 0;
};

// Answers every menu from a script of commands (-1: closed without a choice), and keeps
// the menus it was shown; with an empty script it answers -1.
class ScriptedMenuPresenter : public MenuPresenter {
public:
    int32_t popup(Frame& frame, const std::vector<MenuEntry>& menu, Point anchor, bool rightButton) override;

    std::deque<int32_t> answers;
    std::vector<std::vector<MenuEntry>> shown;
    std::vector<Point> anchors;
};

// The presenter drop lists use; null (the default) picks the window's own popup for a
// frame in an X11 window and closes the menu at once otherwise.
void setMenuPresenter(MenuPresenter* presenter);
MenuPresenter* menuPresenter();

} // namespace orvan
