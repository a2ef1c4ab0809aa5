/*
 * Replays scripted answers in order while recording each menu and its anchor at the same index,
 * and holds the shared presenter pointer, which is never deleted here.
 */
#include "gui/PopupMenu.h"

namespace orvan {

namespace {

MenuPresenter* gPresenter = nullptr;

} // namespace

int32_t ScriptedMenuPresenter::popup(Frame&, const std::vector<MenuEntry>& menu, Point anchor, bool)
{
    shown.push_back(menu);
    anchors.push_back(anchor);
    if (answers.empty())
        return -1;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
}

void setMenuPresenter(MenuPresenter* presenter)
{
    gPresenter = presenter;
}

MenuPresenter* menuPresenter()
{
    return gPresenter;
}

} // namespace orvan
