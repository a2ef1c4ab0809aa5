#pragma once

#include "platform/vst/VstAbi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvan {

// A single line of UTF-8 text being edited: the caret and the selection are byte
// positions on code-point boundaries; the selection runs between the anchor and the caret.
class LineEditor {
public:
    enum class KeyResult { ignored, edited, moved, accept, cancel };

    explicit LineEditor(size_t maxBytes = 255) : maxBytes_(maxBytes) {}

    void open(const char* text);
    const std::string& text() const { return text_; }
    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }

    // Replaces the selection with the code point; false when it would not fit.
    bool insert(uint32_t codePoint);
    KeyResult key(const vst::VstKeyCode& key);
    void selectAll();
    void setCaret(size_t position, bool extend);

private:
    size_t previous(size_t position) const;
    size_t next(size_t position) const;
    void eraseSelection();

    std::string text_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    size_t maxBytes_;
};

// The UTF-8 bytes of a code point (1 to 4); 0 for surrogates and values past U+10FFFF.
int encodeUtf8(uint32_t codePoint, char out[4]);

} // namespace orvan
