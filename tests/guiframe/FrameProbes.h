/*
 * Test doubles that turn the behaviour of a Frame into lines of text. RecordingEditor stands on
 * the editor's side and ProbeControl on the views' side; given the same CallLog, they write into
 * one list, so the order between editor calls and view calls can be checked too. Both hold the log
 * by reference, and it has to outlive them, since views can still write to it while their frame is
 * closing. The flags of a probe choose how it answers the frame.
 */
#pragma once

#include "../gui/PngBytes.h"
#include "gui/Bitmap.h"
#include "gui/BitmapLayer.h"
#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orvan::test {

// Every call the frame makes on its editor and its views, as lines of text.
struct CallLog {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    // Lines are cut at 255 characters. The arguments go through C varargs, so strings must be
    // passed as char pointers, not as std::string.
    template <typename... Args>
    void addf(const char* format, Args... args)
    {
        char text[256];
        std::snprintf(text, sizeof text, format, args...);
        lines.emplace_back(text);
    }
};

class RecordingEditor : public FrameEditor {
public:
    explicit RecordingEditor(CallLog& log) : log_(log) {}

    bool isInputBlocked() const override { return blocked; }
    void beginEdit(int32_t tag) override { log_.addf("begin %d", tag); }
    void endEdit(int32_t tag) override { log_.addf("end %d", tag); }
    void mouseEnteredControl(View* v) override { log_.addf("editor enter %s", v->fullName()); }
    // Leaves no line, so the expected lists hold the enter and exit calls but nothing for each
    // move between them.
    void mouseMovedOverControl(View*) override {}
    void mouseExitedControl(View* v) override { log_.addf("editor exit %s", v->fullName()); }
    // A gesture without letters arrives as null, which must not be given to %s.
    void onGesture(const char* letters) override { log_.addf("gesture %s", letters ? letters : "null"); }
    void switchSkin(const char* name) override { log_.addf("switch %s", name); }

    bool blocked = false;

private:
    CallLog& log_;
};

// An opaque picture whose pixel (x, y) is (x, y, x + y) (bytes wrap), as a skin's
// background.
inline const Bitmap& backgroundPicture(int32_t width, int32_t height)
{
    // Pictures are made once per size and kept until the program ends. The references stay valid
    // as the list grows, because the vector moves its pointers and not the bitmaps.
    static std::vector<std::unique_ptr<Bitmap>> made;
    for (const auto& b : made)
        if (b->width() == width && b->height() == height)
            return *b;
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, 0 for unfiltered, followed by four bytes a
        // pixel. A picture of 200 x 100 thus has 100 * 801 = 80100 raw bytes.
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x)
            raw.insert(raw.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
    }
    const std::vector<uint8_t> png = makePng(uint32_t(width), uint32_t(height), 8, 6, raw);
    made.push_back(std::make_unique<Bitmap>("background", png.data(), png.size(), nullptr));
    return *made.back();
}

// A control that logs its mouse calls and fills its rectangle with one colour.
class ProbeControl : public Control {
public:
    ProbeControl(CallLog& log, const char* name, const Rect& size, Color fill = Color{200, 60, 30, 255})
        : Control(size, nullptr, nullptr), log_(log), fill_(fill)
    {
        setFullName(name);
    }

    // The point is relative to the view: a click at 50,30 on a view whose corner is at 40,20 is
    // logged as 10,10. Returning 1 captures the pointer; with 0 the edit ends right away and no
    // mouseUp follows.
    int mouseDown(DrawContext&, Point p, uint32_t buttons) override
    {
        log_.addf("%s down %d,%d %#x", fullName(), p.x, p.y, buttons);
        if (doubleClicks)
            log_.addf("%s double %d", fullName(), isDoubleClick() ? 1 : 0);
        // The request takes a format string, so the name is passed as an argument and not as the
        // format.
        if (skinOnClick)
            parentFrame()->requestSkin("%s", skinOnClick);
        return captures ? 1 : 0;
    }
    bool mouseMoved(DrawContext&, Point p, uint32_t buttons) override
    {
        log_.addf("%s moved %d,%d %#x", fullName(), p.x, p.y, buttons);
        // Nothing of the object may be touched after the delete, so the line is logged before it
        // and a constant is returned.
        if (deletesItselfOnMove) {
            delete this;
            return false;
        }
        return keepsDrag;
    }
    void mouseUp(DrawContext&, Point p, uint32_t buttons) override
    {
        log_.addf("%s up %d,%d %#x", fullName(), p.x, p.y, buttons);
    }
    void mouseEntered(Point p) override
    {
        Control::mouseEntered(p);
        log_.addf("%s entered", fullName());
    }
    void mouseExited(Point p) override
    {
        Control::mouseExited(p);
        log_.addf("%s exited", fullName());
    }
    bool onKeyDown(vst::VstKeyCode& key) override
    {
        log_.addf("%s key %d %d", fullName(), key.character, key.virt);
        return takesKeys;
    }
    // Unlike the mouse calls, the wheel gets its point in frame coordinates, and so does a drop.
    bool onWheel(DrawContext*, Point p, float distance) override
    {
        log_.addf("%s wheel %d,%d %g", fullName(), p.x, p.y, double(distance));
        return true;
    }
    bool onDrop(const char* const* items, int count, int kind, Point p) override
    {
        std::string line = std::string(fullName()) + " drop " + std::to_string(kind) + " " + std::to_string(count) +
            " at " + std::to_string(p.x) + "," + std::to_string(p.y);
        // For text the count is the length in bytes of the single item; for files it is the number
        // of paths. The text is therefore built from pointer and length. The line can outgrow the
        // buffer of addf, so it is put together as a string.
        if (kind == kDropText)
            line += " [" + std::string(items[0], size_t(count)) + "]";
        else
            for (int i = 0; i < count; ++i)
                line += " [" + std::string(items[i]) + "]";
        log_.add(line);
        return true;
    }
    void endEditing() override
    {
        log_.addf("%s endEditing", fullName());
        // Removes the view without deleting it and without a repaint. The parent is checked
        // because the view may already be out of its frame.
        if (leavesAsItsEditEnds && parentFrame())
            parentFrame()->removeView(this, false, false);
    }
    void draw(DrawContext& context) override
    {
        // Hovering swaps red and blue, so the hover state shows in the pixels.
        context.setDrawColor(hover() ? Color{fill_.b, fill_.g, fill_.r, fill_.a} : fill_);
        context.fillRectI(viewSize(), 0.0f, 0);
    }

    bool captures = false;
    bool leavesAsItsEditEnds = false; // as an in-place rename field that its list takes back
    bool keepsDrag = true;
    // When false, the key is offered to the next view below.
    bool takesKeys = true;
    bool doubleClicks = false;
    bool deletesItselfOnMove = false;
    const char* skinOnClick = nullptr;

private:
    CallLog& log_;
    Color fill_;
};

} // namespace orvan::test
