/*
 * Edits a line of UTF-8 text held as bytes, with the selection lying between an anchor and the
 * caret. key() turns a key into a caret move or an edit and reports which it was, or that the
 * caller should accept, cancel or ignore it. Positions are byte offsets that must stay on
 * character boundaries, and open() and insert() uphold the byte limit.
 */
#include "gui/LineEditor.h"

#include "platform/window/X11KeyMap.h"

namespace orvan {

namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx, so the top two bits are enough to
// tell.
bool isContinuation(char c)
{
    return (uint8_t(c) & 0xC0) == 0x80;
}

} // namespace

// Returns the number of bytes written, without a terminator, or 0 for surrogates and values above
// 0x10FFFF. For example, 0x20AC becomes E2 82 AC.
int encodeUtf8(uint32_t c, char out[4])
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

void LineEditor::open(const char* text)
{
    text_ = text ? text : "";
    if (text_.size() > maxBytes_) {
        // text_[n] is the first byte to be cut. While it continues a character the cut moves back,
        // so with a limit of 4, "abc" plus a two-byte character keeps just "abc".
        size_t n = maxBytes_;
        while (n > 0 && isContinuation(text_[n]))
            --n;
        text_.resize(n);
    }
    selectAll();
}

void LineEditor::selectAll()
{
    anchor_ = 0;
    caret_ = text_.size();
}

size_t LineEditor::previous(size_t p) const
{
    if (p == 0)
        return 0;
    --p;
    while (p > 0 && isContinuation(text_[p]))
        --p;
    return p;
}

size_t LineEditor::next(size_t p) const
{
    if (p >= text_.size())
        return text_.size();
    ++p;
    while (p < text_.size() && isContinuation(text_[p]))
        ++p;
    return p;
}

void LineEditor::setCaret(size_t position, bool extend)
{
    if (position > text_.size())
        position = text_.size();
    // An offset inside a character falls back to its first byte, so later edits cannot split it.
    while (position > 0 && position < text_.size() && isContinuation(text_[position]))
        --position;
    caret_ = position;
    if (!extend)
        anchor_ = caret_;
}

void LineEditor::eraseSelection()
{
    const size_t from = selectionStart();
    text_.erase(from, selectionEnd() - from);
    caret_ = anchor_ = from;
}

bool LineEditor::insert(uint32_t codePoint)
{
    char bytes[4];
    const int n = encodeUtf8(codePoint, bytes);
    if (n == 0 || codePoint < 0x20 || codePoint == 0x7F)
        return false;
    // Selected bytes count as free because they are about to be replaced. Testing before the erase
    // leaves text and selection untouched on refusal: at a limit of 10 with 10 bytes, 3 of them
    // selected, a two-byte character fits.
    if (text_.size() - (selectionEnd() - selectionStart()) + size_t(n) > maxBytes_)
        return false;
    eraseSelection();
    text_.insert(caret_, bytes, size_t(n));
    caret_ += size_t(n);
    anchor_ = caret_;
    return true;
}

LineEditor::KeyResult LineEditor::key(const vst::VstKeyCode& k)
{
    const bool shift = (k.modifier & VstKey::modShift) != 0;
    const bool control = (k.modifier & VstKey::modControl) != 0;
    switch (k.virt) {
    case VstKey::enter:
    case VstKey::numpadEnter: return KeyResult::accept;
    case VstKey::escape: return KeyResult::cancel;
    case VstKey::home: setCaret(0, shift); return KeyResult::moved;
    case VstKey::end: setCaret(text_.size(), shift); return KeyResult::moved;
    case VstKey::left:
        // Without shift, a selection collapses to its left edge instead of the caret stepping one
        // character.
        if (hasSelection() && !shift)
            setCaret(selectionStart(), false);
        else
            setCaret(previous(caret_), shift);
        return KeyResult::moved;
    case VstKey::right:
        if (hasSelection() && !shift)
            setCaret(selectionEnd(), false);
        else
            setCaret(next(caret_), shift);
        return KeyResult::moved;
    case VstKey::back:
        // With nothing selected, the previous character becomes the selection, so both cases share
        // one erase. At the start of the text nothing is removed, yet the result is still edited.
        if (!hasSelection())
            anchor_ = previous(caret_);
        eraseSelection();
        return KeyResult::edited;
    case VstKey::del:
        if (!hasSelection())
            anchor_ = next(caret_);
        eraseSelection();
        return KeyResult::edited;
    default: break;
    }
    if (control && (k.character == 'a' || k.character == 'A')) {
        selectAll();
        return KeyResult::moved;
    }
    // Characters typed with control held are not inserted, and one that insert() refuses falls
    // through to ignored.
    if (k.character > 0 && !control && insert(uint32_t(k.character)))
        return KeyResult::edited;
    return KeyResult::ignored;
}

} // namespace orvan
