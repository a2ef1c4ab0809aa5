#pragma once

#include "gui/BlitTarget.h"
#include "gui/GestureRecorder.h"
#include "gui/View.h"
#include "platform/window/WindowPort.h"

#include <memory>
#include <vector>

namespace orvan {

class BitmapLayer;
class DrawContext;
struct PortEvent;

// The top view of an open editor: owns the window (through its port) and the draw
// context, lists the child views and the bitmap layers beneath and above them, turns
// the window's events into calls on the children, and paints what is dirty.
class Frame : public View {
public:
    static constexpr int kMaxLayers = 32;
    static constexpr int kMaxDirtyRects = 32;
    static constexpr int kMaxSkinName = 259;

    // port is the frame's window, null for none; its size is the frame's times the zoom.
    Frame(const Rect& size, std::unique_ptr<WindowPort> port, FrameEditor* editor, float zoom);
    ~Frame() override;

    void draw(DrawContext& context) override;
    void drawRect(DrawContext& context, const Rect& rect) override;
    void driveChanged(int kind, const char* path) override;
    bool onKeyDown(vst::VstKeyCode& key) override;
    bool onKeyUp(vst::VstKeyCode& key) override;
    bool onDrop(const char* const* items, int count, int kind, Point where) override;
    bool onWheel(DrawContext* context, Point where, float distance) override;
    FrameEditor* getEditor() const override { return editor_; }

    bool addView(View* view);
    bool removeView(View* view, bool deleteIt, bool invalidate);
    bool removeAll(bool deleteThem);
    bool isChild(const View* view) const;
    int viewCount() const { return int(children_.size()); }
    View* viewAt(int index) const;
    View* viewAtPoint(Point where) const;

    // Reads the window's events and dispatches them, then paints what is dirty.
    void idle();
    bool needsRedraw() const;
    // Paints every dirty view and shows it; nothing while the window is gone or a view
    // is editing. Null draws with the frame's own context.
    void redrawDirty(DrawContext* context);
    void addDirtyRect(const Rect& rect);

    void addBackground(BitmapLayer* layer) { addTo(backgrounds_, layer); }
    void removeBackground(BitmapLayer* layer) { removeFrom(backgrounds_, layer); }
    void addLayer(BitmapLayer* layer) { addTo(layers_, layer); }
    void removeLayer(BitmapLayer* layer) { removeFrom(layers_, layer); }

    void requestSkin(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Switches to the requested skin when it differs from the current one.
    void applyRequestedSkin();
    const char* requestedSkin() const { return requestedSkin_; }
    const char* currentSkin() const { return currentSkin_; }
    void setCurrentSkin(const char* name);

    // 0 the cursor of the window before the first call; 1 wait, 2 size west-east,
    // 3 north-south, 4 all, 5 north-east/south-west, 6 north-west/south-east.
    void setCursor(int type);
    // The child with an open text edit or popup; the previous one is told to end it.
    void setEditingView(View* view);
    View* editingView() const { return editingView_; }
    // The text edit that takes keys straight from the window, null to give the keys back
    // to the host's path; keys then come from one path only.
    void setKeyFocus(View* view);
    View* keyFocus() const { return keyFocus_; }
    void endEdit(int32_t tag);

    using View::getMousePosition;
    void getMousePosition(Point& where) const { where = lastMouse_; }
    bool getWindowPosition(Point& where) const;
    void createDrawContext();
    void deleteDrawContext();
    DrawContext* drawContext() const { return context_.get(); }

    float zoom() const { return zoom_; }
    WindowPort* port() const { return port_.get(); }
    bool isWindowAlive() const { return port_ && port_->isAlive(); }
    View* hoverView() const { return hoverView_; }
    View* capturedView() const { return captured_; }
    // Time of the event being dispatched, in the window system's milliseconds.
    uint32_t eventTime() const { return eventTime_; }

    // A child being deleted: it leaves the list and every role it held.
    void viewDeleted(View* view);

private:
    class PortBlit : public BlitTarget {
    public:
        explicit PortBlit(Frame& frame) : frame_(frame) {}
        void blit(const PixelView& front, const Rect& source, const Rect& window, bool smooth) override;

    private:
        Frame& frame_;
    };

    static void addTo(std::vector<BitmapLayer*>& list, BitmapLayer* layer);
    static void removeFrom(std::vector<BitmapLayer*>& list, BitmapLayer* layer);

    void handle(const PortEvent& event);
    void mouseMove(Point where, uint32_t buttons);
    void buttonDown(Point where, uint32_t button, uint32_t buttons);
    void buttonUp(Point where, uint32_t button, uint32_t buttons);
    void expose(const PortRect& area);
    void dispatchMouseDown(Point where, uint32_t buttons);
    void trackMouseOver(Point where, bool keepHover);
    void endCapture(Point where, uint32_t buttons);
    bool dispatchKey(vst::VstKeyCode& key, bool down);
    void paint(DrawContext& context, const Rect& rect, bool blit);
    void forget(View* view);
    bool inputBlocked() const;
    Point toFrame(int32_t x, int32_t y) const;
    static Point localTo(const View* view, Point where);

    float zoom_;
    FrameEditor* editor_;
    std::unique_ptr<WindowPort> port_;
    PortBlit blitTarget_{*this};
    std::unique_ptr<DrawContext> context_;
    char requestedSkin_[kMaxSkinName + 1] = {};
    char currentSkin_[kMaxSkinName + 1] = {};
    std::vector<BitmapLayer*> backgrounds_;
    std::vector<BitmapLayer*> layers_;
    std::vector<View*> children_; // in order of addition; the last is the topmost
    std::vector<float> drawStates_; // the children's states taken before a full paint
    View* editingView_ = nullptr;
    View* keyFocus_ = nullptr;
    View* captured_ = nullptr;
    DrawContext* captureContext_ = nullptr;
    View* hoverView_ = nullptr;
    Point hoverPoint_;
    Point lastMouse_{-500, -500};
    bool cursorChanged_ = false;
    Rect dirtyRects_[kMaxDirtyRects];
    int dirtyCount_ = 0;
    Rect dirtyUnion_{10000, 10000, -10000, -10000};
    uint32_t pressed_ = 0;
    uint32_t eventTime_ = 0;
    GestureRecorder gesture_;
};

} // namespace orvan
