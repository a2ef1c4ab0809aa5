#pragma once

#include "gui/Control.h"

#include <memory>

namespace orvan {

// The standard control a skin widget's TYPE names (compared case-insensitively), with an
// empty rectangle, the given listener and no bitmap; the skin loader then sets its size,
// bitmap and attributes. Null for any other name.
std::unique_ptr<Control> createStandardControl(const char* typeName, ControlListener* listener);

} // namespace orvan
