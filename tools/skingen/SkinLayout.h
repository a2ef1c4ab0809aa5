#pragma once

#include "tools/skingen/SkinElements.h"

#include <functional>
#include <string>
#include <vector>

namespace orvan::skin {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// One control of a placed widget, in its group's coordinates.
struct PlacedControl {
    std::string name;
    Box box;
};

// A widget placed in its group: its controls and its baked label.
struct PlacedWidget {
    const WidgetDef* def = nullptr;
    std::vector<PlacedControl> controls;
    Box cell;
    int labelX = 0, labelY = 0; // left edge and vertical centre of the label
    bool labelCentred = false;
};

inline constexpr double kLabelSize = 11;    // labels, entries and values
inline constexpr double kTitleSize = 12;    // panel titles
inline constexpr double kTabSize = 12;      // tab texts
inline constexpr int kTitleBar = 24;        // height of a titled panel's bar
inline constexpr int kKnobSize = 40;
inline constexpr int kToggleW = 30, kToggleH = 16;
inline constexpr int kLampSize = 12;
inline constexpr int kMeterLamp = 8;
inline constexpr int kSliderH = 12;
inline constexpr int kFieldH = 18;

// Places the widgets of a group in rows; measure gives a text's width at a size.
// Fails (returns false, with the reason) when a widget does not fit the panel.
bool layoutGroup(const GroupDef& g, const std::function<double(const std::string&, double)>& measure,
    std::vector<PlacedWidget>& out, std::string& error);

} // namespace orvan::skin
