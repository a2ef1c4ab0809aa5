#pragma once

#include "gui/Rect.h"
#include "gui/RelaxedAtomic.h"
#include "platform/vst/VstAbi.h"

#include <cstdint>

namespace orvan {

class DrawContext;
class Frame;
class FrameEditor;

// The button word passed with every mouse event.
namespace MouseButton {
constexpr uint32_t left = 0x1;
constexpr uint32_t right = 0x2;
constexpr uint32_t middle = 0x4;
constexpr uint32_t shift = 0x10000;
constexpr uint32_t ctrl = 0x20000;
constexpr uint32_t alt = 0x40000;
} // namespace MouseButton

// What a drop carries: files, an array of count paths; text, one text of count bytes.
enum DropKind { kDropFiles = 0, kDropText = 1 };

// Kinds of driveChanged.
enum DriveChange { kDriveAdded = 1, kDriveRemoved = 2, kMediaInserted = 3, kMediaRemoved = 4 };

// Everything a frame holds as a child: a rectangle in frame coordinates with mouse, key,
// wheel, drop and drawing hooks.
class View {
public:
    explicit View(const Rect& size);
    // A view deleted while in a frame leaves it first, so the frame never keeps it as
    // its hover, captured or editing view.
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void draw(DrawContext& context);
    virtual void drawRect(DrawContext& context, const Rect& rect);
    virtual bool intersects(const Rect& rect) const;
    // 1 asks the frame to capture the mouse for this view.
    virtual int mouseDown(DrawContext& context, Point local, uint32_t buttons);
    // Called for the captured view at every move; false ends the capture.
    virtual bool mouseMoved(DrawContext& context, Point local, uint32_t buttons);
    virtual void mouseUp(DrawContext& context, Point local, uint32_t buttons);
    virtual void mouseEntered(Point local);
    virtual void mouseHovered(Point local);
    virtual void mouseExited(Point local);
    virtual void driveChanged(int kind, const char* path);
    virtual void update(DrawContext* context);
    virtual int notify(View* sender, const char* message);
    virtual bool onKeyDown(vst::VstKeyCode& key);
    virtual bool onKeyUp(vst::VstKeyCode& key);
    // items: count paths for kDropFiles; for kDropText items[0] is a text of count bytes.
    virtual bool onDrop(const char* const* items, int count, int kind, Point where);
    virtual bool onWheel(DrawContext* context, Point where, float distance);
    virtual void endEditing();
    virtual void beginEditing();
    virtual void setTag(int32_t tag) { tag_ = tag; }
    virtual int32_t getTag() const { return tag_; }
    virtual bool isDirty() const { return dirty_; }
    virtual void setDirty(bool dirty) { dirty_ = dirty; }
    // The frame's draw path takes a view's state before drawing it and records that state as
    // drawn afterwards, so a value another thread stores during the draw leaves it dirty.
    virtual float stateToDraw() const { return 0.0f; }
    virtual void markDrawn(float state) { (void)state; }
    virtual bool isDisabled() const { return disabled_; }
    virtual void setDisabled(bool disabled) { disabled_ = disabled; }
    virtual void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    virtual bool isMouseEnabled() const { return mouseEnabled_; }
    virtual void setMouseableArea(const Rect& area) { mouseableArea_ = area; }
    virtual void getMouseableArea(Rect& area) const { area = mouseableArea_; }
    virtual bool hitTest(Point where, uint32_t buttons) const;
    virtual void setMouseButtons(uint32_t mask) { buttonMask_ = mask; }
    virtual void setViewSize(const Rect& size);
    virtual void getViewSize(Rect& size) const { size = size_; }
    virtual void setParentFrame(Frame* frame) { parent_ = frame; }
    virtual FrameEditor* getEditor() const;
    virtual bool removed(Frame* frame);
    virtual bool attached(Frame* frame);
    virtual void getMousePosition(DrawContext& context, Point& where);
    virtual void localToFrame(Point& where) const;
    virtual void setEdge(float radius, int32_t corners);

    // Paints at once everything of the frame that is dirty, this view too when markDirty.
    void redraw(bool markDirty);

    Frame* parentFrame() const { return parent_; }
    const Rect& viewSize() const { return size_; }
    int32_t hover() const { return hover_; }
    float edgeRadius() const { return edgeRadius_; }
    int32_t edgeCorners() const { return edgeCorners_; }

    static constexpr int kMaxFullName = 63;
    static constexpr int kMaxTypeName = 31;
    const char* fullName() const { return fullName_; }
    const char* typeName() const { return typeName_; }
    void setFullName(const char* name);
    void setTypeName(const char* name);

protected:
    Rect size_;
    Rect mouseableArea_;
    Frame* parent_ = nullptr;
    uint32_t buttonMask_ = ~0u;
    int32_t tag_ = -1;
    RelaxedAtomic<bool> dirty_ = false;
    bool mouseEnabled_ = true;
    bool disabled_ = false;
    int32_t hover_ = 0;
    float edgeRadius_ = 0.0f;
    int32_t edgeCorners_ = 0;
    char fullName_[kMaxFullName + 1] = {};
    char typeName_[kMaxTypeName + 1] = {};
};

// Hears about changes the user made to a control.
class Control;
class ControlListener {
public:
    virtual ~ControlListener() = default;
    virtual void valueChanged(Control* control) = 0;
};

} // namespace orvan
