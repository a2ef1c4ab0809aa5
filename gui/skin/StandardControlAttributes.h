#pragma once

#include "gui/Control.h"
#include "gui/skin/SkinControls.h"

namespace orvan {

// Hands a widget's type-specific attributes to its control: a SkinConfigurable control takes
// them itself; the standard controls get them through their own setters. Attributes the
// widget lacks keep the control's defaults.
void applyWidgetAttributes(Control& control, const WidgetAttributes& attributes);

} // namespace orvan
