/*
 * Paints the bitmaps of the editor's skin: strips of frames for knobs, sliders, switches, lamps,
 * tabs, buttons and icons, and backgrounds for panels and windows. Frame sizes come from the
 * painter's size or from constants, so the picture's size and its frame count must agree. Painting
 * runs back to front, a later shape covering an earlier one. Toggles, tabs and buttons have the
 * resting look in the first frame and the active one in the second.
 */
#include "tools/skingen/Artwork.h"

#include "tools/skingen/Theme.h"

#include <cmath>
#include <numbers>

namespace orvan::skin {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kKnobStart = 0.75 * kPi; // lower left, sweeping clockwise
// This is 270 degrees, so the sweep ends at the lower right and leaves a quarter turn open at the
// bottom.
constexpr double kKnobSweep = 1.5 * kPi;

Color mix(Color a, Color b, double t)
{
    // y - x is taken as int, so a falling channel works too: from 200 to 100 at 0.18 gives 182.
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Color withAlpha(Color c, uint8_t a) { return {c.r, c.g, c.b, a}; }

// Stacks four shapes: a shadow centred 2 pixels lower than the knob, the rim, the body 1.5 pixels
// inside it and a faint light on the upper half. A corner radius of half the box's side is what
// makes the rim and body round.
void knobFace(Painter& p, double cx, double cy, double r)
{
    p.fill(cx - r - 1, cy - r + 1, cx + r + 1, cy + r + 3, withAlpha(Color{0, 0, 0, 0}, 110), r + 2);
    p.fill(cx - r, cy - r, cx + r, cy + r, theme::knobRim, r);
    p.fill(cx - r + 1.5, cy - r + 1.5, cx + r - 1.5, cy + r - 1.5, theme::knobBody, r - 1.5);
    p.fill(cx - r + 4, cy - r + 3, cx + r - 4, cy, withAlpha(Color{255, 255, 255, 0}, 10), r - 4);
}

} // namespace

void drawKnobStrip(Painter& p, bool bipolar)
{
    const int s = kKnobSize;
    for (int f = 0; f < kKnobFrames; ++f) {
        const double v = f / double(kKnobFrames - 1);
        const double cx = f * s + s / 2.0, cy = s / 2.0;
        p.arc(cx, cy, 19, 16, kKnobStart, kKnobSweep, theme::track);
        // A bipolar arc grows from the top in either direction.
        const double from = bipolar ? 0.5 : 0.0;
        // The arc starts at the smaller of the two positions. A bipolar knob at 0.25 starts a
        // quarter into the sweep and runs another quarter, up to the top; when both are equal
        // there is nothing to draw.
        if (std::abs(v - from) > 1e-9)
            p.arc(cx, cy, 19, 16, kKnobStart + kKnobSweep * std::min(v, from), kKnobSweep * std::abs(v - from),
                theme::accent);
        if (bipolar)
            p.line(cx, 1, cx, 5, theme::dimText, 1.5);
        knobFace(p, cx, cy, 12.5);
        // At v = 0.5 the angle is 1.5 pi, which points straight up because y grows downwards. The
        // pointer runs from radius 4 to 10.5, inside the face's 12.5.
        const double a = kKnobStart + kKnobSweep * v;
        p.line(cx + std::cos(a) * 4, cy + std::sin(a) * 4, cx + std::cos(a) * 10.5, cy + std::sin(a) * 10.5,
            theme::value, 2.2);
    }
}

void drawScrewStrip(Painter& p)
{
    const int s = kKnobSize;
    for (int f = 0; f < kScrewFrames; ++f) {
        const double cx = f * s + s / 2.0, cy = s / 2.0;
        knobFace(p, cx, cy, 11);
        const double a = kKnobStart + kKnobSweep * f / double(kScrewFrames - 1);
        const double dx = std::cos(a) * 8, dy = std::sin(a) * 8;
        p.line(cx - dx, cy - dy, cx + dx, cy + dy, theme::well, 3);
        p.arc(cx, cy, 17, 15, kKnobStart, kKnobSweep * f / double(kScrewFrames - 1), theme::dimText);
    }
}

// Lays out two rows, the empty track above the filled one, each made of three equal pieces: left
// end, middle and right end.
void drawSlider(Painter& p)
{
    const int t = p.width() / 3, h = p.height() / 2;
    for (int row = 0; row < 2; ++row) {
        const Color c = row == 0 ? theme::well : theme::accent;
        const double y1 = row * h + 3, y2 = row * h + h - 3;
        // Each end is painted two thirds wide, so its inner rounded corners fall within the middle
        // piece, which has to be flat from edge to edge.
        p.fill(0, y1, 2 * t, y2, c, (y2 - y1) / 2);            // left end
        p.fill(t, y1, 2 * t, y2, c);                           // middle
        p.fill(2 * t - t, y1, 3 * t, y2, c, (y2 - y1) / 2);    // right end
        p.fill(2 * t, y1, 2 * t + 2, y2, c);
        if (row == 0) {
            p.frame(0, y1 - 1, 3 * t, y2 + 1, theme::wellEdge, (y2 - y1) / 2 + 1);
        }
    }
}

void drawToggle(Painter& p)
{
    const int w = p.width() / 2, h = p.height();
    for (int f = 0; f < 2; ++f) {
        const double x = f * w;
        p.fill(x + 1, 1, x + w - 1, h - 1, f ? theme::accent : theme::well, (h - 2) / 2.0);
        p.frame(x + 1, 1, x + w - 1, h - 1, f ? theme::accent : theme::wellEdge, (h - 2) / 2.0);
        // The knob keeps the same distance from either end: in a 36 by 20 frame its centre is at
        // 11 when off and at 25 when on.
        const double kx = f ? x + w - h / 2.0 - 1 : x + h / 2.0 + 1;
        p.fill(kx - h / 2.0 + 3, 4, kx + h / 2.0 - 3, h - 4, f ? theme::onAccent : theme::dimText, h / 2.0 - 3);
    }
}

// Frames are as wide as the picture is high, so the three need a width of three heights. They hold
// the unlit lamp, the lit one and a translucent white disc.
void drawLamp(Painter& p, Color lit)
{
    const int s = p.height();
    const double r = s / 2.0;
    for (int f = 0; f < 3; ++f) {
        const double cx = f * s + r, cy = r;
        if (f == 0) {
            p.fill(cx - r, cy - r, cx + r, cy + r, mix(theme::well, lit, 0.18), r);
            p.frame(cx - r, cy - r, cx + r, cy + r, theme::wellEdge, r);
        } else if (f == 1) {
            p.fill(cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1, lit, r - 1);
        } else {
            p.fill(cx - r + 2, cy - r + 2, cx + r - 2, cy + r - 2, withAlpha(Color{255, 255, 255, 0}, 90), r - 2);
        }
    }
}

void drawTab(Painter& p, const std::string& text, bool vertical)
{
    const int w = vertical ? p.width() : p.width() / 2, h = vertical ? p.height() / 2 : p.height();
    for (int f = 0; f < 2; ++f) {
        const double x = vertical ? 0 : f * w, y = vertical ? f * h : 0;
        p.fill(x + 1, y + 1, x + w - 1, y + h, f ? theme::titleBar : theme::panel, 4);
        // The bottom 4 pixels are filled again without rounding, so just the upper corners stay
        // round.
        p.fill(x + 1, y + h - 4, x + w - 1, y + h, f ? theme::titleBar : theme::panel);
        if (f) {
            p.fill(x + 1, y + h - 3, x + w - 1, y + h, theme::accent);
            p.text(x + w / 2.0, y + h / 2.0 - 1, text, kTabSize, theme::title, true);
        } else {
            p.frame(x + 1, y + 1, x + w - 1, y + h + 4, theme::panelEdge, 4);
            p.text(x + w / 2.0, y + h / 2.0, text, kTabSize, theme::label, true);
        }
    }
}

void drawButton(Painter& p, const std::string& text)
{
    const int w = p.width() / 2, h = p.height();
    for (int f = 0; f < 2; ++f) {
        const double x = f * w;
        p.fill(x + 1, 1, x + w - 1, h - 1, f ? theme::buttonDown : theme::button, 4);
        p.frame(x + 1, 1, x + w - 1, h - 1, f ? theme::accent : theme::panelEdge, 4);
        p.text(x + w / 2.0, h / 2.0 + f, text, kLabelSize, f ? theme::accent : theme::value, true);
    }
}

// Glyphs are laid out around the frame's centre on a 24-unit grid, and s is the size of one unit:
// a 24-pixel frame gives 1, while a 240-pixel one gives 10 * 0.4 = 4. With a single frame no
// button ground is painted, just the glyph.
void drawIcon(Painter& p, Glyph g, int frames)
{
    const int w = p.width() / frames, h = p.height();
    for (int f = 0; f < frames; ++f) {
        // Large pictures keep the mark modest in the middle of their area.
        const double x0 = f * w, cx = x0 + w / 2.0, cy = h / 2.0, s = std::min(w, h) / 24.0 * (h > 100 ? 0.4 : 1.0);
        const Color ink = f ? theme::accent : theme::value;
        if (frames > 1) {
            p.fill(x0 + 1, 1, x0 + w - 1, h - 1, f ? theme::buttonDown : theme::button, 4 * s);
            p.frame(x0 + 1, 1, x0 + w - 1, h - 1, f ? theme::accent : theme::panelEdge, 4 * s);
        }
        switch (g) {
        case Glyph::Previous:
        case Glyph::Next: {
            const float d = g == Glyph::Next ? 1.f : -1.f;
            const float pts[] = {float(cx - d * 3 * s), float(cy - 6 * s), float(cx + d * 4 * s), float(cy),
                float(cx - d * 3 * s), float(cy + 6 * s)};
            p.canvas().noLine();
            p.canvas().fillColor(ink.r, ink.g, ink.b, ink.a);
            p.canvas().polygon(pts, 3);
            break;
        }
        case Glyph::Category:
            p.fill(cx - 8 * s, cy - 5 * s, cx - 1 * s, cy - 2 * s, ink, 1 * s);
            p.fill(cx - 8 * s, cy - 3 * s, cx + 8 * s, cy + 6 * s, ink, 1.5 * s);
            break;
        case Glyph::Favorites: {
            float pts[20];
            for (int k = 0; k < 10; ++k) {
                // Ten points 36 degrees apart alternate between tips and notches, starting
                // straight up. The tips reach 8.5 units up but just 6.9 down, so the centre is
                // lowered by 0.8 to balance the star.
                const double a = -kPi / 2 + k * kPi / 5, r = (k % 2 ? 3.6 : 8.5) * s;
                pts[2 * k] = float(cx + std::cos(a) * r);
                pts[2 * k + 1] = float(cy + 0.8 * s + std::sin(a) * r);
            }
            p.canvas().noLine();
            p.canvas().fillColor(ink.r, ink.g, ink.b, ink.a);
            p.canvas().polygon(pts, 10);
            break;
        }
        case Glyph::Search:
            p.arc(cx - 2 * s, cy - 2 * s, 6 * s, 4 * s, 0, 2 * kPi, ink);
            // The handle starts just outside the ring, whose edge on the diagonal lies at about -2
            // + 6 * 0.707 = 2.24.
            p.line(cx + 2.5 * s, cy + 2.5 * s, cx + 7.5 * s, cy + 7.5 * s, ink, 2.6 * s);
            break;
        case Glyph::Live:
            // A white mark: the editor tints it with the news colour.
            p.fill(cx - 2 * s, cy - 2 * s, cx + 2 * s, cy + 2 * s, ink, 2 * s);
            for (int k = 1; k <= 2; ++k) {
                p.arc(cx, cy, (4 + 4 * k) * s, (2.6 + 4 * k) * s, -kPi / 4, kPi / 2, ink);
                p.arc(cx, cy, (4 + 4 * k) * s, (2.6 + 4 * k) * s, 3 * kPi / 4, kPi / 2, ink);
            }
            break;
        case Glyph::Expansion:
            p.fill(x0 + 3 * s, 3 * s, x0 + w - 3 * s, h - 3 * s, theme::accentDeep, 4 * s);
            p.text(cx, cy, "ROM", 11 * s, theme::value, true);
            break;
        }
    }
}

void drawLogo(Painter& p, bool emblemOnly)
{
    const double h = p.height();
    // The emblem alone grows with the picture's height, less a 4-pixel margin; beside the text its
    // radius is fixed.
    const double r = emblemOnly ? h / 2 - 4 : 20, cx = emblemOnly ? p.width() / 2.0 : 24, cy = h / 2;
    if (!emblemOnly) {
        // Sub-pixel text needs an opaque ground: the logo carries the header's colour.
        p.fill(0, 0, p.width(), p.height(), theme::panel);
        p.text(52, cy - 7, "ORVAN", 20, theme::title);
        p.text(53, cy + 14, "Ilsom 2", 11, theme::accent);
    }
    p.arc(cx, cy, r, r - 5, kKnobStart, kKnobSweep, theme::track);
    p.arc(cx, cy, r, r - 5, kKnobStart, kKnobSweep * 0.7, theme::accent);
    p.fill(cx - r + 9, cy - r + 9, cx + r - 9, cy + r - 9, theme::knobBody, r - 9);
}

void drawCover(Painter& p)
{
    p.fill(0, 0, p.width(), p.height(), withAlpha(theme::cover, 235), 6);
    // Stripes begin one height to the left, since each runs as far right as it climbs; starting at
    // 0 would leave the upper left corner bare.
    for (int d = -p.height(); d < p.width(); d += 14)
        p.line(d, p.height(), d + p.height(), 0, withAlpha(theme::panelEdge, 120), 1);
    p.text(p.width() / 2.0, p.height() / 2.0, "Bypassed", 12, theme::label, true);
}

// Paints the ground first, then a sunken field for the kinds of control that have one, then the
// widget's label. An untitled group marked mutual gets no ground at all.
void drawPanel(Painter& p, const GroupDef& g, const std::vector<PlacedWidget>& widgets)
{
    const bool screen = g.width == kScreenW && g.height == kScreenH;
    if (!g.title.empty()) {
        p.fill(0, 0, g.width, g.height, screen ? theme::panel : theme::subPanel, 6);
        p.frame(0, 0, g.width, g.height, theme::panelEdge, 6);
        p.fill(1, 1, g.width - 1, kTitleBar, theme::titleBar, 5);
        p.fill(1, kTitleBar - 6, g.width - 1, kTitleBar, theme::titleBar);
        p.fill(1, kTitleBar, g.width - 1, kTitleBar + 1, theme::panelEdge);
        p.fill(8, 7, 11, kTitleBar - 7, theme::accent, 1);
        p.text(18, kTitleBar / 2.0, g.title, kTitleSize, theme::title);
    } else if (!g.mutual) {
        p.fill(0, 0, g.width, g.height, theme::subPanel, 6);
        p.frame(0, 0, g.width, g.height, theme::panelEdge, 6);
    }
    for (const PlacedWidget& w : widgets) {
        const WidgetDef& d = *w.def;
        for (const PlacedControl& c : w.controls) {
            const Box& b = c.box;
            switch (d.kind) {
            case Kind::Pair:
            case Kind::Drop:
            case Kind::Text:
            case Kind::Number:
            case Kind::List:
            case Kind::Custom:
                // Sliders and renamers are told apart by the end of their name and get no field.
                // The size test comes first, since the subtraction would wrap on a shorter name.
                if (c.name.size() > 7 && c.name.compare(c.name.size() - 7, 7, "_slider") == 0)
                    break;
                if (c.name.size() > 8 && c.name.compare(c.name.size() - 8, 8, ".renamer") == 0)
                    break;
                p.fill(b.x, b.y, b.right(), b.bottom(), theme::well, 3);
                p.frame(b.x, b.y, b.right(), b.bottom(), theme::wellEdge, 3);
                if (d.kind == Kind::Drop) {
                    const float ax = float(b.right() - 10), ay = float(b.y + b.h / 2.0);
                    const float pts[] = {ax - 4, ay - 2, ax + 4, ay - 2, ax, ay + 3};
                    p.canvas().noLine();
                    p.canvas().fillColor(theme::dimText.r, theme::dimText.g, theme::dimText.b, 255);
                    p.canvas().polygon(pts, 3);
                }
                if (d.kind == Kind::Custom) {
                    // The grid step is an eighth of the width in whole pixels: a box 80 wide gets
                    // lines at 10 to 70, seven in all.
                    for (int gx = b.x + b.w / 8; gx < b.right() - 2; gx += b.w / 8)
                        p.fill(gx, b.y + 2, gx + 1, b.bottom() - 2, Color{255, 255, 255, 10});
                }
                break;
            default:
                break;
            }
        }
        if (!d.label.empty() && d.kind != Kind::Tab && d.kind != Kind::Action && d.kind != Kind::List && w.labelX >= 0)
            p.text(w.labelX, w.labelY, d.label, kLabelSize, theme::label, w.labelCentred);
    }
}

void drawMainBackground(Painter& p)
{
    const int W = p.width(), H = p.height();
    p.fill(0, 0, W, H, theme::background);
    p.fill(0, 0, W, 76, theme::header);
    p.fill(0, 76, W, 77, theme::panelEdge);
    // The screen area and the module column sit in recessed frames.
    p.fill(kScreenX - 4, 112, kScreenX + kScreenW + 4, kScreenY + kScreenH + 4, Color{13, 15, 19, 255}, 8);
    p.fill(776, 76, 1176, 516, Color{13, 15, 19, 255}, 8);
    p.fill(8, 516, 1176, 636, Color{13, 15, 19, 255}, 8);
    // The tint of the small mono bitmaps is read from these two pixels.
    p.fill(416, 46, 420, 50, theme::accent);
    // Both patches come last so that none of the frames above can cover them.
    p.fill(325, 38, 329, 42, theme::accent);
}

void drawBacksideBackground(Painter& p)
{
    const int W = p.width(), H = p.height();
    p.fill(0, 0, W, H, theme::background);
    p.fill(0, 0, W, 76, theme::header);
    p.fill(0, 76, W, 77, theme::panelEdge);
    for (int y = 96; y < H - 8; y += 24)
        p.fill(16, y, W - 16, y + 1, Color{255, 255, 255, 6});
    p.text(W / 2.0, 44, "Orvan settings", 18, theme::title, true);
    // Double rules beside the title; they also carry the tint pixels at (327, 40) and (418, 48).
    for (const double x1 : {200.0, W - 462.0}) {
        // The right pair starts at W - 462, so its long rule ends 200 pixels from the right edge,
        // just as the left one starts 200 from the left.
        p.fill(x1, 39, x1 + 262, 41, theme::accent);
        p.fill(x1 + 200, 47, x1 + 262, 49, theme::accentDeep);
    }
    // This patch must follow the loop: the left pair's short rule spans x 400 to 462 on the same
    // rows and would leave the pixel at 418 in the deeper colour.
    p.fill(416, 47, 420, 49, theme::accent);
}

} // namespace orvan::skin
