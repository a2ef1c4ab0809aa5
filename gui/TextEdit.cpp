/*
 * Holds a short text that is painted like a label and can be edited in place. A left click, or a
 * double click when the flags ask for one, opens the line editor; typed text stays in the editor,
 * apart from text_, until it is accepted. Enter, Escape and endEditing all meet in finishEditing,
 * which closes the editor first, then stores the text and tells the listener and the frame. New
 * text enters through setTextLiteral, which applies the length and character rules, whether it
 * comes from the program, the bound variable, a value callback or the editor.
 */
#include "gui/TextEdit.h"

#include "gui/DrawContext.h"
#include "gui/Frame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orvan {

namespace {

// The line editor's look.
constexpr Color kEditorBox{255, 255, 255, 255};
constexpr Color kEditorBorder{0, 0, 0, 255};
constexpr Color kEditorText{0, 0, 0, 255};
constexpr Color kEditorSelection{153, 187, 255, 255};
constexpr int32_t kEditorMargin = 2;

// Characters a file name cannot hold.
bool isFileNameReserved(char c)
{
    // strchr also matches the terminator of the searched string, so the zero character has to be
    // excluded separately.
    return std::strchr("\\/:*?\"<>|", c) != nullptr && c != '\0';
}

} // namespace

TextEdit::TextEdit(const Rect& size, ControlListener* listener, const char* text, const Bitmap* bitmap, uint32_t flags)
    : TextLabel(size, bitmap, flags)
{
    // The base constructor takes no listener, so it is stored here.
    listener_ = listener;
    if (text)
        setTextLiteral(text);
}

TextEdit::~TextEdit()
{
    // Only the key focus is given back: what was typed is dropped and the listener hears nothing.
    // Leaving the frame itself follows in View's destructor.
    if (editing_ && parent_ && parent_->keyFocus() == this)
        parent_->setKeyFocus(nullptr);
}

void TextEdit::setText(const char* format, ...)
{
    if (!format)
        return;
    char formatted[kMaxText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    setTextLiteral(formatted);
}

// The text is cut, then cleaned of reserved characters, and only then compared. Setting "a:b"
// twice therefore marks the control dirty once, because the second "a_b" equals the stored text.
void TextEdit::setTextLiteral(const char* text)
{
    if (!text)
        return;
    size_t capacity = sizeof text_;
    // A bound text variable narrows the limit to its own size, so that new text fits what
    // writeVariable later copies out.
    if (variable_ && boundType_ == BindType::text)
        capacity = std::min(capacity, size_t(boundSize_));
    char cut[kMaxText + 1];
    copyTextCut(cut, capacity, text);
    if (!(flags_ & LabelFlag::anyCharacter))
        for (char* c = cut; *c; ++c)
            if (isFileNameReserved(*c))
                *c = '_';
    if (std::strcmp(cut, text_) == 0)
        return;
    std::memcpy(text_, cut, sizeof cut);
    setDirty(true);
}

const char* TextEdit::getText(char* buffer, size_t size) const
{
    if (buffer && size) {
        std::memset(buffer, 0, size);
        copyTextCut(buffer, size, text_);
    }
    return text_;
}

void TextEdit::setSuffix(const char* format, ...)
{
    if (!format)
        return;
    char formatted[kMaxSuffix + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    char cut[kMaxSuffix + 1];
    copyTextCut(cut, sizeof cut, formatted);
    if (std::strcmp(cut, suffix_) == 0)
        return;
    std::memcpy(suffix_, cut, sizeof cut);
    setDirty(true);
}

const char* TextEdit::getSuffix(char* buffer) const
{
    // The array is copied whole, so the caller's buffer must hold kMaxSuffix + 1 = 8 bytes however
    // short the suffix is.
    if (buffer)
        std::memcpy(buffer, suffix_, sizeof suffix_);
    return suffix_;
}

void TextEdit::setDisplayCallback(DisplayCallbackData callback, void* data)
{
    display_ = callback;
    displayUser_ = data;
    setDirty(true);
}

void TextEdit::setPlainDisplayCallback(DisplayCallback callback)
{
    plainDisplay_ = callback;
    setDirty(true);
}

void TextEdit::readVariable()
{
    Control::readVariable();
    if (!variable_ || boundType_ != BindType::text || boundSize_ == 0)
        return;
    char* buffer = static_cast<char*>(variable_);
    // Terminates the variable in place before it is read as a string. This overwrites its last
    // byte, and without it a completely filled buffer would be read past its end.
    buffer[boundSize_ - 1] = '\0';
    setTextLiteral(buffer);
}

void TextEdit::writeVariable()
{
    Control::writeVariable();
    if (!variable_ || boundType_ != BindType::text || boundSize_ == 0)
        return;
    char* buffer = static_cast<char*>(variable_);
    // Clearing the full variable first keeps the tail of a longer earlier text from staying behind
    // a shorter one.
    std::memset(buffer, 0, boundSize_);
    copyTextCut(buffer, boundSize_, text_);
}

void TextEdit::draw(DrawContext& context)
{
    if (editing_) {
        drawEditor(context);
        setDirty(false);
        return;
    }
    // 264 bytes: the callback part ends at index 255 at the latest, and 255 characters, 7 of
    // suffix and the terminator need 263.
    char shown[kCallbackText + kMaxSuffix + 1];
    shown[0] = '\0';
    char fromValue[kCallbackText];
    if (display_) {
        display_(text_, shown, displayUser_);
    } else if (plainDisplay_) {
        plainDisplay_(text_, shown);
    } else if (valueText(fromValue)) {
        // The formatted value also becomes the stored text, so an editor opened later starts from
        // it. Any dirty mark this sets is cleared again in drawBox.
        setTextLiteral(fromValue);
        copyTextCut(shown, kCallbackText, text_);
    } else {
        copyTextCut(shown, kCallbackText, text_);
    }
    shown[kCallbackText - 1] = '\0';
    if (suffix_[0]) {
        const size_t length = std::strlen(shown);
        std::memcpy(shown + length, suffix_, std::strlen(suffix_) + 1);
    }
    drawBox(context, shown, nullptr);
}

// Each path returns 2, not the 1 that would ask the frame to capture the mouse.
int TextEdit::mouseDown(DrawContext& context, Point local, uint32_t buttons)
{
    if (!(buttons & MouseButton::left))
        return 2;
    if (editing_) {
        // A click inside the open editor moves the caret; Shift extends the selection.
        editor_.setCaret(positionAt(context, local.x), (buttons & MouseButton::shift) != 0);
        paintEditor();
        return 2;
    }
    if (!parent_ || parent_->editingView() == this)
        return 2;
    if (!(flags_ & LabelFlag::doubleClickEdit) || isDoubleClick()) {
        parent_->setEditingView(this);
        beginEditing();
    }
    return 2;
}

void TextEdit::beginEditing()
{
    if (editing_ || !parent_)
        return;
    std::memcpy(before_, text_, sizeof text_);
    committedByEnter_ = false;
    editor_.open(text_);
    scroll_ = 0;
    editing_ = true;
    parent_->setKeyFocus(this);
    paintEditor();
}

void TextEdit::endEditing()
{
    finishEditing(true);
}

// Both ways of closing run through here; a call while no editor is open does nothing.
void TextEdit::finishEditing(bool accept)
{
    if (!editing_)
        return;
    // Cleared before the frame is called: if one of the calls below leads back to endEditing, the
    // guard above stops it.
    editing_ = false;
    if (parent_) {
        if (parent_->editingView() == this)
            parent_->setEditingView(nullptr);
        if (parent_->keyFocus() == this)
            parent_->setKeyFocus(nullptr);
    }
    // Taken again at closing, so changed_ tells only whether this commit altered the text, not
    // whether setText did while the editor was open. Typing "a:b" over "a_b" counts as unchanged
    // under the file-name rule.
    std::memcpy(before_, text_, sizeof text_);
    if (accept)
        setTextLiteral(editor_.text().c_str());
    changed_ = std::strcmp(text_, before_) != 0;
    // commitAlways_ also reports an accepted text that is the same as before. A cancel leaves
    // text_ alone and is never reported.
    if (changed_ || (accept && commitAlways_)) {
        if (notifyOnCommit_ && listener_)
            listener_->valueChanged(this);
    }
    // Needed even for an unchanged text, because the label has to be painted over the editor's
    // picture.
    setDirty(true);
    if (parent_) {
        parent_->notify(this, "LooseFocus");
        redraw(false);
    }
}

bool TextEdit::onKeyDown(vst::VstKeyCode& key)
{
    if (!editing_)
        return false;
    switch (editor_.key(key)) {
    case LineEditor::KeyResult::accept:
        // Set before the editor closes, so that a listener can already read it inside
        // valueChanged.
        committedByEnter_ = true;
        endEditing();
        return true;
    case LineEditor::KeyResult::cancel: finishEditing(false); return true;
    case LineEditor::KeyResult::edited:
    case LineEditor::KeyResult::moved: paintEditor(); return true;
    case LineEditor::KeyResult::ignored: return true; // the editor takes every key
    }
    return true;
}

bool TextEdit::onKeyUp(vst::VstKeyCode&)
{
    return editing_;
}

// The x in frame coordinates where the text starts. For a box from 10 to 110 and a text 30 wide,
// alignment 0 gives 12, 1 gives 78 and the others 45. A text wider than the inner box ignores the
// alignment and follows scroll_. The font must be set beforehand, since the width is measured
// here.
int32_t TextEdit::textLeft(DrawContext& context) const
{
    const int32_t inner = size_.width() - 2 * kEditorMargin;
    const int32_t width = context.textWidth(editor_.text().c_str());
    if (width > inner)
        return size_.left + kEditorMargin - scroll_;
    switch (alignment_) {
    case 0: return size_.left + kEditorMargin;
    case 1: return size_.right - kEditorMargin - width;
    default: return size_.left + (size_.width() - width) / 2;
    }
}

size_t TextEdit::positionAt(DrawContext& context, int32_t localX) const
{
    context.setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
    const int32_t x = size_.left + localX - textLeft(context);
    const std::string& text = editor_.text();
    // The boundary nearest to x.
    size_t best = 0;
    int32_t bestDistance = x < 0 ? -x : x;
    for (size_t i = 1; i <= text.size(); ++i) {
        // Continuation bytes are no boundary, so the caret cannot land inside a UTF-8 character.
        if (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80)
            continue;
        const int32_t d = context.textWidth(text.substr(0, i).c_str()) - x;
        const int32_t distance = d < 0 ? -d : d;
        // A tie keeps the earlier boundary. With boundaries at 0, 8 and 16, x = 11 has distances
        // 11, 3 and 5 and picks the second; x = 12 picks it too.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void TextEdit::drawEditor(DrawContext& context)
{
    const std::string& text = editor_.text();
    context.setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
    const int32_t inner = size_.width() - 2 * kEditorMargin;
    // Keep the caret in view when the text is wider than the box.
    const int32_t caretX = context.textWidth(text.substr(0, editor_.caret()).c_str());
    // With an inner width of 96, a caret at 150 scrolls to 54; moving it back to 40 then scrolls
    // to 40. This must be settled before textLeft, which uses scroll_.
    if (caretX - scroll_ > inner)
        scroll_ = caretX - inner;
    if (caretX < scroll_)
        scroll_ = caretX;
    const int32_t width = context.textWidth(text.c_str());
    if (width <= inner)
        scroll_ = 0;

    const Rect clip = context.clipRect();
    context.setClip(size_);
    context.setDrawColor(kEditorBox);
    context.fillRectI(size_, 0.0f, 0);
    const int32_t left = textLeft(context);
    const float top = float(size_.top + 1);
    const float bottom = float(size_.bottom - 1);
    if (editor_.hasSelection()) {
        const int32_t a = context.textWidth(text.substr(0, editor_.selectionStart()).c_str());
        const int32_t b = context.textWidth(text.substr(0, editor_.selectionEnd()).c_str());
        context.setDrawColor(kEditorSelection);
        context.fillRect(float(left + a), top, float(left + b), bottom, 0.0f, 0);
    }
    context.setFontColor(packColor(kEditorText));
    // Always left-aligned, as textLeft has already worked the alignment into left.
    context.drawText(text.c_str(), Rect{left, size_.top, left + width + 1, size_.bottom}, DrawContext::kAlignLeft,
        true);
    // The caret is drawn only without a selection; the half pixel centres its one-pixel line on a
    // pixel column.
    if (!editor_.hasSelection()) {
        context.setDrawColor(kEditorText);
        context.setLineWidth(1.0f);
        const float x = float(left + caretX) + 0.5f;
        context.drawLine(x, top + 1.0f, x, bottom - 1.0f);
    }
    context.setDrawColor(kEditorBorder);
    context.setLineWidth(1.0f);
    context.frameRect(float(size_.left) + 0.5f, float(size_.top) + 0.5f, float(size_.right) - 0.5f,
        float(size_.bottom) - 0.5f, 0.0f, 0);
    context.setClip(clip);
}

// Shows a key press or click at once instead of waiting for the next dirty pass: the frame
// repaints this rectangle into its context, and blit then brings it to the window.
void TextEdit::paintEditor()
{
    if (!parent_ || !parent_->isWindowAlive())
        return;
    DrawContext* context = parent_->drawContext();
    if (!context)
        return;
    parent_->drawRect(*context, size_);
    context->blit(size_);
}

} // namespace orvan
