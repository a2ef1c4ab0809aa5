/*
 * Shows a menu in a popup window and blocks until the user chooses an entry or closes it. The
 * entries are measured and placed once; then a window opens at the anchor, is painted, and takes
 * events that move a highlight or end the loop. A submenu runs the same method on its own entries
 * after the parent window is gone. Its result travels up through the callers, except kBack, which
 * makes the parent open its window afresh. Chosen commands are passed on as they are, and popup
 * folds negative results into -1.
 */
#include "gui/X11PopupMenu.h"

#include "gui/BlitTarget.h"
#include "gui/ControlStyle.h"
#include "gui/DrawContext.h"
#include "platform/window/X11KeyMap.h"
#include "platform/window/X11WindowPort.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace orvan {

namespace {

namespace Style {
constexpr int32_t rowHeight = 22;
constexpr int32_t separatorHeight = 7;
// Both side strips are reserved in all columns, with or without marks or arrows, so the texts of a
// column line up.
constexpr int32_t markWidth = 20;  // check marks, left
constexpr int32_t arrowWidth = 20; // submenu arrows, right
constexpr int32_t minColumnWidth = 80;
constexpr int32_t border = 1;
constexpr float textSize = 12.0f;
constexpr Color background{246, 246, 246, 255};
constexpr Color frame{120, 120, 120, 255};
constexpr Color text{20, 20, 20, 255};
constexpr Color grayed{150, 150, 150, 255};
constexpr Color title{70, 70, 110, 255};
constexpr Color highlight{60, 110, 200, 255};
constexpr Color highlightText{255, 255, 255, 255};
constexpr Color separator{200, 200, 200, 255};
} // namespace Style

// Hands the draw context's pixels to the window. It keeps only a reference, so the port has to
// outlive any painting through it.
class PortTarget : public BlitTarget {
public:
    explicit PortTarget(WindowPort& port) : port_(port) {}
    void blit(const PixelView& front, const Rect& source, const Rect& window, bool) override
    {
        port_.present(PortImage{front.pixels, front.width, front.height, front.stride},
            PortRect{source.left, source.top, source.right, source.bottom},
            PortRect{window.left, window.top, window.right, window.bottom});
    }

private:
    WindowPort& port_;
};

struct Layout {
    std::vector<Rect> rows; // one per entry, in window pixels
    int32_t width = 0;
    int32_t height = 0;
};

// Stacks entries downwards in columns. The result depends only on the font and the menu, not on
// the anchor, so it stays valid when the window is reopened.
Layout layOut(DrawContext& measure, const std::vector<MenuEntry>& menu)
{
    Layout layout;
    std::vector<std::pair<size_t, size_t>> columns; // first entry, end
    // The ranges are half open: five entries with newColumn on the fourth give (0, 3) and (3, 5).
    // The first entry opens a column whatever its flag says, so back() has something to extend.
    for (size_t i = 0; i < menu.size(); ++i)
        if (i == 0 || menu[i].newColumn)
            columns.emplace_back(i, i + 1);
        else
            columns.back().second = i + 1;
    layout.rows.resize(menu.size());
    int32_t left = Style::border;
    for (const auto& [first, end] : columns) {
        int32_t width = Style::minColumnWidth;
        // The widest entry sets the column: a text 50 pixels wide needs 20 + 50 + 20 = 90, while
        // one of 30 falls back on the minimum of 80.
        for (size_t i = first; i < end; ++i)
            width = std::max(width, Style::markWidth + measure.textWidth(menu[i].text.c_str()) + Style::arrowWidth);
        int32_t top = Style::border;
        for (size_t i = first; i < end; ++i) {
            // Item, separator, item gives tops 1, 23 and 30 and a last bottom of 52, so such a
            // column asks for a height of 53 with the border. The tallest column decides.
            const int32_t h = menu[i].kind == MenuEntry::Kind::separator ? Style::separatorHeight : Style::rowHeight;
            layout.rows[i] = Rect{left, top, left + width, top + h};
            top += h;
        }
        layout.height = std::max(layout.height, top + Style::border);
        left += width;
    }
    layout.width = left + Style::border;
    // Without entries no column is made and the height would stay 0, so the window gets the size
    // of one blank row.
    if (menu.empty()) {
        layout.width = Style::minColumnWidth;
        layout.height = Style::rowHeight;
    }
    return layout;
}

// Grayed entries, titles and separators can be neither highlighted nor chosen; mouse, keys and
// activate all rely on this test.
bool selectable(const MenuEntry& e)
{
    return e.kind == MenuEntry::Kind::item || e.kind == MenuEntry::Kind::submenu;
}

} // namespace

X11PopupMenu::X11PopupMenu(const char* fontPath)
{
    // A file that cannot be read leaves font_ empty; the menu then still works but is painted
    // without text.
    std::ifstream in(fontPath ? fontPath : kDefaultFont, std::ios::binary);
    font_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t X11PopupMenu::popup(Frame&, const std::vector<MenuEntry>& menu, Point anchor, bool)
{
    const int32_t result = run(menu, anchor);
    // kBack from the outermost menu has no parent to return to, so it counts as closed.
    return result >= 0 ? result : -1;
}

int32_t X11PopupMenu::run(const std::vector<MenuEntry>& menu, Point anchor)
{
    // Text widths are needed before the window exists, hence a context without a target. It has to
    // use the same font and size as the painting context below, or texts would not fit their
    // columns.
    DrawContext measure(Rect{0, 0, 1, 1}, nullptr);
    const bool haveFont = !font_.empty() && measure.registerFont(0, "menu", font_.data(), font_.size());
    if (haveFont)
        measure.setFont(0, Style::textSize, 0.0f, 0.0f, 1.0f);
    const Layout layout = layOut(measure, menu);

    // A further pass happens only when a submenu answers kBack.
    for (;;) {
        X11TopLevel options;
        options.title = kWindowName;
        options.popup = true;
        options.x = anchor.x;
        options.y = anchor.y;
        std::unique_ptr<WindowPort> port = openX11TopLevelPort(options, layout.width, layout.height);
        // In a submenu this closes the whole chain, since the callers pass kClosed on.
        if (!port)
            return kClosed;
        PortTarget target(*port);
        const Rect all{0, 0, layout.width, layout.height};
        DrawContext context(all, &target);
        if (haveFont) {
            context.registerFont(0, "menu", font_.data(), font_.size());
            context.setFont(0, Style::textSize, 0.0f, 0.0f, 1.0f);
        }
        // Index into menu, -1 for none; a reopened menu starts without a highlight.
        int highlighted = -1;
        const auto paint = [&] {
            context.setDrawColor(Style::frame);
            context.fillRectI(all, 0.0f, 0);
            context.setDrawColor(Style::background);
            context.fillRectI(Rect{1, 1, layout.width - 1, layout.height - 1}, 0.0f, 0);
            for (size_t i = 0; i < menu.size(); ++i) {
                const MenuEntry& e = menu[i];
                const Rect& r = layout.rows[i];
                if (e.kind == MenuEntry::Kind::separator) {
                    context.setDrawColor(Style::separator);
                    // One pixel high, with three free pixels above and below in the 7 pixel row.
                    context.fillRectI(Rect{r.left + 4, r.top + 3, r.right - 4, r.top + 4}, 0.0f, 0);
                    continue;
                }
                const bool lit = int(i) == highlighted;
                if (lit) {
                    context.setDrawColor(Style::highlight);
                    context.fillRectI(r, 0.0f, 0);
                }
                const Color ink = lit ? Style::highlightText
                    : e.kind == MenuEntry::Kind::grayed ? Style::grayed
                    : e.kind == MenuEntry::Kind::title ? Style::title
                                                         : Style::text;
                context.setFontColor(packColor(ink));
                context.setDrawColor(ink);
                // The mark is 6 by 6: 7 to 13 across the 20 pixel strip and 8 to 14 down the 22
                // pixel row, which centres it.
                if (e.checked)
                    context.fillRect(float(r.left + 7), float(r.top + 8), float(r.left + 13), float(r.top + 14), 1.5f, 15);
                if (haveFont)
                    context.drawText(e.text.c_str(), Rect{r.left + Style::markWidth, r.top, r.right - Style::arrowWidth, r.bottom},
                        DrawContext::kAlignLeft, true);
                if (e.kind == MenuEntry::Kind::submenu) {
                    const float arrow[] = {0.0f, 0.0f, 5.0f, 4.0f, 0.0f, 8.0f};
                    context.fillPolygon(arrow, 3, float(r.right - 13), float(r.top + 7));
                }
            }
            context.addDirtyRect(all);
            context.flush(true);
        };
        // Right and bottom edges are excluded, so neighbouring rows never claim the same pixel.
        // The border and the space below a short column give -1.
        const auto entryAt = [&](int32_t x, int32_t y) -> int {
            for (size_t i = 0; i < layout.rows.size(); ++i) {
                const Rect& r = layout.rows[i];
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    return int(i);
            }
            return -1;
        };
        const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < layout.width && y < layout.height; };
        const auto step = [&](int direction) {
            const int count = int(menu.size());
            // Starting just outside the list makes the first Down land on entry 0 and the first Up
            // on the last one.
            if (highlighted < 0)
                highlighted = direction > 0 ? -1 : count;
            for (int n = 0; n < count; ++n) {
                // Adding count keeps the sum from going negative: Up from entry 0 of 5 gives (0 -
                // 1 + 5) % 5 = 4. After count tries without a selectable entry the highlight is
                // cleared.
                highlighted = (highlighted + direction + count) % count;
                if (selectable(menu[size_t(highlighted)]))
                    return;
            }
            highlighted = -1;
        };

        int32_t result = kClosed;
        bool done = false;
        int openSubmenu = -1;
        bool pressedInside = false;
        // Entries that cannot be chosen, and -1, leave the menu open.
        const auto activate = [&](int i) {
            if (i < 0 || !selectable(menu[size_t(i)]))
                return;
            if (menu[size_t(i)].kind == MenuEntry::Kind::submenu) {
                openSubmenu = i;
                done = true;
            } else {
                result = menu[size_t(i)].command;
                done = true;
            }
        };
        paint();
        while (!done && port->isAlive()) {
            port->pump([&](const PortEvent& e) {
                // One pump can deliver several events; those after the decision must not change
                // the result.
                if (done)
                    return;
                switch (e.kind) {
                case PortEvent::Kind::expose: paint(); break;
                case PortEvent::Kind::mouseMove: {
                    const int at = entryAt(e.x, e.y);
                    const int lit = at >= 0 && selectable(menu[size_t(at)]) ? at : -1;
                    // Inside the window, a spot that is not selectable clears the highlight.
                    // Outside it, the highlight stays, so one set by the keys survives pointer
                    // moves there.
                    if (lit != highlighted && (lit >= 0 || inside(e.x, e.y))) {
                        highlighted = lit;
                        paint();
                    }
                    break;
                }
                case PortEvent::Kind::buttonDown:
                    if (!inside(e.x, e.y)) {
                        result = kClosed;
                        done = true;
                    } else {
                        pressedInside = true;
                    }
                    break;
                case PortEvent::Kind::buttonUp:
                    // The release of the click that opened the menu chooses nothing.
                    if (pressedInside && inside(e.x, e.y))
                        activate(entryAt(e.x, e.y));
                    // A new press inside is needed before the next release can choose.
                    pressedInside = false;
                    break;
                case PortEvent::Kind::keyDown:
                    switch (e.key.virt) {
                    case VstKey::down: step(1); paint(); break;
                    case VstKey::up: step(-1); paint(); break;
                    case VstKey::enter:
                    case VstKey::numpadEnter:
                    case VstKey::space: activate(highlighted); break;
                    case VstKey::right:
                        if (highlighted >= 0 && menu[size_t(highlighted)].kind == MenuEntry::Kind::submenu)
                            activate(highlighted);
                        break;
                    case VstKey::left:
                        // Only a submenu's caller acts on this by reopening; in the outermost menu
                        // Left closes.
                        result = kBack;
                        done = true;
                        break;
                    case VstKey::escape:
                        result = kClosed;
                        done = true;
                        break;
                    default: break;
                    }
                    break;
                case PortEvent::Kind::focusLost:
                case PortEvent::Kind::closed:
                    result = kClosed;
                    done = true;
                    break;
                default: break;
                }
            });
            // Skipped once decided, so that a choice takes effect without another wait.
            if (!done)
                port->wait(50);
        }
        if (openSubmenu < 0)
            return result;
        // The submenu opens in this menu's place, beside its entry; Left comes back here.
        const Rect& r = layout.rows[size_t(openSubmenu)];
        // The parent must be gone before the submenu takes its place. From here target and context
        // refer to a destroyed port, so nothing may paint until the next pass builds new ones.
        port.reset();
        // With the anchor at (100, 200) and a second entry whose right edge is 91 and top 23, the
        // submenu opens at (191, 223).
        const int32_t chosen = run(menu[size_t(openSubmenu)].submenu, Point{anchor.x + r.right, anchor.y + r.top});
        if (chosen != kBack)
            return chosen;
    }
}

} // namespace orvan
