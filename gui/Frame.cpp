/*
 * Connects a native window to a tree of views: idle pumps the port's events, handle converts their
 * positions to frame coordinates and passes them on, and redrawDirty then paints what changed and
 * blits it. A press that a view accepts makes it the captured view, which receives moves until the
 * buttons are up, with beginEdit and endEdit around the gesture. Hover, edit, key focus and
 * capture are raw pointers to views, so a view that leaves has to pass through forget. Handlers
 * can remove views while they run, which is why many steps check again after a call.
 */
#include "gui/Frame.h"

#include "gui/BitmapLayer.h"
#include "gui/BlendMode.h"
#include "gui/Control.h"
#include "gui/DrawContext.h"
#include "gui/FrameEditor.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace orvan {
namespace {

// Inverted on purpose, so that the first rectangle merged by addDirtyRect replaces all four sides
// through min and max.
constexpr Rect kEmptyUnion{10000, 10000, -10000, -10000};

// Rectangles that do not overlap give an inverted result, so callers test isEmpty before they use
// it.
Rect intersection(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom)};
}

} // namespace

Frame::Frame(const Rect& size, std::unique_ptr<WindowPort> port, FrameEditor* editor, float zoom)
    : View(size), zoom_(zoom > 0.0f ? zoom : 1.0f), editor_(editor), port_(std::move(port))
{
    if (port_)
        Control::setSystemDoubleClickTime(port_->doubleClickTime());
    createDrawContext();
    dirty_ = true; // the first idle paints everything
}

// Children are removed while the context and port still exist, because forget may call
// setKeyFocus, which uses the port. The context goes before the port that its blit target presents
// to.
Frame::~Frame()
{
    if (cursorChanged_)
        setCursor(0);
    removeAll(true);
    deleteDrawContext();
    port_.reset();
}

void Frame::PortBlit::blit(const PixelView& front, const Rect& source, const Rect& window, bool)
{
    if (frame_.isWindowAlive())
        frame_.port_->present(PortImage{front.pixels, front.width, front.height, front.stride},
            PortRect{source.left, source.top, source.right, source.bottom},
            PortRect{window.left, window.top, window.right, window.bottom});
}

void Frame::createDrawContext()
{
    context_ = std::make_unique<DrawContext>(Rect{0, 0, size_.width(), size_.height()}, &blitTarget_);
    context_->setZoom(zoom_);
}

// captureContext_ may alias the frame's own context and would dangle after the reset.
void Frame::deleteDrawContext()
{
    if (captureContext_ == context_.get())
        captureContext_ = nullptr;
    context_.reset();
}

// A frame without an editor counts as blocked, so code past this check may use editor_ without a
// null test.
bool Frame::inputBlocked() const
{
    return !editor_ || editor_->isInputBlocked();
}

// Undoes the zoom and truncates: at zoom 2, window position (301, 80) becomes (150, 40).
Point Frame::toFrame(int32_t x, int32_t y) const
{
    const float scale = 1.0f / zoom_;
    return Point{int32_t(float(x) * scale), int32_t(float(y) * scale)};
}

Point Frame::localTo(const View* view, Point where)
{
    const Rect& r = view->viewSize();
    return Point{where.x - r.left, where.y - r.top};
}

// Children

bool Frame::addView(View* view)
{
    if (!view || isChild(view))
        return false;
    children_.push_back(view);
    view->setParentFrame(this);
    view->attached(this);
    return true;
}

bool Frame::removeView(View* view, bool deleteIt, bool invalidate)
{
    if (!view || !isChild(view))
        return false;
    // editingView_ is cleared before endEditing, so a listener that calls back into the frame
    // finds no open edit and cannot end it a second time.
    if (editingView_ == view) {
        editingView_ = nullptr;
        view->endEditing();
        if (!isChild(view)) { // its listener took it out already
            if (deleteIt)
                delete view;
            return true;
        }
    }
    forget(view);
    children_.erase(std::find(children_.begin(), children_.end(), view));
    // The area is copied because the view may be deleted before the repaint that uncovers what lay
    // beneath it.
    const Rect area = view->viewSize();
    view->removed(this);
    view->setParentFrame(nullptr);
    if (deleteIt)
        delete view;
    if (invalidate && context_)
        paint(*context_, area, true);
    return true;
}

bool Frame::removeAll(bool deleteThem)
{
    if (View* editing = editingView_) {
        editingView_ = nullptr;
        editing->endEditing();
    }
    // The list is emptied first, so callbacks that ask the frame see no children, and removals
    // they make there do not disturb this loop.
    std::vector<View*> children;
    children.swap(children_);
    for (View* child : children) {
        forget(child);
        child->removed(this);
        child->setParentFrame(nullptr);
        if (deleteThem)
            delete child;
    }
    return true;
}

bool Frame::isChild(const View* view) const
{
    return std::find(children_.begin(), children_.end(), view) != children_.end();
}

View* Frame::viewAt(int index) const
{
    return index >= 0 && index < viewCount() ? children_[size_t(index)] : nullptr;
}

// Searches from the last child back, since paint draws later children over earlier ones. Right and
// bottom edges are outside: an area from 10 to 20 contains 10 but not 20.
View* Frame::viewAtPoint(Point p) const
{
    if (inputBlocked())
        return nullptr;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Rect area;
        (*it)->getMouseableArea(area);
        if (!(*it)->isDisabled() && p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom)
            return *it;
    }
    return nullptr;
}

void Frame::viewDeleted(View* view)
{
    forget(view);
    children_.erase(std::remove(children_.begin(), children_.end(), view), children_.end());
}

// Drops each pointer the frame keeps to the view. Capture is cleared before endEdit, so a callback
// that gets here again does not end the same edit twice.
void Frame::forget(View* view)
{
    if (hoverView_ == view)
        hoverView_ = nullptr;
    if (editingView_ == view)
        editingView_ = nullptr;
    if (keyFocus_ == view)
        setKeyFocus(nullptr);
    if (captured_ == view) {
        // The host heard the edit begin; it hears it end too.
        const int32_t tag = view->getTag();
        captured_ = nullptr;
        captureContext_ = nullptr;
        endEdit(tag);
    }
}

// Layers and skins

void Frame::addTo(std::vector<BitmapLayer*>& list, BitmapLayer* layer)
{
    if (layer && int(list.size()) < kMaxLayers)
        list.push_back(layer);
}

void Frame::removeFrom(std::vector<BitmapLayer*>& list, BitmapLayer* layer)
{
    const auto it = std::find(list.begin(), list.end(), layer);
    if (it != list.end())
        list.erase(it);
}

// Only records the name, cut to the buffer if too long; the switch itself waits for
// applyRequestedSkin at the end of a button press.
void Frame::requestSkin(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(requestedSkin_, sizeof requestedSkin_, format, args);
    va_end(args);
}

// Sets both names, so no switch is pending afterwards; null becomes an empty name.
void Frame::setCurrentSkin(const char* name)
{
    std::snprintf(currentSkin_, sizeof currentSkin_, "%s", name ? name : "");
    std::snprintf(requestedSkin_, sizeof requestedSkin_, "%s", currentSkin_);
}

// Names are compared without regard to case. The current name is stored before switchSkin, so a
// nested call with the same request returns at once. Hover is dropped without an exit call, and
// the next move looks it up afresh.
void Frame::applyRequestedSkin()
{
    if (strcasecmp(requestedSkin_, currentSkin_) == 0)
        return;
    std::snprintf(currentSkin_, sizeof currentSkin_, "%s", requestedSkin_);
    if (editor_)
        editor_->switchSkin(currentSkin_);
    hoverView_ = nullptr;
}

// Small services

void Frame::setCursor(int type)
{
    if (type < 0 || type > 6 || !port_)
        return;
    cursorChanged_ = true;
    port_->setCursor(PortCursor(type));
}

void Frame::setEditingView(View* view)
{
    if (view == editingView_)
        return;
    // The new view is stored before the old one ends, so code run by endEditing already sees the
    // new state and a nested call for the same view does nothing.
    View* previous = editingView_;
    editingView_ = view;
    if (previous)
        previous->endEditing();
}

void Frame::setKeyFocus(View* view)
{
    keyFocus_ = view;
    if (port_)
        port_->setKeyFocus(view != nullptr);
}

void Frame::endEdit(int32_t tag)
{
    if (editor_)
        editor_->endEdit(tag);
}

bool Frame::getWindowPosition(Point& where) const
{
    return isWindowAlive() && port_->screenPosition(where.x, where.y);
}

// Events

void Frame::idle()
{
    // Events come first, so changes they make are painted in the same pass.
    if (port_)
        port_->pump([this](const PortEvent& event) { handle(event); });
    if (needsRedraw())
        redrawDirty(nullptr);
}

void Frame::handle(const PortEvent& e)
{
    eventTime_ = e.time;
    const Point where = toFrame(e.x, e.y);
    const uint32_t buttons = e.state; // the port's state bits are the kit's button word
    switch (e.kind) {
    case PortEvent::Kind::mouseMove: mouseMove(where, buttons); break;
    case PortEvent::Kind::buttonDown: buttonDown(where, e.button, buttons); break;
    case PortEvent::Kind::buttonUp: buttonUp(where, e.button, buttons); break;
    case PortEvent::Kind::wheel:
        lastMouse_ = where;
        onWheel(nullptr, where, e.wheel);
        break;
    case PortEvent::Kind::keyDown:
    case PortEvent::Kind::keyUp: {
        // Copied because the event is const while dispatchKey hands views a reference they may
        // modify.
        vst::VstKeyCode key = e.key;
        dispatchKey(key, e.kind == PortEvent::Kind::keyDown);
        break;
    }
    case PortEvent::Kind::expose: expose(e.area); break;
    case PortEvent::Kind::drop: {
        lastMouse_ = where;
        // These pointers lead into the event's strings and last only for this call. For text the
        // count passed on is the byte length of the first item; for files it is the number of
        // items.
        std::vector<const char*> items;
        for (const std::string& item : e.dropItems)
            items.push_back(item.c_str());
        if (e.dropKind == PortDropKind::text && !items.empty())
            onDrop(items.data(), int(e.dropItems[0].size()), kDropText, where);
        else if (e.dropKind == PortDropKind::files)
            onDrop(items.data(), int(items.size()), kDropFiles, where);
        break;
    }
    case PortEvent::Kind::focusLost:
        // The window lost the keyboard to another one: an open edit ends, as by a click
        // elsewhere.
        if (View* editing = editingView_) {
            editingView_ = nullptr;
            editing->endEditing();
        }
        break;
    case PortEvent::Kind::closeRequested: // a child window has no close button
        break;
    case PortEvent::Kind::closed:
        // The window went with its parent: nothing is captured or shown any more.
        if (captured_)
            forget(captured_);
        break;
    }
}

// Copies already painted content to the window without drawing any view again. At zoom 2 a window
// span from 3 to 7 becomes 1 to 4, so half-covered frame pixels are included.
void Frame::expose(const PortRect& a)
{
    if (!context_)
        return;
    const auto down = [this](int32_t v) { return int32_t(float(v) / zoom_); };
    const auto up = [this](int32_t v) { return int32_t((float(v) + zoom_ - 1.0f) / zoom_); };
    const Rect area = intersection(Rect{down(a.left), down(a.top), up(a.right), up(a.bottom)},
        Rect{0, 0, size_.width(), size_.height()});
    if (!area.isEmpty())
        context_->blit(area);
}

void Frame::mouseMove(Point where, uint32_t buttons)
{
    lastMouse_ = where;
    pressed_ = buttons & (MouseButton::left | MouseButton::right | MouseButton::middle);
    if (pressed_ & MouseButton::right)
        gesture_.track(where.x, where.y);
    if (!captured_) {
        trackMouseOver(where, false);
        return;
    }
    trackMouseOver(where, true);
    View* view = captured_;
    DrawContext& context = captureContext_ ? *captureContext_ : *context_;
    const Point local = localTo(view, where);
    if (view->mouseMoved(context, local, buttons))
        return;
    // A false result from mouseMoved ends the drag even with buttons still held; hover is then
    // looked up anew, since it was frozen during the capture.
    if (captured_ == view) // unless the view went meanwhile, which ended the capture
        endCapture(local, buttons);
    trackMouseOver(where, false);
}

// mouseUp runs while the view is still captured. If the view is removed in that call, forget has
// already sent endEdit, and the check keeps the host from hearing it twice.
void Frame::endCapture(Point local, uint32_t buttons)
{
    View* view = captured_;
    DrawContext& context = captureContext_ ? *captureContext_ : *context_;
    view->mouseUp(context, local, buttons);
    if (captured_ == view) {
        captured_ = nullptr;
        captureContext_ = nullptr;
        endEdit(view->getTag());
    }
}

void Frame::buttonDown(Point where, uint32_t button, uint32_t buttons)
{
    pressed_ |= button;
    if (button == MouseButton::right)
        gesture_.reset();
    // Further buttons pressed during a capture count in pressed_ but start no second edit.
    if (captured_)
        return;
    lastMouse_ = where;
    dispatchMouseDown(where, buttons);
    trackMouseOver(where, true);
    // Comes last, so the skin is not switched while a view's mouseDown is still running.
    applyRequestedSkin();
}

void Frame::buttonUp(Point where, uint32_t button, uint32_t buttons)
{
    // The released button is removed whether or not the state word still holds it, and buttons
    // missing from that word go too. With left and right held, releasing one keeps the capture
    // until the other is up.
    pressed_ &= ~button;
    pressed_ &= buttons;
    // The editor gets null when the right button was released without a recorded gesture.
    if (button == MouseButton::right && editor_)
        editor_->onGesture(gesture_.length() > 0 ? gesture_.letters() : nullptr);
    if (pressed_ == 0 && captured_)
        endCapture(localTo(captured_, where), buttons);
}

void Frame::dispatchMouseDown(Point where, uint32_t buttons)
{
    if (inputBlocked() || !context_)
        return;
    // Shift with the left button also counts as the right button, and ctrl as the middle one; the
    // original bits stay set.
    if (buttons & MouseButton::left) {
        if (buttons & MouseButton::shift)
            buttons |= MouseButton::right;
        if (buttons & MouseButton::ctrl)
            buttons |= MouseButton::middle;
    }
    if (View* editing = editingView_) {
        // A click on an open edit belongs to its editor (the caret); any other ends it.
        if (viewAtPoint(where) == editing) {
            editing->mouseDown(*context_, localTo(editing, where), buttons);
            return;
        }
        editingView_ = nullptr;
        editing->endEditing();
    }
    // Searched after endEditing, which may have changed the children. The topmost enabled view
    // whose hitTest accepts the point wins.
    View* target = nullptr;
    for (auto it = children_.rbegin(); it != children_.rend() && !target; ++it)
        if ((*it)->isMouseEnabled() && (*it)->hitTest(where, buttons))
            target = *it;
    if (!target)
        return;
    // The tag is read now because mouseDown may remove the view, and endEdit still needs it. A
    // result of 1 asks for capture, which leaves endEdit to endCapture or forget; otherwise the
    // edit closes here.
    const int32_t tag = target->getTag();
    editor_->beginEdit(tag);
    if (target->mouseDown(*context_, localTo(target, where), buttons) == 1 && isChild(target)) {
        captured_ = target;
        captureContext_ = context_.get();
    } else {
        endEdit(tag);
    }
}

// With keepHover the current view stays hovered even if the pointer has left it, as during a drag.
// An open edit suspends hover calls altogether.
void Frame::trackMouseOver(Point where, bool keepHover)
{
    if (editingView_)
        return;
    View* previous = hoverView_;
    if (!keepHover)
        hoverView_ = viewAtPoint(where);
    View* hover = hoverView_;
    if (hover)
        hoverPoint_ = localTo(hover, where);
    if (hover != previous) {
        if (previous) {
            previous->mouseExited(localTo(previous, where));
            if (editor_)
                editor_->mouseExitedControl(previous);
        }
        // The exit handlers may have removed the new hover view.
        if (hover && hoverView_ == hover) {
            hover->mouseEntered(hoverPoint_);
            if (editor_)
                editor_->mouseEnteredControl(hover);
        }
    } else if (hover) {
        hover->mouseHovered(hoverPoint_);
        if (editor_)
            editor_->mouseMovedOverControl(hover);
    }
}

// Keys, wheel and drops

bool Frame::dispatchKey(vst::VstKeyCode& key, bool down)
{
    if (inputBlocked())
        return false;
    const auto offer = [&](View* view) { return down ? view->onKeyDown(key) : view->onKeyUp(key); };
    if (editingView_ && offer(editingView_))
        return true;
    // Topmost child first. The index is checked again because a handler that declines the key may
    // still have removed children.
    for (size_t i = children_.size(); i-- > 0;)
        if (i < children_.size() && offer(children_[i]))
            return true;
    return false;
}

bool Frame::onKeyDown(vst::VstKeyCode& key)
{
    // While a text edit takes keys from the window, the host's copy of them is dropped.
    if (keyFocus_)
        return !inputBlocked();
    return dispatchKey(key, true);
}

bool Frame::onKeyUp(vst::VstKeyCode& key)
{
    if (keyFocus_)
        return !inputBlocked();
    return dispatchKey(key, false);
}

// Unlike the mouse calls, the view gets the position in frame coordinates, not relative to itself.
bool Frame::onWheel(DrawContext* context, Point where, float distance)
{
    if (inputBlocked() || editingView_)
        return false;
    View* view = viewAtPoint(where);
    if (!view)
        return false;
    return view->onWheel(context ? context : context_.get(), where, distance);
}

bool Frame::onDrop(const char* const* items, int count, int kind, Point where)
{
    if (inputBlocked() || editingView_)
        return false;
    View* view = viewAtPoint(where);
    return view && view->onDrop(items, count, kind, where);
}

void Frame::driveChanged(int kind, const char* path)
{
    // Walks a copy, so handlers may change the list; children removed meanwhile are skipped and
    // new ones are not told.
    for (View* child : std::vector<View*>(children_))
        if (isChild(child))
            child->driveChanged(kind, path);
}

// Painting

bool Frame::needsRedraw() const
{
    if (dirty_)
        return true;
    return std::any_of(children_.begin(), children_.end(), [](const View* v) { return v->isDirty(); });
}

void Frame::addDirtyRect(const Rect& r)
{
    if (r.isEmpty())
        return;
    if (dirtyCount_ < kMaxDirtyRects)
        dirtyRects_[dirtyCount_] = r;
    // Counts past kMaxDirtyRects on purpose: a larger count tells redrawDirty that rectangles were
    // left out of the array and the union has to be blitted instead.
    ++dirtyCount_;
    dirtyUnion_ = Rect{std::min(dirtyUnion_.left, r.left), std::min(dirtyUnion_.top, r.top),
        std::max(dirtyUnion_.right, r.right), std::max(dirtyUnion_.bottom, r.bottom)};
}

void Frame::redrawDirty(DrawContext* given)
{
    DrawContext* context = given ? given : context_.get();
    // Nothing is painted while an edit is open; the dirty flags stay set, so a later idle catches
    // up.
    if (!context || !isWindowAlive() || editingView_)
        return;
    const Rect whole{0, 0, size_.width(), size_.height()};
    if (dirty_) {
        // Every child is drawn with the frame: cleared before, baselined on its state from
        // before the paint after it, so a value stored meanwhile is drawn in the next pass.
        drawStates_.resize(children_.size());
        for (size_t i = 0; i < children_.size(); ++i) {
            drawStates_[i] = children_[i]->stateToDraw();
            children_[i]->setDirty(false);
        }
        dirty_ = false;
        paint(*context, whole, false);
        addDirtyRect(whole);
        // Both sizes are checked because the paint may have changed the number of children since
        // the states were taken.
        for (size_t i = 0; i < children_.size() && i < drawStates_.size(); ++i)
            children_[i]->markDrawn(drawStates_[i]);
    } else {
        for (size_t i = 0; i < children_.size(); ++i) {
            View* child = children_[i];
            if (!child->isDirty())
                continue;
            addDirtyRect(child->viewSize());
            context->setBlendMode(kBlendAlpha);
            child->update(context);
        }
    }
    context->flush(false);
    if (dirtyCount_ > kMaxDirtyRects)
        context->blit(dirtyUnion_);
    else
        for (int i = 0; i < dirtyCount_; ++i)
            context->blit(dirtyRects_[i]);
    dirtyCount_ = 0;
    dirtyUnion_ = kEmptyUnion;
}

void Frame::draw(DrawContext& context)
{
    paint(context, Rect{0, 0, size_.width(), size_.height()}, false);
    setDirty(false);
}

void Frame::drawRect(DrawContext& context, const Rect& rect)
{
    paint(context, rect, false);
}

// Draws backgrounds, children and overlay layers in that order. Each child sets its own clip and
// starts with alpha blending, so one child's blend mode does not carry over to the next.
void Frame::paint(DrawContext& context, const Rect& rect, bool blit)
{
    const Rect saved = context.clipRect();
    context.setClip(rect);
    for (BitmapLayer* layer : backgrounds_)
        layer->draw(context, &rect);
    for (size_t i = 0; i < children_.size(); ++i) {
        View* child = children_[i];
        if (!child->intersects(rect))
            continue;
        context.setBlendMode(kBlendAlpha);
        context.setClip(child->viewSize());
        child->drawRect(context, rect);
    }
    // The last child's clip is still set here and would cut the overlay layers down to its area.
    context.setClip(rect);
    for (BitmapLayer* layer : layers_)
        layer->draw(context, &rect);
    context.flush(blit);
    context.setClip(saved);
}

} // namespace orvan
