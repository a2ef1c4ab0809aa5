/*
 * Paints a box with one line of text, taken from the control's value through a callback or printed
 * as a number. The setters mark the label dirty, and a later draw builds the text and hands it to
 * drawBox, which derived controls can also call with a text or bitmap of their own.
 */
#include "gui/TextLabel.h"

#include "gui/DrawContext.h"

#include <cstdio>

namespace orvan {

TextLabel::TextLabel(const Rect& size, const Bitmap* bitmap, uint32_t flags)
    : Control(size, nullptr, bitmap), flags_(flags)
{
    if (flags_ & LabelFlag::hidden)
        setDirty(false);
}

void TextLabel::setFont(int32_t index, float size, float weight, float interval, float width)
{
    // Unlike the other setters, this one does not compare first, so each call causes a repaint.
    font_ = FontStyle{index, size, weight, interval, width};
    setDirty(true);
}

void TextLabel::setAlignment(int32_t alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    setDirty(true);
}

void TextLabel::setTextCallbackData(TextCallbackData callback, void* data)
{
    if (callback == callbackData_ && data == callbackUser_)
        return;
    callbackData_ = callback;
    callbackUser_ = data;
    setDirty(true);
}

void TextLabel::setTextCallback(TextCallback callback)
{
    if (callback == callback_)
        return;
    callback_ = callback;
    setDirty(true);
}

void TextLabel::setStyle(uint32_t style)
{
    if (style == style_)
        return;
    style_ = style;
    setDirty(true);
}

void TextLabel::setFlags(uint32_t flags)
{
    if (flags == flags_)
        return;
    flags_ = flags;
    setDirty(true);
}

// The caller's buffer must hold kCallbackText bytes. The callback with user data wins when both
// are set, and the last byte is forced to zero afterwards in case the callback left the text
// unterminated.
bool TextLabel::valueText(char* out) const
{
    out[0] = '\0';
    if (callbackData_)
        callbackData_(getValue(), out, callbackUser_);
    else if (callback_)
        callback_(getValue(), out);
    else
        return false;
    out[kCallbackText - 1] = '\0';
    return true;
}

void TextLabel::drawBox(DrawContext& context, const char* text, const Bitmap* bitmap)
{
    // Cleared before the hidden test, or a hidden label would stay dirty and be visited at every
    // pass.
    setDirty(false);
    if (flags_ & LabelFlag::hidden)
        return;
    const bool hovered = hover_ != 0;
    if (const Bitmap* box = bitmap ? bitmap : bitmap_) {
        // A bitmap passed in goes before the control's own, and either one replaces the filled
        // box, which is skipped at alpha 0.
        context.drawBitmapAt(box, size_, 1.0f, 0.5f, bitmapOffset_);
    } else if (boxColor.pick(hovered).a) {
        context.setDrawColor(boxColor.pick(hovered));
        context.fillRectI(size_, edgeRadius_, edgeCorners_);
    }
    if ((flags_ & LabelFlag::noText) || !text)
        return;
    const Rect clip = context.clipRect();
    context.setClip(size_);
    context.setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
    context.setFontColor(packColor(textColor.pick(hovered)));
    context.drawText(text, size_, alignment_, true);
    context.setClip(clip);
}

void TextLabel::draw(DrawContext& context)
{
    char text[kCallbackText];
    if (!valueText(text))
        std::snprintf(text, sizeof text, "%2.2f", double(getValue()));
    drawBox(context, text, nullptr);
}

} // namespace orvan
