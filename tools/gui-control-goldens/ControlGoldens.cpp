/*
 * Paints GUI controls off screen in several states and returns the pixels. The sheet list gives a
 * control's name, cell size and state count; the recipe table, matched by name, says how to build
 * it for a given state. Rendering puts one control per state side by side in a headless frame,
 * paints, runs the recipe's optional second step and copies the picture out. The sprites have to
 * be loaded first, since recipes pass raw pointers to those bitmaps.
 */
#include "tools/gui-control-goldens/ControlGoldens.h"

#include "gui/AnimKnob.h"
#include "gui/Button.h"
#include "gui/DropList.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "gui/Led.h"
#include "gui/ListDisplay.h"
#include "gui/NumberEdit.h"
#include "gui/SelectButton.h"
#include "gui/Slider.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"
#include "platform/window/HeadlessWindowPort.h"
#include "platform/window/X11KeyMap.h"

#include <cstring>
#include <functional>
#include <zlib.h>

namespace orvan::goldens {

namespace {

// Shifts of 24, 16, 8 and 0 put the highest byte first, the order PNG asks for: 300 becomes 0, 0,
// 1, 44.
void putBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// type must point to at least four characters. The length field counts the body alone, while the
// CRC covers type and body, so start is taken after the length.
void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    putBigEndian(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// An RGBA PNG of the picture that pixel(x, y, rgba) paints.
template <class Pixel>
std::unique_ptr<Bitmap> sprite(const char* name, int32_t width, int32_t height, int32_t columns, int32_t rows,
    Pixel pixel)
{
    // PNG scanlines: a filter byte of 0, meaning unfiltered, goes before the pixels of each row.
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t p[4];
            pixel(x, y, p);
            raw.insert(raw.end(), p, p + 4);
        }
    }
    // compressBound gives the worst case; compress then stores the real length in packedSize, and
    // the resize drops the unused tail before it can end up in the IDAT chunk.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    auto bitmap = std::make_unique<Bitmap>(name, png.data(), png.size(), nullptr);
    bitmap->setColumns(columns);
    bitmap->setRows(rows);
    return bitmap;
}

// Takes the place of a real editor: it never blocks input and ignores what controls report, so
// recipes can hover and edit them.
struct QuietEditor : FrameEditor {
    bool isInputBlocked() const override { return false; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
    void mouseEnteredControl(View*) override {}
    void mouseMovedOverControl(View*) override {}
    void mouseExitedControl(View*) override {}
    void onGesture(const char*) override {}
    void switchSkin(const char*) override {}
};

constexpr Color kInk{30, 40, 60, 255};
constexpr Color kPaper{235, 230, 215, 255};
constexpr Color kAccent{220, 120, 40, 255};

// Puts the control of state i into the cell rectangle; after the first paint, opens
// editors and types where a state asks for it.
using Build = std::function<Control*(int i, const Rect& cell, const Sprites& s)>;
using After = std::function<void(int i, Control* c)>;

// after may be null, which render() checks before calling it; build may not.
struct Recipe {
    const char* name;
    Build build;
    After after;
};

vst::VstKeyCode key(uint8_t virt, int32_t character = 0, uint8_t modifier = 0)
{
    return vst::VstKeyCode{character, virt, modifier};
}

// i runs from 0 to the sheet's state count minus one, so a new state needs both a higher count in
// sheets() and code here that handles it.
const Recipe kRecipes[] = {
    {"button",
        [](int i, const Rect& r, const Sprites& s) -> Control* {
            auto* b = new Button(Rect{r.left + 4, r.top + 4, r.left + 28, r.top + 28}, nullptr, s.button.get(), false);
            b->setRange(0, 3, 0);
            b->setIntValue(i < 3 ? i : 3);
            if (i == 3)
                b->mouseEntered(Point{});
            return b;
        },
        nullptr},
    {"led",
        [](int i, const Rect& r, const Sprites& s) -> Control* {
            // States 0 and 1 are 80 pixels wide, five lamp widths of 16, with a range up to 4; the
            // other two are a single lamp with range 0 to 1.
            auto* led = new Led(i < 2 ? Rect{r.left, r.top, r.left + 80, r.top + 16} : Rect{r.left, r.top, r.left + 16, r.top + 16},
                nullptr, s.lamp.get());
            led->setRange(0, i < 2 ? 4 : 1, 0);
            led->setValue(i == 0 ? 0.5f : i == 1 ? 1.0f : i == 2 ? 0.4f : 1.0f);
            return led;
        },
        nullptr},
    {"selectbutton",
        [](int i, const Rect& r, const Sprites&) -> Control* {
            auto* sb = new SelectButton(Rect{r.left + 2, r.top + 4, r.right - 2, r.bottom - 4}, nullptr, nullptr, true);
            sb->setRange(0, 2, 0);
            sb->setEntries("Saw|Square|Tri");
            sb->setFont(0, 11.0f, 0.0f, 0.0f, 1.0f);
            sb->setEdge(4.0f, 15);
            sb->fillColor = ColorPair{kInk, kAccent};
            sb->emptyColor = ColorPair{kPaper, {255, 250, 235, 255}};
            // State 3 wraps round to entry 0 and adds the pointer, so it differs from state 0 in
            // the hover alone.
            sb->setIntValue(i % 3);
            if (i == 3) {
                sb->mouseEntered(Point{});
                sb->mouseHovered(Point{10, 5});
            }
            return sb;
        },
        nullptr},
    {"textbutton",
        [](int i, const Rect& r, const Sprites&) -> Control* {
            auto* t = new TextButton(Rect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, nullptr, nullptr);
            t->setTextLiteral(i == 2 ? "Left" : "Bypass");
            t->setFont(0, 11.0f, 0.0f, 0.0f, 1.0f);
            t->setEdge(5.0f, 15);
            t->offColor = ColorPair{kPaper, {255, 250, 235, 255}};
            t->onColor = ColorPair{kInk, kAccent};
            t->markedColor = ColorPair{kPaper, {255, 255, 255, 255}};
            t->setAlignment(i == 2 ? 0 : 2);
            t->setValue(i == 1 || i == 3 ? 1.0f : 0.0f);
            if (i == 3)
                t->mouseEntered(Point{});
            return t;
        },
        nullptr},
    {"slider",
        [](int i, const Rect& r, const Sprites& s) -> Control* {
            auto* sl = new Slider(Rect{r.left + 4, r.top + 6, r.right - 4, r.bottom - 6}, nullptr, i == 4 ? s.track.get() : nullptr);
            sl->setEdge(4.0f, 15);
            sl->fillColor = ColorPair{kInk, kAccent};
            sl->setRange(i == 2 || i == 3 ? -64 : 0, i == 2 || i == 3 ? 63 : 127, 0);
            // One value per slider state: the array must grow with the count in sheets(), or
            // values[i] reads past its end.
            const float values[] = {0.3f, 0.98f, 0.25f, 0.75f, 0.6f};
            sl->setValue(values[i]);
            if (i == 1)
                sl->mouseEntered(Point{});
            return sl;
        },
        nullptr},
    {"knob",
        [](int i, const Rect& r, const Sprites& s) -> Control* {
            auto* k = new AnimKnob(Rect{r.left + 4, r.top + 4, r.left + 36, r.top + 36}, nullptr, s.scene.knob.get());
            k->setRange(0, 127, 0);
            k->setValue(i == 0 ? 0.0f : i == 1 ? 0.5f : 1.0f);
            return k;
        },
        nullptr},
    {"textedit",
        [](int i, const Rect& r, const Sprites&) -> Control* {
            auto* t = new TextEdit(Rect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, nullptr, "Warm Pad", nullptr, 0);
            t->setFont(0, 12.0f, 0.0f, 0.0f, 1.0f);
            t->textColor = ColorPair{kInk, kInk};
            t->boxColor = ColorPair{kPaper, kPaper};
            t->setAlignment(0);
            if (i == 1)
                t->setSuffix("%s", " ms");
            return t;
        },
        [](int i, Control* c) {
            // Relies on build of the same recipe having returned a TextEdit.
            auto* t = static_cast<TextEdit*>(c);
            if (i < 2)
                return;
            // Needs the frame the control was added to, which is why this cannot happen in build:
            // there the control has no parent yet.
            t->parentFrame()->setEditingView(t);
            t->beginEditing(); // everything selected
            if (i == 3) {
                // End comes first because everything is still selected. Then a space and U+00E9
                // are typed, Left steps back once, and Left with Shift held asks for a selection.
                vst::VstKeyCode keys[] = {key(VstKey::end), key(0, ' '), key(0, 0xE9), key(VstKey::left),
                    key(VstKey::left, 0, VstKey::modShift)};
                for (vst::VstKeyCode& k : keys)
                    t->onKeyDown(k);
            }
        }},
    {"numberedit",
        [](int i, const Rect& r, const Sprites&) -> Control* {
            // Static, so the array outlives this call whatever the control keeps of it; nullptr
            // ends the list.
            static const char* const names[] = {"Off", "On", nullptr};
            auto* n = new NumberEdit(Rect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, nullptr, nullptr);
            n->setFont(0, 12.0f, 0.0f, 0.0f, 1.0f);
            n->boxColor = ColorPair{kPaper, kPaper};
            if (i == 0) {
                n->setRange(-12, 12, 0);
                n->setIntValue(5);
            } else if (i == 1) {
                n->setRange(0, 1000, 1);
                n->setIntValue(235);
                n->setSuffix("%s", " %");
            } else {
                n->setRange(0, 1, 0);
                n->setEntryNames(names);
                n->setShowEntryNames(true);
                n->setIntValue(1);
            }
            return n;
        },
        nullptr},
    {"droplist",
        [](int i, const Rect& r, const Sprites&) -> Control* {
            auto* d = new DropList(Rect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, nullptr, nullptr, nullptr,
                LabelFlag::checkMarks);
            d->setEntries("Low pass|High pass|Band pass", -1);
            d->setFont(0, 12.0f, 0.0f, 0.0f, 1.0f);
            d->setEdge(4.0f, 15);
            d->boxColor = ColorPair{kPaper, {255, 250, 235, 255}};
            d->textColor = ColorPair{kInk, kAccent};
            d->selectItem(i, false);
            if (i == 2)
                d->mouseEntered(Point{});
            return d;
        },
        nullptr},
    {"listdisplay",
        [](int i, const Rect& r, const Sprites&) -> Control* {
            auto* l = new ListDisplay(Rect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, nullptr);
            l->selectionBack = ColorPair{kAccent, {220, 120, 40, 90}};
            l->rowText = kPaper;
            l->selectedText = kInk;
            // State 0 has four rows, the others thirty. At state 2's row height of 26 that makes
            // 780 pixels of rows in a control 102 high.
            for (int n = 0; n < (i == 0 ? 4 : 30); ++n) {
                l->addEntry(("Patch " + std::to_string(n + 1)).c_str(), 0, -1);
                l->setDetailText(n, "Pad, warm");
            }
            if (i == 2) {
                l->setRowHeight(26);
                l->setShowDetail(true);
            }
            l->selectIndex(i == 0 ? 1 : 12);
            l->scrollTo(-1);
            if (i == 2)
                l->setSelectionActive(false);
            return l;
        },
        nullptr},
};

// Compares text, not pointers, since the names in sheets() are separate literals. An unknown name
// gives null, which render() turns into an empty picture.
const Recipe* recipeFor(const char* name)
{
    for (const Recipe& r : kRecipes)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

} // namespace

// The names must match kRecipes, and the cells must be big enough for the rectangles built there:
// the led cell of 88 holds an 80 pixel control.
const std::vector<Sheet>& sheets()
{
    static const std::vector<Sheet> all{
        {"button", 32, 32, 4},
        {"led", 88, 24, 4},
        {"selectbutton", 150, 28, 4},
        {"textbutton", 80, 28, 4},
        {"slider", 100, 24, 5},
        {"knob", 40, 40, 3},
        {"textedit", 110, 28, 4},
        {"numberedit", 80, 28, 3},
        {"droplist", 100, 28, 3},
        {"listdisplay", 110, 110, 3},
    };
    return all;
}

// Has to succeed before render(). When the scene's font is missing it returns early, without
// making the three bitmaps here.
bool Sprites::load()
{
    if (!scene.load())
        return false;
    button = sprite("button", 96, 24, 4, 1, [](int x, int y, uint8_t* p) {
        const int frame = x / 24, lx = x % 24, ly = y;
        const bool edge = lx < 2 || ly < 2 || lx > 21 || ly > 21;
        p[0] = uint8_t(edge ? 20 : 60 + frame * 60);
        p[1] = uint8_t(edge ? 20 : 200 - frame * 40);
        p[2] = uint8_t(edge ? 20 : 90);
        p[3] = 255;
    });
    lamp = sprite("lamp", 16, 48, 1, 3, [](int x, int y, uint8_t* p) {
        const int frame = y / 16, dx = x - 8, dy = y % 16 - 8;
        const int d2 = dx * dx + dy * dy;
        const uint8_t colours[3][3] = {{50, 20, 20}, {230, 40, 30}, {255, 200, 120}};
        // Opaque inside a radius of 6, fading out up to a radius of 8: a squared distance of 36
        // gives 255, 63 gives 12 and 64 gives 0.
        const uint8_t alpha = uint8_t(d2 < 36 ? 255 : d2 < 64 ? 255 - (d2 - 36) * 9 : 0);
        std::memcpy(p, colours[frame], 3);
        p[3] = frame == 2 ? uint8_t(alpha / 2) : alpha;
    });
    track = sprite("track", 24, 32, 3, 2, [](int x, int y, uint8_t* p) {
        const int column = x / 8, row = y / 16, ly = y % 16;
        const bool end = column != 1;
        p[0] = uint8_t(row ? 200 : 80 + ly * 4);
        p[1] = uint8_t(row ? 110 : 80 + ly * 4);
        p[2] = uint8_t(row ? 40 : 90 + ly * 4);
        // Cuts the corners of the outer tiles: their first and last pixel columns are transparent
        // in the top and bottom three rows. The middle column of tiles is opaque throughout.
        p[3] = uint8_t(end && (x % 8 == 0 || x % 8 == 7) && (ly < 3 || ly > 12) ? 0 : 255);
    });
    return true;
}

std::vector<uint8_t> render(const Sheet& sheet, const Sprites& sprites)
{
    const Recipe* recipe = recipeFor(sheet.name);
    if (!recipe)
        return {};
    const int32_t width = sheet.cellWidth * sheet.states, height = sheet.cellHeight;
    // Declared before the frame, which is given its address, so it is destroyed after it.
    QuietEditor editor;
    auto* port = new HeadlessWindowPort(width, height);
    Frame frame(Rect{0, 0, width, height}, std::unique_ptr<WindowPort>(port), &editor, 1.0f);
    // The recipes select font slot 0, so it must be filled before anything is painted.
    scene::registerFonts(*frame.drawContext(), sprites.scene);
    std::vector<Control*> controls;
    for (int32_t i = 0; i < sheet.states; ++i) {
        const Rect cell{i * sheet.cellWidth, 0, (i + 1) * sheet.cellWidth, height};
        Control* c = recipe->build(int(i), cell, sprites);
        frame.addView(c);
        controls.push_back(c);
    }
    // Paints the controls before the after steps run. No further idle() follows those steps, so a
    // new one cannot count on it to paint its change.
    frame.idle();
    if (recipe->after)
        for (int32_t i = 0; i < sheet.states; ++i)
            recipe->after(int(i), controls[size_t(i)]);
    const PixelView view = frame.drawContext()->frontView();
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = view.at(x, y);
            // The view holds B, G, R, A, so bytes 0 and 2 trade places. The copy is finished
            // before the frame goes out of scope.
            rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
        }
    return rgba;
}

} // namespace orvan::goldens
