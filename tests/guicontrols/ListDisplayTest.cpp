/*
 * Checks the scrolling list: its scrollbar sizes, keys, mouse, entries, context menu and renaming
 * in place. Apart from the entry tests, which need no frame, the tests use a list 170 px high with
 * rows of 17 px, so ten rows are visible and most expected numbers follow from that. Mouse input
 * goes through the bench; navigation keys go straight to the list, while text typed during a
 * rename goes through the port to whichever view has the key focus. The listener's log shows which
 * actions are reported and which stay quiet.
 */
#include "ControlHarness.h"

#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/PopupMenu.h"
#include "gui/TextEdit.h"
#include "platform/window/X11KeyMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvan {
namespace {

using namespace test;

struct ListBench {
    Bench bench{200, 200};
    ValueLog log;
    ListDisplay* list;

    explicit ListBench(int entries)
    {
        list = bench.add(std::make_unique<ListDisplay>(Rect{0, 0, 100, 170}, &log));
        for (int i = 0; i < entries; ++i)
            list->addEntry(("entry " + std::to_string(i)).c_str(), 0, -1);
        bench.frame->redrawDirty(nullptr);
    }
    void key(uint8_t virt)
    {
        // Handed to the list directly, so it works without the list having the key focus.
        vst::VstKeyCode k{0, virt, 0};
        list->onKeyDown(k);
    }
};

TEST(ListDisplayGeometry, ScrollbarAndThumb)
{
    struct Row {
        int entries;
        bool scrollbar;
        int32_t thumb;
        float pageStep;
    };
    // The thumb is 168 px times the visible share, rounded: 168 * 10 / 11 = 152.7 gives 153, and
    // 10 of 100 gives 17. For 1000 entries it would be 1.68 px and is held at 10. A page is ten
    // rows of those that can scroll out of view: 10 / (100 - 10) for 100 entries.
    const Row rows[] = {
        {0, false, 168, 0.0f},
        {9, false, 168, 0.0f},
        // As many entries as rows: nothing to page through (and no division by zero).
        {10, true, 168, 0.0f},
        {11, true, 153, 10.0f},
        {100, true, 17, 10.0f / 90.0f},
        {1000, true, 10, 10.0f / 990.0f},
    };
    for (const Row& row : rows) {
        ListBench s(row.entries);
        EXPECT_EQ(s.list->visibleRows(), 10);
        EXPECT_EQ(s.list->hasScrollbar(), row.scrollbar) << row.entries;
        EXPECT_EQ(s.list->thumbLength(), row.thumb) << row.entries;
        EXPECT_FLOAT_EQ(s.list->pageStep(), row.pageStep) << row.entries;
        // Both arguments are out of range on purpose: the index must stop at the last entry, or at
        // 0 in an empty list, and the position must remain a finite number even where nothing can
        // scroll.
        s.list->selectIndex(2000); // past the list: the last entry
        s.list->scrollTo(-1);
        EXPECT_TRUE(std::isfinite(s.list->scrollPosition())) << row.entries;
        EXPECT_EQ(s.list->getSelectedIndex(), row.entries > 0 ? row.entries - 1 : 0);
    }
}

TEST(ListDisplayKeys, MoveTheSelectionQuietlyAndScroll)
{
    ListBench s(100);
    s.list->selectIndex(0);
    struct Step {
        uint8_t key;
        int selected;
        int firstVisible;
    };
    // Each step goes on from the one before, so their order matters. The list scrolls just far
    // enough: selecting 11 shows rows 2 to 11, 98 is still in view after 99, and 88 lies above the
    // view and becomes its first row.
    const Step steps[] = {
        {VstKey::down, 1, 0}, {VstKey::pageDown, 11, 2}, {VstKey::end, 99, 90}, {VstKey::up, 98, 90},
        {VstKey::pageUp, 88, 88}, {VstKey::home, 0, 0}, {VstKey::up, 0, 0},
    };
    for (const Step& step : steps) {
        s.key(step.key);
        s.bench.frame->redrawDirty(nullptr);
        EXPECT_EQ(s.list->getSelectedIndex(), step.selected) << int(step.key);
        EXPECT_EQ(s.list->firstVisible(), step.firstVisible) << int(step.key);
    }
    EXPECT_TRUE(s.log.values.empty());
    // Moving the selection by key is not reported; the right key activates the entry, which is.
    s.key(VstKey::right);
    EXPECT_EQ(s.log.values.size(), 1u);
    EXPECT_TRUE(s.list->wasActivated());
    vst::VstKeyCode enter{0, VstKey::enter, 0};
    // Enter is not used by the list, and it says so by its result.
    EXPECT_FALSE(s.list->onKeyDown(enter));
}

TEST(ListDisplayMouse, ClicksSelectAndDoubleClicksActivate)
{
    ListBench s(5);
    // Five pixels into a row: 39 / 17 gives row 2.
    s.bench.click(20, 17 * 2 + 5);
    EXPECT_EQ(s.list->getSelectedIndex(), 2);
    EXPECT_FALSE(s.list->wasActivated());
    s.bench.doubleClick(20, 17 * 3 + 5);
    EXPECT_EQ(s.list->getSelectedIndex(), 3);
    EXPECT_TRUE(s.list->wasActivated());
    EXPECT_EQ(s.log.values.size(), 4u); // two selections, the second click, the activation
    s.bench.click(20, 150); // below the last row
    EXPECT_FALSE(s.list->isSelectionActive());
    // The click on empty space only switches the selection off; the index itself is kept.
    EXPECT_EQ(s.list->getSelectedIndex(), 3);
}

TEST(ListDisplayMouse, ThumbAndPagesOnlyWithAScrollbar)
{
    ListBench few(3);
    // The same x lies on the scrollbar once there is one; with three entries a press there must
    // not start a thumb drag.
    few.bench.down(96, 20);
    EXPECT_EQ(few.bench.frame->capturedView(), nullptr);
    few.bench.up(96, 20);

    ListBench s(100);
    s.bench.click(96, 150); // below the thumb: one page on
    EXPECT_FLOAT_EQ(s.list->scrollPosition(), 10.0f / 90.0f);
    // The thumb has moved down with the page, so this point is now above it.
    s.bench.click(96, 2); // above: back
    EXPECT_FLOAT_EQ(s.list->scrollPosition(), 0.0f);
    s.bench.down(96, 5);
    EXPECT_EQ(s.bench.frame->capturedView(), s.list);
    // 168 px less the 17 px thumb leave 151 px of travel, so this move covers the whole way from 0
    // to 1.
    s.bench.move(96, 5 + 151);
    s.bench.up(96, 5 + 151);
    EXPECT_FLOAT_EQ(s.list->scrollPosition(), 1.0f);
    s.bench.wheel(50, 50, 1.0f);
    // One wheel step is 0.6 of a page, which is 6 of the 90 rows that can scroll.
    EXPECT_NEAR(s.list->scrollPosition(), 1.0f - 0.6f * 10.0f / 90.0f, 1e-6f);
}

TEST(ListDisplayEntries, SortFindAndCut)
{
    ListDisplay list(Rect{0, 0, 100, 170}, nullptr);
    list.addEntry("b10", 2, -1);
    list.addEntry("a", 1, -1);
    list.addEntry("b9", 2, -1);
    // The number given to addEntry() leads the stored name as a byte and is sorted on first.
    // Digits compare as numbers after that, which puts b9 before b10.
    list.sort(nullptr);
    EXPECT_EQ(list.entryName(0), std::string("\x01") + "a");
    EXPECT_EQ(list.entryName(1), std::string("\x02") + "b9");
    EXPECT_EQ(list.entryName(2), std::string("\x02") + "b10");
    EXPECT_EQ(list.findEntry("B9", 2), 1);
    EXPECT_EQ(list.findEntry("b9", 1), -1);
    // The literal is split because B, 1 and 0 are hex digits too and would be read as part of the
    // escape.
    EXPECT_EQ(list.findEntryByName("\x02" "B10"), 2);
    // Not found gives the entry count here, whereas findEntry() gives -1.
    EXPECT_EQ(list.findEntryByName("zz"), 3);
    const std::string longName(300, 'n');
    list.setDetailText(0, longName.c_str());
    EXPECT_EQ(std::string(list.getDetailText(0, nullptr)).size(), ListDisplay::kMaxDetail);
    EXPECT_TRUE(list.replaceEntry(0, longName.c_str(), 1, 0));
    // The leading byte comes on top of the name limit.
    EXPECT_EQ(list.entryName(0).size(), 1 + ListDisplay::kMaxName);
    EXPECT_FALSE(list.replaceEntry(3, "x", 0, 0));
    list.selectIndex(2);
    // The selected last entry goes, so the selection moves back to the new last one.
    list.removeEntry(2);
    EXPECT_EQ(list.getSelectedIndex(), 1);
    list.removeEntry(7); // nothing
    EXPECT_EQ(list.entryCount(), 2);
}

TEST(ListDisplayMenu, ARightClickSelectsAndOpensTheContextMenu)
{
    ScriptedMenuPresenter presenter;
    setMenuPresenter(&presenter);
    presenter.answers.push_back(1);
    ListBench s(5);
    s.list->setFullName("Browser.presets");
    s.list->setContextEntries("Rename|Delete");
    s.bench.click(30, 17 * 2 + 4, kRight);
    // Uninstalled before the first assertion, which may leave the test early and would otherwise
    // leave the presenter set after it is destroyed.
    setMenuPresenter(nullptr);
    EXPECT_EQ(s.list->getSelectedIndex(), 2);
    ASSERT_EQ(presenter.anchors.size(), 1u);
    EXPECT_EQ(presenter.anchors[0], (Point{30, 17 * 2 + 4}));
    ASSERT_EQ(s.log.values.size(), 2u); // the selection, then the choice (from the menu's list)
    EXPECT_EQ(s.log.ints[1], 1);
    EXPECT_EQ(s.bench.frame->viewCount(), 1); // the menu's list is gone again
}

TEST(ListDisplayRename, EditsTheSelectedName)
{
    ValueLog renamed; // outlives the frame, whose closing ends an open rename
    ListBench s(5);
    s.list->selectIndex(1);
    s.list->beginRename(&renamed, true);
    TextEdit* editor = s.list->renameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_EQ(s.bench.frame->keyFocus(), editor);
    // Covers just the row being renamed: entry 1 lies between 17 and 34.
    EXPECT_EQ(editor->viewSize(), (Rect{1, 17, 90, 34}));
    for (uint32_t c : {'a', '/', 'b'}) {
        vst::VstKeyCode k{int32_t(c), 0, 0};
        PortEvent e;
        e.kind = PortEvent::Kind::keyDown;
        e.key = k;
        s.bench.port->inject(e);
    }
    PortEvent enter;
    enter.kind = PortEvent::Kind::keyDown;
    enter.key = vst::VstKeyCode{0, VstKey::enter, 0};
    s.bench.port->inject(enter);
    s.bench.frame->idle();
    // The typed text replaces the old name, and the slash is turned into an underscore. The editor
    // is read before endRename(), which takes it out of the frame.
    EXPECT_STREQ(editor->getText(nullptr, 0), "a_b");
    EXPECT_EQ(renamed.values.size(), 1u);
    EXPECT_TRUE(s.list->endRename());
    EXPECT_EQ(s.bench.frame->viewCount(), 1);
    // A second rename while the first is still open in the frame replaces it.
    s.list->beginRename(&renamed, false);
    s.list->setSelectionActive(true);
    // The list and one editor.
    EXPECT_EQ(s.bench.frame->viewCount(), 2);
}

} // namespace
} // namespace orvan
