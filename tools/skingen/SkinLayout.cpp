/*
 * Turns a group's list of widget definitions into boxes, label positions and control names,
 * working left to right in rows. Overlays, pictures, menus, renamers, meter lamps and title bar
 * switches get fixed places and skip the row cursor; the other widgets reserve a cell, and a row
 * breaks when the next cell would cross the right margin. The order of the definitions matters,
 * since menus and renamers attach to the list or picture placed last before them. Text widths come
 * from the caller's callback, so the layout follows the caller's font. The results point back into
 * the group, which must outlive them.
 */
#include "tools/skingen/SkinLayout.h"

#include <algorithm>
#include <cmath>

namespace orvan::skin {

namespace {

// Margin at both sides of a row. The cursor also starts here, so x > kPadding means that the row
// already holds something.
constexpr int kPadding = 8;
constexpr int kGap = 4;
constexpr int kRowGap = 6;
constexpr int kSegmentPadding = 12;

int ceilWidth(double w) { return int(std::ceil(w)); }

// Keeps empty pieces, so the count is one more than the number of bars: "Off|On" gives two entries
// and an empty string gives one empty entry. widgetXml() counts a selector's entries by the same
// rule.
std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = s.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(s.substr(start, bar - start));
    parts.push_back(s.substr(start));
    return parts;
}

bool isModule(const GroupDef& g)
{
    return std::any_of(g.widgets.begin(), g.widgets.end(), [](const WidgetDef& w) { return w.kind == Kind::Overlay; });
}

// Only the width and height count; the caller passes them to place(), which finds the position. An
// unknown type gets the last size without an error.
Box customSize(const std::string& type, const GroupDef& g)
{
    if (type == "ARPEGGIATOR" || type == "TRANCEGATE")
        return {0, 0, 288, 140};
    if (type == "FFT" || type == "OSCILLOSCOPE")
    {
        if (g.name == "Live")
            return {0, 0, 240, 120};
        // The analyser fills its page; the oscilloscope leaves a row for its zoom knob.
        const int below = type == "OSCILLOSCOPE" ? kKnobSize + 26 : 0;
        // In a group of 400 x 200 the FFT gets 384 x 184 and the oscilloscope 384 x 118. The 66
        // pixels held back match a knob cell of 60 plus the row gap of 6.
        return {0, 0, g.width - 2 * kPadding, g.height - 2 * kPadding - below};
    }
    if (type == "ORVAN_FEATURE_MATRIX")
        return {0, 0, g.width - 2 * kPadding, 48};
    return {0, 0, 48, 48}; // ANIM_BUSY
}

} // namespace

// On failure out keeps the widgets placed so far, which is only a partial layout. error is set
// only on failure.
bool layoutGroup(const GroupDef& g, const std::function<double(const std::string&, double)>& measure,
    std::vector<PlacedWidget>& out, std::string& error)
{
    out.clear();
    // A flowWidth of 0 means the full panel. A smaller value makes rows break earlier; the fit
    // check at the end still uses the panel's width.
    const int flow = g.flowWidth ? g.flowWidth : g.width;
    const int top = g.title.empty() ? (g.mutual ? 0 : 4) : kTitleBar + 6;
    // One label column for the group, as wide as its widest row label.
    int labelColumn = 0;
    // Labels 41.3 and 55 wide give a column of 63, and the controls of labelled rows then start 63
    // pixels into their cells. Kinds that put the label below, inside or to the right of the
    // control stay out.
    for (const WidgetDef& w : g.widgets)
        if (!w.label.empty() &&
            (w.kind == Kind::Pair || w.kind == Kind::Drop || w.kind == Kind::Select || w.kind == Kind::Number ||
                w.kind == Kind::Slider || w.kind == Kind::Text))
            labelColumn = std::max(labelColumn, ceilWidth(measure(w.label, kLabelSize)) + 8);

    int x = kPadding, y = top, rowHeight = 0;
    const int mutualCount = int(std::count_if(g.widgets.begin(), g.widgets.end(), [](const WidgetDef& w) { return w.kind == Kind::Tab; }));
    // An index rather than a pointer, because out may reallocate as it grows. -1 means that no
    // list or picture has been placed yet.
    int lastList = -1;
    int meterIndex = 0;

    for (const WidgetDef& w : g.widgets) {
        PlacedWidget p;
        p.def = &w;
        // Reserves a cell and moves the cursor past it. With flow 200 and x at 150, a 48 wide cell
        // would end at 198, beyond 192, so it opens a new row. The first cell of a row never
        // breaks, however wide; the fit check catches it if it leaves the panel.
        auto place = [&](int cw, int ch) {
            if (x > kPadding && (x + cw > flow - kPadding || w.newRow)) {
                x = kPadding;
                y += rowHeight + kRowGap;
                rowHeight = 0;
            }
            p.cell = {x, y, cw, ch};
            x += cw + kGap;
            rowHeight = std::max(rowHeight, ch);
        };
        const int labelW = w.label.empty() ? 0 : ceilWidth(measure(w.label, kLabelSize));
        const int column = w.label.empty() ? 0 : labelColumn;
        switch (w.kind) {
        case Kind::Overlay:
            p.controls.push_back({w.name, {0, 0, g.width, g.height}});
            out.push_back(p);
            continue;
        case Kind::Picture: {
            // Pictures share one area below the first row; the logo sits in its corner.
            const Box area{kPadding, top + kFieldH + kRowGap + 4, g.width - 2 * kPadding, g.height - top - kFieldH - kRowGap - 12};
            if (w.extra == "mono_Orvan_Logo")
                p.controls.push_back({w.name, {area.right() - 158, area.bottom() - 72, 150, 64}});
            else
                p.controls.push_back({w.name, area});
            out.push_back(p);
            lastList = int(out.size()) - 1; // the panel's context menu covers the pictures
            continue;
        }
        case Kind::Context: {
            // A list's menu covers the list; a panel's covers its title bar.
            const Box over = lastList >= 0 && w.name.find(".context") != std::string::npos
                                 ? out[size_t(lastList)].controls.front().box
                                 : Box{0, 0, g.width, g.title.empty() ? g.height : kTitleBar};
            p.controls.push_back({w.name, over});
            out.push_back(p);
            continue;
        }
        default:
            break;
        }
        // A renamer lies over the top of the list before it, 2 pixels in from the edges. With no
        // list before it, it flows like a plain widget.
        if (w.name.size() > 8 && w.name.compare(w.name.size() - 8, 8, ".renamer") == 0 && lastList >= 0) {
            const Box l = out[size_t(lastList)].controls.front().box;
            p.controls.push_back({w.name, {l.x + 2, l.y + 2, l.w - 4, kFieldH}});
            out.push_back(p);
            continue;
        }
        if (w.name == "lock" && !g.title.empty()) {
            const int sx = g.width - kPadding - kToggleW - 6 - labelW;
            p.controls.push_back({w.name, {sx, (kTitleBar - kToggleH) / 2, kToggleW, kToggleH}});
            p.labelX = sx + kToggleW + 6;
            p.labelY = kTitleBar / 2;
            p.cell = {sx, 0, kToggleW + 6 + labelW, kTitleBar};
            out.push_back(p);
            continue;
        }
        // At a width of 300, "enabled" spans 262 to 292 and "enabledToggle" 220 to 250. In a group
        // without an overlay these names flow like other toggles.
        if (isModule(g) && (w.name == "enabled" || w.name == "enabledToggle")) {
            // The switches sit in the title bar, the power switch rightmost.
            // The bypass switch reads "Bypass [switch]", left of the power switch.
            const int sx = w.name == "enabled" ? g.width - kPadding - kToggleW : g.width - 2 * kPadding - 2 * kToggleW - 4;
            p.controls.push_back({w.name, {sx, (kTitleBar - kToggleH) / 2, kToggleW, kToggleH}});
            p.labelX = sx - 6 - labelW;
            p.labelY = kTitleBar / 2;
            p.cell = {p.labelX, 0, kToggleW + 6 + labelW, kTitleBar};
            if (w.name == "enabled")
                p.labelX = -1; // no label: the switch speaks for itself
            out.push_back(p);
            continue;
        }
        if (w.kind == Kind::Lamp && (w.name.rfind("vuL", 0) == 0 || w.name.rfind("vuR", 0) == 0)) {
            // The position comes from the order of the lamps, not from the number in the name, so
            // a channel's eight must be defined together. The eleventh lamp, if a right one, gets
            // i = 2 and lands at 88, 34.
            const int i = meterIndex++ % 8;
            const int row = w.name[2] == 'L' ? 0 : 1;
            p.controls.push_back({w.name, {70 + i * (kMeterLamp + 1), 22 + row * (kMeterLamp + 4), kMeterLamp, kMeterLamp}});
            out.push_back(p);
            continue;
        }
        switch (w.kind) {
        case Kind::Knob: {
            const int cw = std::max(48, labelW + 6);
            place(cw, kKnobSize + 4 + 16);
            p.controls.push_back({w.name, {p.cell.x + (cw - kKnobSize) / 2, p.cell.y, kKnobSize, kKnobSize}});
            p.labelX = p.cell.x + cw / 2;
            p.labelY = p.cell.y + kKnobSize + 10;
            p.labelCentred = true;
            break;
        }
        // One widget, two controls. widgetXml() and preview() tell them apart by these suffixes,
        // so the names must stay in step.
        case Kind::Pair: {
            const int sliderW = 96, editW = 44;
            place(column + sliderW + kGap + editW, kFieldH);
            p.controls.push_back({w.name + "_slider", {p.cell.x + column, p.cell.y + (kFieldH - kSliderH) / 2, sliderW, kSliderH}});
            p.controls.push_back({w.name + "_nedit", {p.cell.x + column + sliderW + kGap, p.cell.y, editW, kFieldH}});
            break;
        }
        case Kind::Slider: {
            const int sliderW = g.width >= 400 ? 200 : 160;
            place(column + sliderW, kFieldH);
            p.controls.push_back({w.name, {p.cell.x + column, p.cell.y + (kFieldH - kSliderH) / 2, sliderW, kSliderH}});
            break;
        }
        case Kind::Toggle: {
            place(kToggleW + (labelW ? 6 + labelW + 6 : 0), kFieldH);
            p.controls.push_back({w.name, {p.cell.x, p.cell.y + (kFieldH - kToggleH) / 2, kToggleW, kToggleH}});
            p.labelX = p.cell.x + kToggleW + 6;
            break;
        }
        case Kind::Tab: {
            if (g.mutual) {
                // Integer division may leave a few pixels free at the right: 300 wide with four
                // tabs gives (300 - 6) / 4 = 73, and the last tab ends at 298.
                const int tw = (g.width - (mutualCount - 1) * 2) / mutualCount;
                p.cell = {x == kPadding ? 0 : x, 0, tw, g.height};
                x = p.cell.x + tw + 2;
            } else {
                place(labelW + 16, kFieldH - 2);
            }
            p.controls.push_back({w.name, p.cell});
            // labelW was measured at the smaller label size, so the tab's text is measured again
            // here. A text 44 wide then and 48 now just fits its 60 wide cell.
            if (ceilWidth(measure(w.label, kTabSize)) + 12 > p.cell.w) {
                error = g.name + "." + w.name + ": the text \"" + w.label + "\" overflows its tab";
                return false;
            }
            break;
        }
        case Kind::Action:
            place(labelW + 24, 22);
            p.controls.push_back({w.name, p.cell});
            break;
        case Kind::Icon:
            place(24, 24);
            p.controls.push_back({w.name, p.cell});
            break;
        case Kind::Lamp:
            place(kLampSize + (labelW ? 6 + labelW : 0), kLampSize);
            p.controls.push_back({w.name, {p.cell.x, p.cell.y, kLampSize, kLampSize}});
            p.labelX = p.cell.x + kLampSize + 6;
            break;
        // Segments share the width of the widest entry: three entries, the widest 30, give 42 each
        // and 126 together.
        case Kind::Select: {
            int segment = 0;
            const std::vector<std::string> entries = split(w.extra);
            for (const std::string& e : entries)
                segment = std::max(segment, ceilWidth(measure(e, kLabelSize)) + kSegmentPadding);
            place(column + segment * int(entries.size()), kFieldH + 2);
            p.controls.push_back({w.name, {p.cell.x + column, p.cell.y, segment * int(entries.size()), kFieldH + 2}});
            break;
        }
        case Kind::Drop:
            place(column + 140, kFieldH);
            p.controls.push_back({w.name, {p.cell.x + column, p.cell.y, 140, kFieldH}});
            break;
        case Kind::Text: {
            const int fw = w.label.empty() ? std::min(flow - 2 * kPadding, 280) : 160;
            place(column + fw, kFieldH);
            p.controls.push_back({w.name, {p.cell.x + column, p.cell.y, fw, kFieldH}});
            break;
        }
        case Kind::Number:
            place(column + 64, kFieldH);
            p.controls.push_back({w.name, {p.cell.x + column, p.cell.y, 64, kFieldH}});
            break;
        case Kind::List: {
            // A screen's lists share its width and run to its bottom; elsewhere a list is a column.
            const bool screen = g.width == kScreenW && g.height == kScreenH && g.name == "Library";
            const int lw = screen ? (flow - 2 * kPadding - kGap) / 2 : 240;
            // Repeats the break test of place(), because the height depends on the row the list
            // will land in. Both tests must stay the same.
            const int rowY = x > kPadding && (x + lw > flow - kPadding || w.newRow) ? y + rowHeight + kRowGap : y;
            place(lw, screen ? g.height - rowY - kPadding : std::min(g.height - rowY - 40, 300));
            p.controls.push_back({w.name, p.cell});
            break;
        }
        case Kind::Custom: {
            const Box s = customSize(w.extra, g);
            place(s.w, s.h);
            p.controls.push_back({w.name, p.cell});
            break;
        }
        case Kind::Overlay:
        case Kind::Context:
        case Kind::Picture:
            break;
        }
        if (!p.labelCentred && p.labelX == 0) {
            p.labelX = p.cell.x;
        }
        if (p.labelY == 0)
            p.labelY = p.cell.y + p.cell.h / 2;
        if (w.kind == Kind::List) {
            p.labelY = p.cell.y - 1; // lists carry no label
        }
        out.push_back(p);
        if (w.kind == Kind::List)
            lastList = int(out.size()) - 1;
        // Ending exactly on the panel's edge is allowed. The widgets with fixed places have left
        // the loop body earlier and are not checked.
        if (p.cell.right() > g.width || p.cell.bottom() > g.height) {
            error = g.name + "." + w.name + " does not fit its panel of " + std::to_string(g.width) + " x " +
                    std::to_string(g.height) + " (ends at " + std::to_string(p.cell.right()) + ", " +
                    std::to_string(p.cell.bottom()) + ")";
            return false;
        }
    }
    return true;
}

} // namespace orvan::skin
