/*
 * Checks text entry at three levels: a line editor fed key codes directly, then a text field and a
 * number field inside a bench window. The bench tests inject mouse and key events through the port
 * and let the frame idle before they look at the outcome. An edit there opens with a click or
 * double click, takes keys, and ends with Enter, Escape or a loss of focus. The result is read
 * from the field, and a log counts what the listener heard.
 */
#include "ControlHarness.h"

#include "gui/LineEditor.h"
#include "gui/NumberEdit.h"
#include "gui/TextEdit.h"
#include "platform/window/X11KeyMap.h"

#include <gtest/gtest.h>

#include <string>

namespace orvan {
namespace {

using namespace test;

vst::VstKeyCode virtualKey(uint8_t virt, uint8_t modifier = 0)
{
    return vst::VstKeyCode{0, virt, modifier};
}

vst::VstKeyCode character(uint32_t c)
{
    return vst::VstKeyCode{int32_t(c), 0, 0};
}

// Idles once after the whole batch, so no test sees the state between two keys.
void type(Bench& bench, const std::vector<vst::VstKeyCode>& keys)
{
    for (const vst::VstKeyCode& k : keys) {
        PortEvent e;
        e.kind = PortEvent::Kind::keyDown;
        e.key = k;
        bench.port->inject(e);
    }
    bench.frame->idle();
}

std::vector<vst::VstKeyCode> text(const std::u32string& s)
{
    std::vector<vst::VstKeyCode> keys;
    for (char32_t c : s)
        keys.push_back(character(uint32_t(c)));
    return keys;
}

const vst::VstKeyCode kEnter = virtualKey(VstKey::enter), kEscape = virtualKey(VstKey::escape),
                      kBack = virtualKey(VstKey::back), kDelete = virtualKey(VstKey::del),
                      kKeyLeft = virtualKey(VstKey::left), kKeyRight = virtualKey(VstKey::right),
                      kHome = virtualKey(VstKey::home), kEnd = virtualKey(VstKey::end),
                      kShiftLeft = virtualKey(VstKey::left, VstKey::modShift),
                      kShiftHome = virtualKey(VstKey::home, VstKey::modShift),
                      kShiftRight = virtualKey(VstKey::right, VstKey::modShift);

// Caret and anchor are byte offsets into the UTF-8 text; equal values mean nothing is selected. In
// the cursor-key row U+00E4 fills bytes 0 and 1 and the euro sign bytes 2 to 4, so Right stops at
// 2, Shift+Right selects up to 5, and Delete removes three bytes.
TEST(LineEditorKeys, EditsTheLine)
{
    struct Row {
        const char* what;
        const char* start; // opens with everything selected
        std::vector<vst::VstKeyCode> keys;
        std::string text;
        size_t caret;
        size_t anchor;
    };
    // The opening selection changes what the first key does: Right on "abc" just collapses it to
    // offset 3, Left then gives 2, and Backspace takes the b and leaves the caret at 1.
    const Row rows[] = {
        {"typing replaces the selection", "old", text(U"new"), "new", 3, 3},
        {"left ends the selection at its start", "abc", {kKeyLeft}, "abc", 0, 0},
        {"right ends it at its end", "abc", {kKeyRight, kKeyLeft, kBack}, "ac", 1, 1},
        {"home and end", "abc", {kHome, character('x'), kEnd, character('y')}, "xabcy", 5, 5},
        {"backspace and delete", "abcd", {kHome, kKeyRight, kDelete, kEnd, kBack}, "ac", 2, 2},
        {"at the ends nothing goes", "ab", {kHome, kBack, kEnd, kDelete}, "ab", 2, 2},
        {"shift extends", "abcd", {kEnd, kShiftLeft, kShiftLeft, character('Z')}, "abZ", 3, 3},
        {"shift home selects to the start", "abcd", {kEnd, kKeyLeft, kShiftHome, kDelete}, "d", 0, 0},
        {"a backspace erases a whole code point", "a\u00e4\u20ac", {kEnd, kBack, kBack}, "a", 1, 1},
        {"cursor keys step over code points", "\u00e4\u20ac\U0001F600", {kHome, kKeyRight, kShiftRight, kDelete},
            "\u00e4\U0001F600", 2, 2},
        {"UTF-8 characters are encoded", "", text(U"\u00e9\u20ac\U0001F3B9"), "\u00e9\u20ac\U0001F3B9", 9, 9},
        {"control characters are refused", "", {character(7), character(0x7F), character('k')}, "k", 1, 1},
    };
    for (const Row& row : rows) {
        LineEditor editor(255);
        editor.open(row.start);
        for (const vst::VstKeyCode& k : row.keys)
            editor.key(k);
        EXPECT_EQ(editor.text(), row.text) << row.what;
        EXPECT_EQ(editor.caret(), row.caret) << row.what;
        EXPECT_EQ(editor.anchor(), row.anchor) << row.what;
    }
    LineEditor editor(255);
    editor.open("");
    EXPECT_EQ(editor.key(kEnter), LineEditor::KeyResult::accept);
    // The keypad's Enter has its own virtual code and must accept like the main one.
    EXPECT_EQ(editor.key(virtualKey(VstKey::numpadEnter)), LineEditor::KeyResult::accept);
    EXPECT_EQ(editor.key(kEscape), LineEditor::KeyResult::cancel);
}

TEST(LineEditorKeys, HoldsAtMostItsBytes)
{
    LineEditor editor(4);
    editor.open("abcdef");
    EXPECT_EQ(editor.text(), "abcd");
    // End drops the selection made by open(); otherwise the x would replace the four selected
    // bytes and fit.
    editor.key(kEnd);
    EXPECT_FALSE(editor.insert('x'));
    editor.open("ab\u20ac"); // 5 bytes: the cut keeps whole code points
    EXPECT_EQ(editor.text(), "ab");
    editor.key(kEnd);
    // U+00E9 takes two bytes, so 2 + 2 fills the limit of 4 exactly and even a one-byte character
    // is refused next.
    EXPECT_TRUE(editor.insert(0xE9));
    EXPECT_FALSE(editor.insert('x'));
    EXPECT_EQ(editor.text(), "ab\u00e9");
}

struct EditBench {
    Bench bench{200, 100};
    ValueLog log;
    TextEdit* edit;

    explicit EditBench(uint32_t flags = 0, const char* initial = "start")
    {
        edit = bench.add(std::make_unique<TextEdit>(Rect{10, 10, 110, 30}, &log, initial, nullptr, flags));
    }
    void open()
    {
        if (edit->flags() & LabelFlag::doubleClickEdit)
            bench.doubleClick(50, 20);
        else
            bench.click(50, 20);
    }
};

// A report and a change are separate results: with commit always, Enter on untouched text reports
// once while wasChanged() stays false. Escape reports nothing even with that flag set. The text
// 100%s must come back unformatted.
TEST(TextEditSession, OpensCommitsAndCancels)
{
    struct Row {
        const char* what;
        std::vector<vst::VstKeyCode> keys;
        bool commitAlways;
        const char* text;
        size_t reports;
        bool changed;
    };
    const Row rows[] = {
        {"typing and Enter reports once", [] { auto k = text(U"new"); k.push_back(kEnter); return k; }(), false, "new", 1,
            true},
        {"Enter without a change reports nothing", {kEnd, kEnter}, false, "start", 0, false},
        {"unless commit always", {kEnd, kEnter}, true, "start", 1, false},
        {"Escape keeps the old text", [] { auto k = text(U"zzz"); k.push_back(kEscape); return k; }(), true, "start", 0,
            false},
        {"a percent sign is kept", [] { auto k = text(U"100%s"); k.push_back(kEnter); return k; }(), false, "100%s", 1,
            true},
        {"file-name characters become underscores", [] { auto k = text(U"a/b:c"); k.push_back(kEnter); return k; }(),
            false, "a_b_c", 1, true},
    };
    for (const Row& row : rows) {
        EditBench s;
        s.edit->setCommitAlways(row.commitAlways);
        s.open();
        ASSERT_TRUE(s.edit->isEditing()) << row.what;
        EXPECT_EQ(s.bench.frame->editingView(), s.edit);
        EXPECT_EQ(s.bench.frame->keyFocus(), s.edit);
        EXPECT_TRUE(s.bench.port->keyFocus());
        type(s.bench, row.keys);
        EXPECT_FALSE(s.edit->isEditing()) << row.what;
        EXPECT_STREQ(s.edit->getText(nullptr, 0), row.text) << row.what;
        EXPECT_EQ(s.log.values.size(), row.reports) << row.what;
        EXPECT_EQ(s.edit->wasChanged(), row.changed) << row.what;
        // However the edit ended, it must release the frame's editing view and the port's keyboard
        // focus, both taken when it opened.
        EXPECT_EQ(s.bench.frame->editingView(), nullptr);
        EXPECT_FALSE(s.bench.port->keyFocus()) << row.what;
    }
}

// Both ways out commit as Enter does: the typed text stays and the listener hears of it exactly
// once.
TEST(TextEditSession, ClickElsewhereOrFocusLossAccepts)
{
    for (int way = 0; way < 2; ++way) {
        EditBench s;
        s.open();
        type(s.bench, text(U"typed"));
        if (way == 0) {
            s.bench.click(150, 80);
        } else {
            PortEvent e;
            e.kind = PortEvent::Kind::focusLost;
            s.bench.port->inject(e);
            s.bench.frame->idle();
        }
        EXPECT_FALSE(s.edit->isEditing()) << way;
        EXPECT_STREQ(s.edit->getText(nullptr, 0), "typed") << way;
        EXPECT_EQ(s.log.values.size(), 1u) << way;
    }
}

TEST(TextEditSession, DoubleClickFlagNeedsTheSecondClick)
{
    EditBench single(0);
    single.bench.click(50, 20);
    EXPECT_TRUE(single.edit->isEditing());

    EditBench twice(LabelFlag::doubleClickEdit);
    twice.bench.click(50, 20);
    twice.bench.click(50, 20); // too late for a double click
    EXPECT_FALSE(twice.edit->isEditing());
    twice.bench.doubleClick(50, 20);
    EXPECT_TRUE(twice.edit->isEditing());
}

// The limit is 255 bytes. The opening selection lets xyz replace all the w's; of the 300 q's typed
// after it 252 fit and 48 are refused.
TEST(TextEditSession, LongTextsAreCut)
{
    EditBench s(LabelFlag::anyCharacter, "");
    const std::string three(300, 'w');
    s.edit->setTextLiteral(three.c_str());
    EXPECT_EQ(std::string(s.edit->getText(nullptr, 0)), std::string(255, 'w'));
    s.open();
    type(s.bench, text(U"xyz"));
    type(s.bench, {kEnd});
    type(s.bench, std::vector<vst::VstKeyCode>(300, character('q')));
    type(s.bench, {kEnter});
    EXPECT_EQ(std::string(s.edit->getText(nullptr, 0)), "xyz" + std::string(252, 'q'));
    // A bound text buffer of 8 bytes holds 7 characters.
    char buffer[8] = "bound";
    // The number joined to the binding type is the buffer's size with its closing zero, so the
    // write cuts the ten digits to seven.
    s.edit->bindVariable(buffer, BindType::text | 8);
    EXPECT_STREQ(s.edit->getText(nullptr, 0), "bound");
    s.edit->setTextLiteral("0123456789");
    s.edit->writeVariable();
    EXPECT_STREQ(buffer, "0123456");
}

struct NumberBench {
    Bench bench{200, 200};
    ValueLog log;
    NumberEdit* edit;

    NumberBench(int32_t minimum, int32_t maximum, int32_t precision)
    {
        edit = bench.add(std::make_unique<NumberEdit>(Rect{50, 90, 150, 110}, &log, nullptr));
        edit->setRange(minimum, maximum, precision);
    }
    // Types over the shown text and ends with Enter. A failed assertion leaves just this helper,
    // so the calling test still goes on to its own checks.
    void typeIn(const std::u32string& typed)
    {
        bench.doubleClick(100, 100);
        ASSERT_TRUE(edit->isEditing());
        auto keys = text(typed);
        keys.insert(keys.begin(), kBack); // clears the selected text
        keys.push_back(kEnter);
        type(bench, keys);
    }
};

// A plus sign is expected where the range reaches below zero: 5 in -12 to 12 gives "+5", while 127
// in 0 to 127 stays bare. Values count units of the last decimal, so -5 with precision 2 is
// "-0.05" and keeps its sign.
TEST(NumberEditText, FormatsTheIntegerValue)
{
    struct Row {
        int32_t minimum, maximum, precision, value;
        const char* shown;
    };
    const Row rows[] = {
        {-12, 12, 0, 0, "0"}, {-12, 12, 0, 5, "+5"}, {-12, 12, 0, -3, "-3"}, {0, 1000, 1, 235, "23.5"},
        {-100, 100, 2, -5, "-0.05"}, {-100, 100, 2, 50, "+0.50"}, {0, 127, 0, 127, "127"},
    };
    for (const Row& row : rows) {
        NumberBench s(row.minimum, row.maximum, row.precision);
        s.edit->setIntValue(row.value);
        EXPECT_STREQ(s.edit->getText(nullptr, 0), row.shown) << row.value;
    }
}

// Digits past the precision are dropped, not rounded: 2,37 with one decimal is 23.7 units and
// becomes 23. Values over the maximum are clamped. 1e9 would be 1e10 units here, more than an
// int32_t holds, so the clamp cannot wait until after the conversion.
TEST(NumberEditText, ParsesWhatIsTyped)
{
    // A name's index is its value, and the null pointer ends the list. Matching ignores case and
    // outer spaces, so "  on " gives 1.
    static const char* const names[] = {"Off", "On", nullptr};
    struct Row {
        const char* what;
        int32_t minimum, maximum, precision, start;
        bool useNames;
        std::u32string typed;
        int32_t value;
        const char* shown;
        // Enter on a text other than the shown one reports even if the value stays, as "abc" does.
        size_t reports;
    };
    const Row rows[] = {
        {"a comma is a decimal point", 0, 1000, 1, 235, false, U"2,37", 23, "2.3", 1},
        {"a point too", 0, 1000, 1, 0, false, U"50.09", 500, "50.0", 1},
        {"above the range", 0, 1000, 1, 0, false, U"1e9", 1000, "100.0", 1},
        {"signed", -12, 12, 0, 0, false, U"-7", -7, "-7", 1},
        {"not a number changes nothing but reports", 0, 127, 0, 12, false, U"abc", 12, "12", 1},
        {"the shown text again reports nothing", 0, 127, 0, 12, false, U"12", 12, "12", 0},
        {"a name with spaces", 0, 1, 0, 0, true, U"  on ", 1, "On", 1},
        {"no such name", 0, 1, 0, 0, true, U"maybe", 0, "Off", 1},
    };
    for (const Row& row : rows) {
        NumberBench s(row.minimum, row.maximum, row.precision);
        if (row.useNames) {
            s.edit->setEntryNames(names);
            s.edit->setShowEntryNames(true);
        }
        // Setting the value makes no report, so the count below comes from the typing alone.
        s.edit->setIntValue(row.start);
        s.typeIn(row.typed);
        EXPECT_EQ(s.edit->getIntValue(), row.value) << row.what;
        EXPECT_STREQ(s.edit->getText(nullptr, 0), row.shown) << row.what;
        EXPECT_EQ(s.log.values.size(), row.reports) << row.what;
    }
}

// The same 100 pixels upwards reach 63 with the plain left button but 8 with the right button or
// Shift. Dragging down from the minimum must hold at 0, not go negative.
TEST(NumberEditInput, DragsAndWheel)
{
    struct Row {
        const char* what;
        uint32_t button;
        uint32_t mods;
        int32_t up;
        int32_t value;
    };
    const Row rows[] = {
        {"100 px up", kLeft, 0, 100, 63},
        {"the right button is fine", kRight, 0, 100, 8},
        {"Shift is fine", kLeft, kShift, 100, 8},
        {"down stays at the minimum", kLeft, 0, -50, 0},
    };
    for (const Row& row : rows) {
        NumberBench s(0, 127, 0);
        s.bench.down(100, 100, row.button, row.mods);
        s.bench.move(100, 100 - row.up, row.mods);
        s.bench.up(100, 100 - row.up, row.button, row.mods);
        EXPECT_EQ(s.edit->getIntValue(), row.value) << row.what;
        EXPECT_FALSE(s.edit->isEditing());
    }
    NumberBench s(0, 127, 0);
    s.bench.wheel(100, 100, 1.0f);
    EXPECT_EQ(s.edit->getIntValue(), 12);
    EXPECT_STREQ(s.edit->getText(nullptr, 0), "12");
    // Ctrl acts on the press itself, before any release, and adds one single report after the
    // wheel's.
    s.bench.down(100, 100, kLeft, kCtrl);
    EXPECT_EQ(s.edit->getIntValue(), 63);
    EXPECT_EQ(s.log.ints, (std::vector<int32_t>{12, 63}));
}

} // namespace
} // namespace orvan
