/*
 * Supplies the default behaviour of a frame's child: the input hooks decline their events, and
 * drawing only clears the dirty mark. Painting runs through the parent frame: update and redraw
 * ask it to paint, so without a parent nothing reaches the screen.
 */
#include "gui/View.h"

#include "gui/Frame.h"

#include <cstdio>

namespace orvan {

View::View(const Rect& size) : size_(size), mouseableArea_(size) {}

View::~View()
{
    if (parent_)
        parent_->viewDeleted(this);
}

void View::draw(DrawContext&)
{
    setDirty(false);
}

void View::drawRect(DrawContext& context, const Rect&)
{
    draw(context);
}

// Edges are half-open: a view ending at 10 does not intersect a rectangle starting at 10.
bool View::intersects(const Rect& r) const
{
    return size_.left < r.right && r.left < size_.right && size_.top < r.bottom && r.top < size_.bottom;
}

int View::mouseDown(DrawContext&, Point, uint32_t)
{
    return 0;
}

bool View::mouseMoved(DrawContext&, Point, uint32_t)
{
    return false;
}

void View::mouseUp(DrawContext&, Point, uint32_t) {}

void View::mouseEntered(Point)
{
    // Hover is part of the look, since derived controls pick their colours by it, so both changes
    // mark the view dirty.
    hover_ = 1;
    setDirty(true);
}

void View::mouseHovered(Point) {}

void View::mouseExited(Point)
{
    hover_ = 0;
    setDirty(true);
}

void View::driveChanged(int, const char*) {}

void View::update(DrawContext* context)
{
    if (!isDirty())
        return;
    // Cleared before the draw and baselined on the value taken before it: a value stored
    // meanwhile, also by the draw itself, keeps the view dirty for the next pass.
    const float state = stateToDraw();
    setDirty(false);
    if (context && parent_)
        parent_->drawRect(*context, size_);
    markDrawn(state);
}

int View::notify(View*, const char*)
{
    return 0;
}

bool View::onKeyDown(vst::VstKeyCode&)
{
    return false;
}

bool View::onKeyUp(vst::VstKeyCode&)
{
    return false;
}

bool View::onDrop(const char* const*, int, int, Point)
{
    return false;
}

bool View::onWheel(DrawContext*, Point, float)
{
    return false;
}

void View::endEditing() {}

void View::beginEditing() {}

// At least one pressed button must be in the mask, so with no button in the word the result is
// false at any point. The right and bottom edges lie outside.
bool View::hitTest(Point p, uint32_t buttons) const
{
    return (buttons & buttonMask_) != 0 && p.x >= mouseableArea_.left && p.x < mouseableArea_.right &&
        p.y >= mouseableArea_.top && p.y < mouseableArea_.bottom;
}

void View::setViewSize(const Rect& size)
{
    // The mouseable area is not moved along; it keeps its rectangle until setMouseableArea is
    // called.
    size_ = size;
    setDirty(true);
}

FrameEditor* View::getEditor() const
{
    return parent_ ? parent_->getEditor() : nullptr;
}

bool View::removed(Frame*)
{
    return true;
}

bool View::attached(Frame*)
{
    return true;
}

void View::getMousePosition(DrawContext&, Point&) {}

void View::localToFrame(Point& p) const
{
    p.x += size_.left;
    p.y += size_.top;
}

void View::setEdge(float radius, int32_t corners)
{
    edgeRadius_ = radius;
    edgeCorners_ = corners;
}

void View::redraw(bool markDirty)
{
    if (!parent_)
        return;
    if (markDirty)
        setDirty(true);
    parent_->redrawDirty(nullptr);
}

void View::setFullName(const char* name)
{
    // Longer names are cut to 63 bytes, and null gives an empty name.
    std::snprintf(fullName_, sizeof fullName_, "%s", name ? name : "");
}

void View::setTypeName(const char* name)
{
    std::snprintf(typeName_, sizeof typeName_, "%s", name ? name : "");
}

} // namespace orvan
