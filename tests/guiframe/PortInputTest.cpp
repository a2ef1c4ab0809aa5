// GoogleTest before the X headers, whose None is a macro.
#include <gtest/gtest.h>

#include "platform/window/UriList.h"
#include "platform/window/X11KeyMap.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <string>
#include <unistd.h>

namespace orvan {
namespace {

// A row pairs a whole list with the paths it must yield, in order. Escapes decode to raw bytes, so
// %C3%A9 becomes two UTF-8 bytes, and a query or fragment is cut off. An entry with a foreign
// host, another scheme, a broken escape or an escaped zero byte yields no path at all.
TEST(UriList, OnlyLocalFileUrisBecomePaths)
{
    // Zero-filled with the last byte held back, so the name stays terminated even when gethostname
    // has to cut it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // Too long for the converter: the row that uses it expects the entry to be dropped, not
    // shortened.
    const std::string longName(1100, 'x');
    struct Case {
        std::string list;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"file:///nowhere/a%20b%C3%A9.wav\r\n", {"/nowhere/a b\xC3\xA9.wav"}},
        {"FILE:///nowhere/x\nfile:/nowhere/y\n", {"/nowhere/x", "/nowhere/y"}},
        {"file://localhost/nowhere/x\r\nfile://" + std::string(host) + "/nowhere/y", {"/nowhere/x", "/nowhere/y"}},
        {"file://elsewhere.example/nowhere/x\r\n", {}},
        {"# comment\r\n\r\nhttp://example.org/x\r\nnowhere/relative\r\n", {}},
        {"file:///nowhere/bad%2\r\nfile:///nowhere/nul%00x\r\nfile:///nowhere/bad%zz\r\n", {}},
        {"file:///nowhere/query?x=1#frag\r\n", {"/nowhere/query"}},
        {"file:///nowhere/" + longName + "\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathsFromUriList(c.list), c.paths) << c.list;
}

// Printable keys fill character and leave virt at 0, keys such as Return do the reverse, and space
// fills both.
TEST(KeyMap, KeySymbolsBecomeHostKeyCodes)
{
    struct Case {
        unsigned long keysym;
        unsigned state;
        int32_t character;
        uint8_t virt;
        uint8_t modifier;
    };
    // A Unicode key symbol is the code point plus 0x1000000, so 0x10020AC gives 0x20AC. F5 counts
    // on from f1, hence f1 + 4.
    const Case cases[] = {
        {XK_a, 0, 'a', 0, 0},
        {XK_A, ShiftMask, 'A', 0, VstKey::modShift},
        {XK_eacute, 0, 0xE9, 0, 0},
        {0x10020AC, 0, 0x20AC, 0, 0}, // the euro sign as a Unicode key symbol
        {XK_Return, ControlMask, 0, VstKey::enter, VstKey::modControl},
        {XK_BackSpace, 0, 0, VstKey::back, 0},
        {XK_space, 0, ' ', VstKey::space, 0},
        {XK_F5, Mod1Mask, 0, VstKey::f1 + 4, VstKey::modAlt},
        {XK_Left, 0, 0, VstKey::left, 0},
        {XK_Escape, 0, 0, VstKey::escape, 0},
    };
    for (const Case& c : cases) {
        const vst::VstKeyCode code = keyCodeFromKeySym(c.keysym, c.state);
        EXPECT_EQ(code.character, c.character) << c.keysym;
        EXPECT_EQ(code.virt, c.virt) << c.keysym;
        EXPECT_EQ(code.modifier, c.modifier) << c.keysym;
    }
}

} // namespace
} // namespace orvan
