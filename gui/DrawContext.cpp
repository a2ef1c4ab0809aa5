/*
 * Draws shapes, text and bitmaps through a canvas into the back half of one buffer, then copies
 * finished areas to the front half for the window. Shapes and bitmaps grow the dirty area first
 * and then set drawn_; flush copies the part of that area inside the clip and the frame, and does
 * nothing more until something new is drawn. Colours and font settings are kept here and handed to
 * the canvas when a call needs them. An empty frame or a failed allocation leaves no canvas, and
 * drawing calls then return without effect.
 */
#include "gui/DrawContext.h"

#include "gui/BlendMode.h"
#include "gui/BlitTarget.h"
#include "gui/Bitmap.h"
#include "gui/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orvan {
namespace {

// trunc(v x 255.99) as a byte, for v in 0..1 (values outside are clamped).
unsigned unitToByte(float v)
{
    // The negated test also catches NaN, which would otherwise reach the conversion to unsigned.
    if (!(v > 0.0f))
        return 0;
    // 0.5 becomes 127 (127.995 truncated), the value drawBitmap takes as unchanged contrast.
    return v >= 1.0f ? 255u : unsigned(v * 255.99f);
}

bool isWhole(float v)
{
    return std::trunc(v) == v;
}

Rect intersection(const Rect& a, const Rect& b)
{
    // Rectangles that do not overlap come out with right or bottom at or before left or top; flush
    // tests for that before copying.
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom)};
}

} // namespace

DrawContext::DrawContext(const Rect& frameSize, BlitTarget* target)
    : target_(target), width_(frameSize.width()), height_(frameSize.height())
{
    // Room for the largest polygon, 8192 floats, so the resize in polygon does not reallocate
    // while drawing.
    points_.reserve(size_t(kMaxPolygonPoints) * 2);
    if (width_ > 0 && height_ > 0) {
        // Widened to size_t before multiplying, so large frames do not overflow int32_t. A 100 x
        // 50 frame takes 100 * 4 * 50 * 2 = 40000 bytes.
        const size_t bytes = size_t(width_) * 4 * size_t(height_) * 2;
        // A failed allocation gives null instead of throwing; canvas_ then stays null too, which
        // is what the drawing methods test.
        buffer_.reset(new (std::nothrow) uint8_t[bytes]);
        if (buffer_) {
            std::memset(buffer_.get(), 0, bytes);
            canvas_ = std::make_unique<Canvas>();
            const PixelView back = backView();
            canvas_->attach(back.pixels, back.width, back.height, back.stride);
            canvas_->clearAll(Color{0, 0, 0, 255});
        }
    }
    // Comes after the canvas is made, so that the canvas receives the same clip as clip_.
    clipToFrame();
}

DrawContext::~DrawContext() = default;

PixelView DrawContext::frontView() const
{
    if (!buffer_)
        return PixelView{};
    return PixelView{buffer_.get(), width_, height_, width_ * 4};
}

PixelView DrawContext::backView() const
{
    if (!buffer_)
        return PixelView{};
    // The back half starts right after the last front row: at byte 20000 for a 100 x 50 frame.
    return PixelView{buffer_.get() + size_t(width_) * 4 * size_t(height_), width_, height_, width_ * 4};
}

void DrawContext::setBlendMode(int op)
{
    if (canvas_)
        canvas_->setBlendMode(op);
}

void DrawContext::setLineWidth(float width)
{
    if (canvas_)
        canvas_->lineWidth(width);
}

void DrawContext::setClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    clip_ = Rect{left, top, right, bottom};
    // The canvas takes inclusive bounds; the rectangle's right and bottom are outside it.
    if (canvas_)
        canvas_->clipBox(left, top, double(right) - 1.0, double(bottom) - 1.0);
}

void DrawContext::clipToFrame()
{
    setClipRect(0, 0, width_, height_);
}

void DrawContext::setFontColor(uint32_t packed)
{
    fontColor_ = Color{uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), uint8_t(packed >> 24)};
}

bool DrawContext::registerFont(int slot, const char* name, const uint8_t* data, size_t size)
{
    if (slot < 0 || slot >= kFontSlots)
        return false;
    FontSlot& f = fonts_[slot];
    // Clearing all 32 bytes first keeps the name terminated, since strncpy adds no zero when it
    // copies the full 31.
    std::memset(f.name, 0, sizeof f.name);
    if (name)
        std::strncpy(f.name, name, kMaxFontName);
    // The pointer is kept and passed to the canvas at each font selection, so the bytes must stay
    // alive while the slot is in use.
    f.data = data;
    f.size = size;
    return true;
}

// Stores the choice without touching the canvas; textWidth and drawText pass it on through
// selectFont.
void DrawContext::setFont(int slot, float size, float weight, float interval, float width)
{
    fontSlot_ = slot >= 0 && slot < kFontSlots ? slot : 0;
    fontSize_ = size;
    fontWeight_ = weight;
    fontInterval_ = interval;
    fontWidth_ = width;
}

void DrawContext::selectFont()
{
    const FontSlot& f = fonts_[fontSlot_];
    canvas_->setFont(f.name, f.data, f.size, fontSize_, FontEngine::kRenderingLcd, 0.0);
    canvas_->setFontWeight(fontWeight_);
    canvas_->setFontInterval(fontInterval_);
    canvas_->setFontWidth(2.0 - fontWidth_); // a skin WIDTH above 1 widens the glyphs
}

int DrawContext::textWidth(const char* text)
{
    if (!canvas_ || !text)
        return 0;
    selectFont();
    // Rounds a fractional width up, so 12.3 gives 13 and the text fits in the width returned.
    return int(canvas_->textWidth(text) + 0.99);
}

// Reports the font the canvas currently holds. A setFont call alone does not change the result
// until textWidth or drawText has selected the new font.
int DrawContext::fontHeight() const
{
    return canvas_ ? int(canvas_->fontHeight()) : 0;
}

// Adds no dirty area and leaves drawn_ alone, so text by itself does not make flush copy anything;
// the area under it has to be recorded by other drawing.
void DrawContext::drawText(const char* text, const Rect& rect, int alignment, bool roundOff)
{
    if (!canvas_ || !text || fontColor_.a == 0)
        return;
    double x = 0.0;
    int horizontal = Canvas::kAlignLeft;
    switch (alignment) {
    case kAlignLeft:
        x = rect.left;
        break;
    case kAlignRight:
        x = rect.right;
        horizontal = Canvas::kAlignRight;
        break;
    case kAlignCenter:
        x = rect.left + (rect.right - rect.left) / 2;
        horizontal = Canvas::kAlignCenter;
        break;
    default:
        // An unknown alignment draws nothing and leaves the canvas state as it was.
        return;
    }
    canvas_->fillColor(fontColor_.r, fontColor_.g, fontColor_.b, fontColor_.a);
    canvas_->noLine();
    selectFont();
    canvas_->setTextAlignment(horizontal, Canvas::kAlignCenter);
    // The integer half rounds down: a rectangle from 10 to 21 is centred at 15. The text is
    // centred on this line vertically, whatever its horizontal alignment.
    const double y = rect.top + (rect.bottom - rect.top) / 2;
    canvas_->text(x, y, text, roundOff, 0.0, 0.0);
}

void DrawContext::drawBitmap(const Bitmap* bitmap, const RectF& destination, const Rect& source, float alpha,
    float contrast)
{
    if (!canvas_ || !bitmap || bitmap->view().isEmpty())
        return;
    const unsigned a = unitToByte(alpha);
    const unsigned c = unitToByte(contrast);
    // An invisible bitmap leaves before the dirty area grows, so it causes no copying.
    if (a == 0)
        return;
    const PixelView& image = bitmap->view();
    // Pixels can be copied one to one when the contrast is neutral (0.5 gives 127), the size is
    // unchanged and the edges lie on whole pixels. Otherwise the image is resampled.
    const bool direct = c == 127 && destination.right - destination.left == float(source.width())
        && destination.bottom - destination.top == float(source.height()) && isWhole(destination.left)
        && isWhole(destination.top) && isWhole(destination.right) && isWhole(destination.bottom);
    addDirtyRectF(destination);
    if (direct) {
        const int x = int(destination.left);
        const int y = int(destination.top);
        // A plain copy replaces what lies below, so it needs an opaque bitmap at full alpha. Both
        // calls take the last source pixel inclusively, hence the - 1.
        if (!bitmap->hasTransparency() && a == 255)
            canvas_->copyImage(image, source.left, source.top, source.right - 1, source.bottom - 1, x, y);
        else
            canvas_->blendImage(image, source.left, source.top, source.right - 1, source.bottom - 1, x, y, a);
    } else {
        // Resampled with the contrast operation; the alpha is applied as the opacity.
        canvas_->setImageBlendMode(kBlendContrast);
        canvas_->setImageBlendColor(uint8_t(c), uint8_t(c), uint8_t(c), uint8_t(a));
        canvas_->transformImage(image, source.left, source.top, source.right, source.bottom, destination.left,
            destination.top, destination.right, destination.bottom);
    }
    // Set after the dirty area is added: addDirtyRect clears drawn_ when it starts a new area
    // after a flush, and flush would then skip this drawing.
    drawn_ = true;
}

void DrawContext::drawBitmapAt(const Bitmap* bitmap, const Rect& destination, float alpha, float contrast,
    Point offset)
{
    // The source has the destination's size, so nothing is scaled; offset selects the part of the
    // bitmap. A 20 x 20 destination with offset (0, 40) shows rows 40 to 59.
    const Rect source{offset.x, offset.y, offset.x + destination.width(), offset.y + destination.height()};
    drawBitmap(bitmap,
        RectF{float(destination.left), float(destination.top), float(destination.right), float(destination.bottom)},
        source, alpha, contrast);
}

void DrawContext::drawLine(float x1, float y1, float x2, float y2)
{
    if (!canvas_)
        return;
    // The ends may come in either order. The extra pixel keeps a horizontal or vertical line from
    // giving an empty area: y = 5 covers 5 to 6.
    addDirtyRect(Rect{int32_t(std::min(x1, x2)), int32_t(std::min(y1, y2)), int32_t(std::max(x1, x2) + 1),
        int32_t(std::max(y1, y2) + 1)});
    canvas_->lineColor(drawColor_.r, drawColor_.g, drawColor_.b, drawColor_.a);
    canvas_->line(x1, y1, x2, y2);
    drawn_ = true;
}

void DrawContext::shape(float x1, float y1, float x2, float y2, float radius, int corners, bool filled)
{
    if (!canvas_)
        return;
    // The corners are not sorted here, so the caller passes x1 <= x2 and y1 <= y2 for the dirty
    // area to be right.
    addDirtyRect(Rect{int32_t(x1), int32_t(y1), int32_t(x2 + 1), int32_t(y2 + 1)});
    if (filled) {
        // The canvas keeps its line and fill settings between calls, so the unwanted one is
        // switched off.
        canvas_->noLine();
        canvas_->fillColor(drawColor_.r, drawColor_.g, drawColor_.b, drawColor_.a);
    } else {
        canvas_->noFill();
        canvas_->lineColor(drawColor_.r, drawColor_.g, drawColor_.b, drawColor_.a);
    }
    if (corners != 0 && radius >= 0.1f) {
        // Corners whose bit is not set get a radius of 0.1, which looks square while one
        // rounded-rectangle call serves all four.
        const auto r = [&](int bit) { return (corners & bit) ? radius : 0.1f; };
        canvas_->roundedRect(x1, y1, x2, y2, r(kCornerTopLeft), r(kCornerTopRight), r(kCornerBottomRight),
            r(kCornerBottomLeft));
    } else {
        canvas_->rectangle(x1, y1, x2, y2);
    }
    drawn_ = true;
}

void DrawContext::frameRect(float x1, float y1, float x2, float y2, float radius, int corners)
{
    shape(x1, y1, x2, y2, radius, corners, false);
}

void DrawContext::fillRect(float x1, float y1, float x2, float y2, float radius, int corners)
{
    shape(x1, y1, x2, y2, radius, corners, true);
}

void DrawContext::fillRectI(const Rect& rect, float radius, int corners)
{
    fillRect(float(rect.left), float(rect.top), float(rect.right), float(rect.bottom), radius, corners);
}

void DrawContext::fillRectR(const RectF& rect, float radius, int corners)
{
    fillRect(rect.left, rect.top, rect.right, rect.bottom, radius, corners);
}

void DrawContext::polygon(const float* points, int count, float x, float y, bool filled)
{
    if (!canvas_ || !points || count <= 0)
        return;
    // Points past the limit are dropped, which keeps points_ within its reserved size.
    count = std::min(count, kMaxPolygonPoints);
    points_.resize(size_t(count) * 2);
    // The bounds start from the first moved point, so they hold for coordinates of any sign.
    float minX = points[0] + x, maxX = minX, minY = points[1] + y, maxY = minY;
    for (int i = 0; i < count; ++i) {
        const float px = points[2 * i] + x;
        const float py = points[2 * i + 1] + y;
        points_[size_t(2 * i)] = px;
        points_[size_t(2 * i + 1)] = py;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    addDirtyRect(Rect{int32_t(minX), int32_t(minY), int32_t(maxX + 1), int32_t(maxY + 1)});
    if (filled) {
        canvas_->noLine();
        canvas_->fillColor(drawColor_.r, drawColor_.g, drawColor_.b, drawColor_.a);
    } else {
        canvas_->noFill();
        canvas_->lineColor(drawColor_.r, drawColor_.g, drawColor_.b, drawColor_.a);
    }
    canvas_->polygon(points_.data(), count);
    drawn_ = true;
}

void DrawContext::framePolygon(const float* points, int count, float x, float y)
{
    polygon(points, count, x, y, false);
}

void DrawContext::fillPolygon(const float* points, int count, float x, float y)
{
    polygon(points, count, x, y, true);
}

void DrawContext::fillRingSector(float cx, float cy, float outerRx, float outerRy, float innerRx, float innerRy,
    float start, float sweep)
{
    if (!canvas_)
        return;
    // Covers the whole outer ellipse whatever the sweep, which is larger than needed for a short
    // arc but needs no trigonometry.
    addDirtyRect(Rect{int32_t(cx - outerRx), int32_t(cy - outerRy), int32_t(cx + outerRx + 1),
        int32_t(cy + outerRy + 1)});
    canvas_->noLine();
    canvas_->fillColor(drawColor_.r, drawColor_.g, drawColor_.b, drawColor_.a);
    canvas_->ringSector(cx, cy, outerRx, outerRy, innerRx, innerRy, start, sweep);
    drawn_ = true;
}

void DrawContext::addDirtyRect(const Rect& rect)
{
    if (!canvas_)
        return;
    // The first drawing after a flush replaces the old area instead of joining it, so areas
    // already shown are not copied again.
    if (drawn_ && flushed_) {
        drawn_ = false;
        flushed_ = false;
        dirty_ = rect;
        return;
    }
    // Before the first flush dirty_ holds inverted bounds (10000 to -10000), so the first
    // rectangle replaces them in this union.
    dirty_.left = std::min(dirty_.left, rect.left);
    dirty_.top = std::min(dirty_.top, rect.top);
    dirty_.right = std::max(dirty_.right, rect.right);
    dirty_.bottom = std::max(dirty_.bottom, rect.bottom);
}

void DrawContext::addDirtyRectF(const RectF& rect)
{
    addDirtyRect(Rect{int32_t(rect.left), int32_t(rect.top), int32_t(rect.right), int32_t(rect.bottom)});
}

void DrawContext::flush(bool blitAfter)
{
    if (!canvas_ || !drawn_ || flushed_)
        return;
    // Set before the area is tested, so drawing that was clipped away entirely also counts as
    // flushed.
    flushed_ = true;
    // Limiting the area to the frame as well as the clip keeps the row copies inside the buffer,
    // since shapes may reach past its edges.
    const Rect area = intersection(intersection(dirty_, clip_), Rect{0, 0, width_, height_});
    if (area.isEmpty())
        return;
    const PixelView front = frontView();
    const PixelView back = backView();
    const size_t bytes = size_t(area.width()) * 4;
    // Copied row by row, because the area is usually narrower than the buffer's stride.
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::memcpy(front.at(area.left, y), back.at(area.left, y), bytes);
    if (blitAfter)
        blit(area);
}

DrawContext::StretchGeometry DrawContext::stretchGeometry(const Rect& rect) const
{
    // The zoom as a ratio l / e of whole numbers: 1.5 is 3 / 2, 0.75 is 3 / 4. Above a
    // zoom of 2 the step e would be 0; it stays at least 1, with l the rounded zoom.
    const double z = zoom_;
    int32_t e = int32_t(std::fabs(1.0 / (1.0 - z)));
    int32_t l = int32_t(std::fabs(z / (1.0 - z)));
    if (e < 1) {
        e = 1;
        l = int32_t(std::lround(z));
    }
    if (l < 1)
        l = 1;
    // Rounds to a multiple of e toward negative infinity, where plain division would round toward
    // zero: with e = 2, 7 gives 6 and -3 gives -4.
    const auto down = [e](int32_t v) { return v >= 0 ? v / e * e : -((-v + e - 1) / e) * e; };
    const auto up = [&](int32_t v) { return -down(-v); };
    StretchGeometry g;
    // Widening outward makes both rectangles end on whole pixels. At a zoom of 1.5 (e = 2, l = 3)
    // the span 3 to 7 becomes 2 to 8 in the frame and 3 to 12 in the window.
    g.source = Rect{down(rect.left), down(rect.top), up(rect.right), up(rect.bottom)};
    g.window = Rect{g.source.left / e * l, g.source.top / e * l, g.source.right / e * l, g.source.bottom / e * l};
    return g;
}

void DrawContext::blit(const Rect& rect)
{
    if (!canvas_ || !target_)
        return;
    // Handled apart because stretchGeometry divides by 1 - zoom.
    if (zoom_ == 1.0f) {
        target_->blit(frontView(), rect, rect, false);
        return;
    }
    const StretchGeometry g = stretchGeometry(rect);
    target_->blit(frontView(), g.source, g.window, smoothing_);
}

} // namespace orvan
