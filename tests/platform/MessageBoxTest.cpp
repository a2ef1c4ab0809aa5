/*
 * Calls messageBox with a presenter that records instead of showing anything, and checks how
 * flags, texts and answers pass through. The presenter is set for the whole program, so the
 * fixture installs its own before each test and removes it afterwards; left in place, it would
 * point to a destroyed object.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/HeadlessMessageBox.h"

using namespace orvan;

namespace {

class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override { setMessageBoxPresenter(&headless); }
    void TearDown() override { setMessageBoxPresenter(nullptr); }
    HeadlessMessageBox headless;
};

TEST_F(MessageBoxTest, FlagsChooseIconAndButtons)
{
    struct Case {
        unsigned flags;
        MessageBoxIcon icon;
        MessageBoxButtons buttons;
        // With no answer scripted, a box that has only an ok button gives 1 and one with a choice
        // gives 0.
        int unscriptedAnswer;
    } cases[] = {
        {0x10001, MessageBoxIcon::error, MessageBoxButtons::ok, 1},
        {0x10004, MessageBoxIcon::error, MessageBoxButtons::yesNo, 0},
        {0x20001, MessageBoxIcon::warning, MessageBoxButtons::ok, 1},
        {0x20004, MessageBoxIcon::warning, MessageBoxButtons::yesNo, 0},
        {0x40004, MessageBoxIcon::warning, MessageBoxButtons::yesNo, 0},
        {0x30002, MessageBoxIcon::warning, MessageBoxButtons::okCancel, 0}, // warning wins
        {0, MessageBoxIcon::none, MessageBoxButtons::ok, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageBoxIcon(c.flags), c.icon) << std::hex << c.flags;
        EXPECT_EQ(messageBoxButtons(c.flags), c.buttons) << std::hex << c.flags;
        EXPECT_EQ(messageBox(c.flags, "T", "%s", "x"), c.unscriptedAnswer) << std::hex << c.flags;
    }
}

TEST_F(MessageBoxTest, RecordsFormattedTextsAndGivesScriptedAnswers)
{
    headless.scriptAnswer(1);
    // Answers are used up in the order given. This one goes to an ok box, which would give 1 by
    // itself, so the 0 shows that the script wins.
    headless.scriptAnswer(0);
    // The last argument contains a %s of its own, which must survive: formatting the finished text
    // a second time would read it as a directive.
    EXPECT_EQ(messageBox(0x10004, "ERR_NO_CONTENT_H", "Folders: %d, %s", 3, "a%sb"), 1);
    EXPECT_EQ(messageBox(0x20001, "Title", "%s", "plain"), 0);
    const auto calls = headless.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].flags, 0x10004u);
    EXPECT_EQ(calls[0].title, "ERR_NO_CONTENT_H");
    EXPECT_EQ(calls[0].text, "Folders: 3, a%sb");
    EXPECT_EQ(calls[1].text, "plain");
}

TEST_F(MessageBoxTest, LongTextsAreCutAtACharacterBoundary)
{
    // The first 2-byte character ends exactly at 1,021 + 2 = 1,023 and stays; the second is
    // dropped whole.
    std::string text(1021, 'a');
    text += "\xC3\xA9\xC3\xA9"; // two 2-byte characters across the 1,023-byte limit
    messageBox(0, "t", "%s", text.c_str());
    const std::string shown = headless.calls().back().text;
    EXPECT_EQ(shown, std::string(1021, 'a') + "\xC3\xA9");

    const std::string exact(1023, 'b');
    messageBox(0, exact.c_str(), "%s", exact.c_str());
    EXPECT_EQ(headless.calls().back().text, exact);
    EXPECT_EQ(headless.calls().back().title, exact);
}

TEST(MessageBoxDefault, WithoutAPresenterTheBuiltInOneAnswers)
{
    // Set here as well, so the test does not depend on what ran before it.
    setMessageBoxPresenter(nullptr);
    EXPECT_EQ(messageBox(0x10001, "t", "%s", "x"), 1);
    EXPECT_EQ(messageBox(0x10004, "t", "%s", "x"), 0);
}

} // namespace
