#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>

namespace orvan {

// Virtual-key numbers and modifier bits of VstKeyCode.
namespace VstKey {
constexpr uint8_t back = 1, tab = 2, enter = 4, escape = 6, space = 7, pageDown = 8, end = 9, home = 10, left = 11,
                  up = 12, right = 13, down = 14, pageUp = 15, numpadEnter = 19, insert = 21, del = 22, f1 = 40,
                  shift = 54, control = 55, alt = 56;
constexpr uint8_t modShift = 1, modAlt = 2, modControl = 8;
} // namespace VstKey

// The key code of an X11 key symbol with the X modifier state; character 0 and virt 0
// for a key that has neither.
vst::VstKeyCode keyCodeFromKeySym(unsigned long keysym, unsigned int state);

} // namespace orvan
