/*
 * Checks the texts shown for a control's value and the lookup of message keys in the string lists,
 * with tables built by hand instead of a loaded skin.
 */
#include "SkinFixtures.h"

#include "gui/skin/SkinTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvan {
namespace {

TEST(SkinTexts, MouseOverTextsClampTheirTableIndex)
{
    MouseOverEntry table;
    table.display = "Mode: %s";
    table.type = MouseOverType::table;
    table.entries = {"Poly", "Mono", "Legato"};
    // Three entries split the range into thirds: 0.33 * 3 is 0.99 and gives entry 0, 0.34 * 3 is
    // 1.02 and gives entry 1. 1.0 would give 3, so it is held at 2. NaN and 1e30 must be caught
    // before the conversion, as casting them to int is undefined.
    const struct {
        float value;
        const char* shown;
    } cases[] = {{0.0f, "Mode: Poly"}, {0.33f, "Mode: Poly"}, {0.34f, "Mode: Mono"}, {1.0f, "Mode: Legato"},
                 {7.5f, "Mode: Legato"}, {-3.0f, "Mode: Poly"}, {NAN, "Mode: Poly"}, {1e30f, "Mode: Legato"}};
    char out[64];
    for (const auto& c : cases) {
        mouseOverText(table, 0, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.value;
    }
    table.entries.clear();
    mouseOverText(table, 0, 0.5f, out, sizeof out);
    EXPECT_STREQ(out, "Mode: ");

    MouseOverEntry number{"k", "Cutoff %d%%", MouseOverType::integer, 0, 127, {}};
    mouseOverText(number, 64, 0.5f, out, sizeof out);
    EXPECT_STREQ(out, "Cutoff 64%");
    number.display = "%s %s %n";
    mouseOverText(number, 64, 0.5f, out, sizeof out);
    EXPECT_STREQ(out, "%s %s %n");
}

TEST(SkinTexts, KeysTranslateThroughTheLanguages)
{
    SkinTables tables;
    EXPECT_STREQ(translate(tables, 0, "ERR_GENERAL_H"), "ERR_GENERAL_H");
    tables.stringLists.push_back(StringList{"English", "EN", {"ERR_GENERAL_H", "WRN_A_B"}, {"Error", "Warning"}});
    tables.stringLists.push_back(StringList{"Deutsch", "DE", {"err_general_h"}, {"Fehler"}});
    EXPECT_STREQ(translate(tables, 0, "err_general_h"), "Error");
    EXPECT_STREQ(translate(tables, 1, "ERR_GENERAL_H"), "Fehler");
    // The German list lacks this key, so the text comes from the first list. A key found nowhere
    // is returned itself, as the next line shows.
    EXPECT_STREQ(translate(tables, 1, "WRN_A_B"), "Warning");
    EXPECT_STREQ(translate(tables, 5, "NTC_X_H"), "NTC_X_H");
}

} // namespace
} // namespace orvan
