/*
 * Translates X11 key symbols into the plug-in interface's key codes: a virtual key number for
 * named keys, a character for typing keys, and modifier bits taken from the X state.
 */
#include "platform/window/X11KeyMap.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <iterator>

namespace orvan {
namespace {

struct VirtualKey {
    unsigned long keysym;
    uint8_t virt;
};

// Left and right modifier keys share one number, so the two sides cannot be told apart afterwards.
constexpr VirtualKey kVirtualKeys[] = {
    {XK_BackSpace, VstKey::back}, {XK_Tab, VstKey::tab}, {XK_ISO_Left_Tab, VstKey::tab},
    {XK_Return, VstKey::enter}, {XK_KP_Enter, VstKey::numpadEnter}, {XK_Escape, VstKey::escape},
    {XK_Next, VstKey::pageDown}, {XK_End, VstKey::end}, {XK_Home, VstKey::home}, {XK_Left, VstKey::left},
    {XK_Up, VstKey::up}, {XK_Right, VstKey::right}, {XK_Down, VstKey::down}, {XK_Prior, VstKey::pageUp},
    {XK_Insert, VstKey::insert}, {XK_Delete, VstKey::del}, {XK_Shift_L, VstKey::shift},
    {XK_Shift_R, VstKey::shift}, {XK_Control_L, VstKey::control}, {XK_Control_R, VstKey::control},
    {XK_Alt_L, VstKey::alt}, {XK_Alt_R, VstKey::alt},
};

// The Unicode code point of a key symbol that types a character, else 0.
int32_t characterOf(unsigned long keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return int32_t(keysym); // Latin-1 symbols are their code points
    // These symbols are a code point plus 0x1000000: 0x10020AC gives 0x20AC.
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        return int32_t(keysym - 0x1000000);
    return 0;
}

} // namespace

vst::VstKeyCode keyCodeFromKeySym(unsigned long keysym, unsigned int state)
{
    vst::VstKeyCode code{};
    // Function keys are numbered in a row, so F5 becomes 40 + 4 = 44.
    if (keysym == XK_space)
        code.virt = VstKey::space;
    else if (keysym >= XK_F1 && keysym <= XK_F12)
        code.virt = uint8_t(VstKey::f1 + (keysym - XK_F1));
    else
        for (const VirtualKey& k : kVirtualKeys)
            if (k.keysym == keysym)
                code.virt = k.virt;
    // Named keys get no character, so Return gives virt 4 alone, while space gives both virt 7 and
    // character 32.
    if (code.virt == 0 || code.virt == VstKey::space)
        code.character = characterOf(keysym);
    if (state & ShiftMask)
        code.modifier |= VstKey::modShift;
    if (state & Mod1Mask)
        code.modifier |= VstKey::modAlt;
    if (state & ControlMask)
        code.modifier |= VstKey::modControl;
    return code;
}

} // namespace orvan
