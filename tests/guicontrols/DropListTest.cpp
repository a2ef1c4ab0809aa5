/*
 * Checks drop lists from both sides: the menu they build and the choice they take from it, and the
 * items, checks and selection they keep. Menu tests install a scripted presenter that hands out
 * prepared answers and records the menus and anchors it was shown, so a click on the bench runs
 * through to the choice without a real menu. Item tests call a list directly, without a frame. Two
 * ways of counting run through the file: raw positions, and indexes that pass over lines such as
 * separators.
 */
#include "ControlHarness.h"

#include "gui/DropList.h"
#include "gui/PopupMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orvan {
namespace {

using namespace test;

// Drop lists answer their menus from a script while a test runs.
struct ScriptedMenus {
    // The tests declare this before their bench, so the presenter is still installed while the
    // frame and its lists are taken down. The destructor uninstalls it before the member itself is
    // destroyed.
    ScriptedMenuPresenter presenter;
    ScriptedMenus() { setMenuPresenter(&presenter); }
    ~ScriptedMenus() { setMenuPresenter(nullptr); }
};

// The menu as a line: items by text with their command, "-" separators, "|" columns,
// [grayed], <title>, >submenu(...), * checked.
std::string describe(const std::vector<MenuEntry>& menu)
{
    std::string out;
    for (const MenuEntry& e : menu) {
        if (!out.empty())
            out += ' ';
        // The column mark belongs to the entry that starts the column, so it is written in front
        // of it and not as an entry of its own.
        if (e.newColumn)
            out += "| ";
        switch (e.kind) {
        case MenuEntry::Kind::separator: out += "-"; break;
        case MenuEntry::Kind::grayed: out += "[" + e.text + "]"; break;
        case MenuEntry::Kind::title: out += "<" + e.text + ">"; break;
        // Submenus are written by the same function, so nested ones come out as nested brackets.
        case MenuEntry::Kind::submenu: out += ">" + e.text + "(" + describe(e.submenu) + ")"; break;
        case MenuEntry::Kind::item:
            out += (e.checked ? "*" : "") + e.text + "=" + std::to_string(e.command);
            break;
        }
    }
    return out;
}

TEST(DropListMenu, BuildsTheMenuAndReportsTheChoice)
{
    struct Row {
        const char* what;
        uint32_t flags;
        const char* entries;
        int perColumn;
        std::string menu;
        int32_t answer;
        int selected;    // selectable index after the choice
        int raw;         // raw position after the choice
        size_t reports;
    };
    // Commands are raw positions. In the first row the separator is 1 and the column break 3, so
    // Three has command 4, but it is the third selectable item and has index 2. The last row has
    // the first item selected as well, yet shows no star, because its flags leave out check marks.
    const Row rows[] = {
        {"separator and column break", LabelFlag::checkMarks, "One|-|Two|^|Three", -1, "*One=0 - Two=2 | Three=4", 4, 2, 4,
            1},
        {"grayed and title lines", LabelFlag::checkMarks, "-TShapes|Saw|-GNoise|Sine", -1, "<Shapes> Saw=1 [Noise] Sine=3", 3,
            2, 3, 1},
        {"closed without a choice", LabelFlag::checkMarks, "a|b", -1, "*a=0 b=1", -1, 0, 0, 0},
        {"a number past 65535 is no choice", LabelFlag::checkMarks, "a|b", -1, "*a=0 b=1", 70000, 0, 0, 0},
        {"columns of two", 0, "a|b|c|d|e", 2, "a=0 b=1 | c=2 d=3 | e=4", 1, 1, 1, 1},
    };
    for (const Row& row : rows) {
        ScriptedMenus menus;
        // The answer has to be queued before the click, since the menu is shown and answered while
        // the click is handled.
        menus.presenter.answers.push_back(row.answer);
        Bench bench;
        ValueLog log;
        auto* list = bench.add(std::make_unique<DropList>(Rect{10, 10, 110, 30}, &log, nullptr, nullptr, row.flags));
        ASSERT_TRUE(list->setEntries(row.entries, -1));
        list->setItemsPerColumn(row.perColumn);
        bench.click(50, 20);
        ASSERT_EQ(menus.presenter.shown.size(), 1u) << row.what;
        EXPECT_EQ(describe(menus.presenter.shown[0]), row.menu) << row.what;
        EXPECT_EQ(list->getSelected(nullptr, false), row.selected) << row.what;
        EXPECT_EQ(list->getSelected(nullptr, true), row.raw) << row.what;
        EXPECT_EQ(log.values.size(), row.reports) << row.what;
        // No edit may stay open once the menu is closed, whether or not something was chosen.
        EXPECT_EQ(bench.frame->editingView(), nullptr);
        // The menu opens below the control (window at 0, 0 here).
        EXPECT_EQ(menus.presenter.anchors[0], (Point{10, 30})) << row.what;
    }
}

TEST(DropListMenu, SubmenusNumberDepthFirstAndReportTheirOwnList)
{
    ScriptedMenus menus;
    Bench bench;
    ValueLog log;
    DropList sub(Rect{}, nullptr, nullptr, nullptr, 0);
    sub.setEntries("x|y", -1);
    auto* list = bench.add(std::make_unique<DropList>(Rect{10, 10, 110, 30}, &log, nullptr, nullptr, 0));
    list->setEntries("a", -1);
    list->addSubmenu(&sub, "More");
    // With -1 the entries are added at the end: "a" and the submenu stay in place before "b".
    list->setEntries("b", -1);
    // The outer list numbers its own entries first, the submenu's entry included: a = 0, More = 1,
    // b = 2. The submenu goes on from 3, so 4 is its position 4 - 3 = 1.
    menus.presenter.answers.push_back(4); // y
    bench.click(50, 20);
    EXPECT_EQ(describe(menus.presenter.shown[0]), "a=0 >More(x=3 y=4) b=2");
    EXPECT_EQ(list->lastChoiceOwner(), &sub);
    EXPECT_EQ(sub.selectedPosition(), 1);
    EXPECT_EQ(list->selectedPosition(), 0);
    // The submenu's list has no listener of its own, so this report comes through the outer list.
    EXPECT_EQ(log.values.size(), 1u);
}

TEST(DropListMenu, ContextListOpensOnTheRightButtonAtTheClick)
{
    ScriptedMenus menus;
    Bench bench;
    auto made = std::make_unique<DropList>(Rect{20, 20, 120, 80}, nullptr, nullptr, nullptr,
        LabelFlag::contextLook | LabelFlag::checkMarks);
    made->setMouseButtons(MouseButton::right);
    auto* list = bench.add(std::move(made));
    list->setEntries("Copy|Paste", -1);
    // Without the fixed position the menu opens at the pointer and not below the control.
    list->setFixedPosition(false);
    bench.click(50, 40); // left: not for this list
    EXPECT_TRUE(menus.presenter.shown.empty());
    bench.click(50, 40, kRight);
    ASSERT_EQ(menus.presenter.shown.size(), 1u);
    // The point (150, 90) compared below lies outside the list, which ends at (120, 80), but
    // inside the 200 x 100 frame.
    EXPECT_EQ(menus.presenter.anchors[0], (Point{50, 40})); // click (30, 20) + the top-left
    // Drawn as nothing: its pixels are those of the empty frame around it.
    EXPECT_EQ(bench.pixel(50, 40), bench.pixel(150, 90));
}

TEST(DropListItems, SelectionChecksAndValuesFollowTheirItems)
{
    DropList list(Rect{0, 0, 100, 20}, nullptr, nullptr, nullptr, LabelFlag::checkMarks);
    list.setEntries("a|b|c", -1);
    list.setItemValue(1, 11);
    list.setItemChecked(1, true);
    list.selectItem(1, true);
    // Inserting in front moves "b" from 1 to 2; its value, its check and the selection must move
    // along with it.
    list.insertItem("first", 0);
    EXPECT_EQ(list.getItemValue(2), 11);
    EXPECT_TRUE(list.isItemChecked(2));
    char text[DropList::kItemBytes];
    EXPECT_EQ(list.getSelected(text, true), 2);
    EXPECT_STREQ(text, "b");
    list.removeItem(0); // the item before the selection
    EXPECT_EQ(list.getSelected(text, true), 1);
    EXPECT_STREQ(text, "b");
    EXPECT_EQ(list.getSelectedValue(), 11);
    // The search ignores case, and its second argument makes it select what it finds. A text that
    // is not there gives the item count, here 3, and not -1.
    EXPECT_EQ(list.findItem("C", true), 2);
    EXPECT_EQ(list.selectedPosition(), 2);
    EXPECT_EQ(list.findItem("zzz", false), 3);
    EXPECT_FALSE(list.removeItem(3));
    EXPECT_FALSE(list.selectItem(3, false));
    EXPECT_FALSE(list.selectItem(-1, true));
    list.removeAll();
    // An empty list has no selection, which reads as -1 and not as 0.
    EXPECT_EQ(list.getSelected(nullptr, false), -1);
    EXPECT_EQ(list.itemCount(), 0);
}

TEST(DropListItems, MultiModeIsACheckMask)
{
    ScriptedMenus menus;
    Bench bench;
    ValueLog log;
    auto* list = bench.add(std::make_unique<DropList>(Rect{10, 10, 110, 30}, &log, nullptr, nullptr,
        LabelFlag::checkMarks | LabelFlag::multiCheck));
    list->setEntries("a|b|c", -1);
    // Bit n stands for item n: 0x5 has bits 0 and 2 set, so a and c are checked.
    list->setIntValue(0x5);
    EXPECT_TRUE(list->isItemChecked(0));
    EXPECT_FALSE(list->isItemChecked(1));
    // A choice flips one bit: item 1 turns 0x5 into 0x7, then item 0 turns 0x7 into 0x6. Each of
    // the two is reported.
    menus.presenter.answers = {1, 0};
    bench.click(50, 20);
    EXPECT_EQ(describe(menus.presenter.shown[0]), "*a=0 b=1 *c=2");
    bench.click(50, 20);
    EXPECT_EQ(list->getIntValue(), 0x6);
    EXPECT_EQ(log.ints, (std::vector<int32_t>{0x7, 0x6}));
    // Items past bit 31 have no bit: setting and reading stop there.
    for (int i = 3; i < 40; ++i)
        list->insertItem("more", -1);
    list->setItemChecked(35, true);
    // Bits 0 and 31. Bit 31 is the sign bit of the integer value, so the reading below is compared
    // as unsigned.
    list->setIntValue(int32_t(0x80000001u));
    EXPECT_TRUE(list->isItemChecked(31));
    EXPECT_FALSE(list->isItemChecked(35));
    EXPECT_EQ(uint32_t(list->getIntValue()), 0x80000001u);
}

TEST(DropListItems, IndexMapsAndCuts)
{
    const uint8_t map[] = {7, 3, 5};
    DropList list(Rect{0, 0, 100, 20}, nullptr, nullptr, nullptr, 0);
    list.setEntries("a|b|c|d|e|f|g|h", -1);
    // With a map, indexes are looked up among its entries: 3 is found at position 1, and reading
    // position 1 gives 3 back.
    list.setIndexMap(map, 3);
    EXPECT_TRUE(list.selectItem(3, false)); // map position 1
    EXPECT_EQ(list.selectedPosition(), 1);
    EXPECT_EQ(list.getSelected(nullptr, false), 3);
    // No map entry holds 6: nothing changes, rather than a position past the list.
    EXPECT_FALSE(list.selectItem(6, false));
    EXPECT_EQ(list.selectedPosition(), 1);
    // Taken away before items are added, so that the calls below work on plain positions again.
    list.setIndexMap(nullptr, 0);

    const std::string longText(300, 'z');
    list.insertItem(longText.c_str(), 0);
    EXPECT_EQ(std::string(list.getItemText(0, nullptr)), std::string(255, 'z'));
    EXPECT_TRUE(list.setItemText(1, longText.c_str()));
    EXPECT_EQ(std::strlen(list.getItemText(1, nullptr)), 255u);
    // Fills the list up to its limit; each of these must succeed for the refusal after the loop to
    // mean anything.
    for (int i = list.itemCount(); i < DropList::kMaxItems; ++i)
        ASSERT_TRUE(list.insertItem("x", -1));
    EXPECT_FALSE(list.insertItem("one too many", -1));
}

TEST(DropListItems, WheelStepsWrap)
{
    struct Row {
        int start;
        float distance;
        int steps;
        int expected;
    };
    // Five selectable items: away from the user goes to the previous one.
    const Row rows[] = {{4, -1.0f, 3, 2}, {0, 1.0f, 1, 4}, {4, -1.0f, 1, 0}, {2, 2.0f, 1, 0}};
    for (const Row& row : rows) {
        Bench bench;
        ValueLog log;
        auto* list = bench.add(std::make_unique<DropList>(Rect{10, 10, 110, 30}, &log, nullptr, nullptr, 0));
        list->setEntries("a|-|b|c|d|e", -1);
        list->selectItem(row.start, false);
        list->setDirty(false);
        for (int i = 0; i < row.steps; ++i)
            bench.wheel(50, 20, row.distance);
        EXPECT_EQ(list->getSelected(nullptr, false), row.expected) << row.start << " " << row.distance;
    }
}

} // namespace
} // namespace orvan
