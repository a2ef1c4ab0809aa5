#pragma once

#include "gui/Color.h"

namespace orvan::skin {

// The one palette of the skin: a dark slate face with a teal accent and amber warnings.
namespace theme {
inline constexpr Color background{17, 20, 25, 255};
inline constexpr Color header{29, 33, 40, 255}; // the panel colour: the logo sits on both
inline constexpr Color panel{29, 33, 40, 255};
inline constexpr Color subPanel{35, 40, 48, 255};
inline constexpr Color panelEdge{50, 57, 68, 255};
inline constexpr Color titleBar{40, 46, 56, 255};
inline constexpr Color well{11, 13, 17, 255};
inline constexpr Color wellEdge{58, 65, 78, 255};
inline constexpr Color label{196, 203, 212, 255};
inline constexpr Color title{238, 241, 245, 255};
inline constexpr Color value{244, 246, 248, 255};
inline constexpr Color dimText{150, 160, 172, 255};
inline constexpr Color accent{72, 204, 192, 255};
inline constexpr Color accentDeep{28, 92, 88, 255};
inline constexpr Color onAccent{12, 22, 24, 255};
inline constexpr Color track{56, 63, 75, 255};
inline constexpr Color knobBody{46, 52, 62, 255};
inline constexpr Color knobRim{70, 78, 92, 255};
inline constexpr Color amber{242, 170, 66, 255};
inline constexpr Color red{236, 84, 72, 255};
inline constexpr Color green{96, 214, 120, 255};
inline constexpr Color button{48, 55, 66, 255};
inline constexpr Color buttonDown{30, 35, 42, 255};
inline constexpr Color grid{70, 80, 94, 255};
inline constexpr Color cover{8, 10, 13, 255};

// Text on any background of the skin must reach this contrast ratio.
inline constexpr double minimumContrast = 4.5;
} // namespace theme

} // namespace orvan::skin
