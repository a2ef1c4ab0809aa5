/*
 * Keeps a short text in a fixed buffer and draws it over a sprite or a rounded box. setText
 * formats and hands the result to setTextLiteral, the one place that changes the text.
 */
#include "gui/TextButton.h"

#include "gui/DrawContext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orvan {

TextButton::TextButton(const Rect& size, ControlListener* listener, const Bitmap* bitmap)
    : Button(size, listener, bitmap, false)
{
}

void TextButton::setFont(int32_t index, float size, float weight, float interval, float width)
{
    font_ = FontStyle{index, size, weight, interval, width};
    setDirty(true);
}

void TextButton::setText(const char* format, ...)
{
    if (!format) {
        setTextLiteral("");
        return;
    }
    // Formatted output past 1023 bytes is dropped here, before the shorter cut to kMaxText.
    char formatted[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    setTextLiteral(formatted);
}

void TextButton::setTextLiteral(const char* text)
{
    char cut[kMaxText + 1];
    copyTextCut(cut, sizeof cut, text ? text : "");
    // Compares after cutting, so a change beyond the kept part causes no repaint.
    if (std::strcmp(cut, text_) == 0)
        return;
    std::memcpy(text_, cut, sizeof cut);
    setDirty(true);
}

void TextButton::draw(DrawContext& context)
{
    const bool hovered = hover_ != 0;
    const bool on = getValue() >= 0.5f;
    if (bitmap_) {
        Control::draw(context);
    } else {
        context.setDrawColor((on ? onColor : offColor).pick(hovered));
        context.fillRectI(size_, edgeRadius_, edgeCorners_);
    }
    // When on, the box takes onColor and the text markedColor; when off, onColor moves to the
    // text.
    context.setFontColor(packColor((on ? markedColor : onColor).pick(hovered)));
    context.setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
    context.drawText(text_, size_, alignment_, true);
}

} // namespace orvan
