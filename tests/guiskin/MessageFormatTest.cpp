/*
 * Checks that formatMessage fills a printf-like format from typed arguments when the conversions
 * fit them, and otherwise returns the format unchanged.
 */
#include "gui/skin/MessageFormat.h"

#include <gtest/gtest.h>

namespace orvan {
namespace {

TEST(MessageFormat, FitsConversionsAreFilledOthersShownAsTheyStand)
{
    struct Case {
        const char* format;
        std::string expected;
    };
    // Every row gets the same arguments: Night, 2, 3, 0. In the second, Night is padded to six
    // characters and 2 to three, and %% gives one percent sign.
    const Case cases[] = {
        {"Skin %s needs version %d.%d.%d", "Skin Night needs version 2.3.0"},
        {"%-6s|%3d%%", "Night |  2%"},
        {"only %s", "only Night"},       // fewer conversions than arguments
        {"100%% sure", "100% sure"},
        {"%s %s %s %s %s", "%s %s %s %s %s"}, // more conversions than arguments
        {"%d is no text", "%d is no text"},   // kinds in the wrong order
        {"%n writes", "%n writes"},
        {"%x or %p", "%x or %p"},
        {"%.100s", "%.100s"},
        {"%999s", "%999s"},
        {"trailing %", "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatMessage(c.format, {"Night", 2, 3, 0}), c.expected) << c.format;
}

TEST(MessageFormat, LongTextArgumentsAreNotCut)
{
    // Long enough to expose a fixed-size buffer in the formatter.
    const std::string name(5000, 'n');
    EXPECT_EQ(formatMessage("<%s>", {name}), "<" + name + ">");
    EXPECT_EQ(formatMessage(nullptr, {name}), "");
}

} // namespace
} // namespace orvan
