#pragma once

#include "gui/Control.h"
#include "gui/ControlStyle.h"

namespace orvan {

// Flags of the text controls.
namespace LabelFlag {
constexpr uint32_t multiCheck = 0x1;      // drop lists: several check marks
constexpr uint32_t contextLook = 0x80;    // drop lists: drawn as a context list
constexpr uint32_t checkMarks = 0x100;    // drop lists: check marks
constexpr uint32_t noText = 0x200;        // only the box is drawn
constexpr uint32_t hidden = 0x400;        // nothing is drawn
constexpr uint32_t doubleClickEdit = 0x800;
constexpr uint32_t anyCharacter = 0x1000; // no file-name character rule
} // namespace LabelFlag

// A text in a box: the base of the edits and drop lists. Shows the value through a
// callback, or printed with two decimals.
class TextLabel : public Control {
public:
    using TextCallback = void (*)(float value, char* text);
    using TextCallbackData = void (*)(float value, char* text, void* data);
    static constexpr size_t kCallbackText = 256;

    TextLabel(const Rect& size, const Bitmap* bitmap, uint32_t flags);

    void draw(DrawContext& context) override;

    virtual void setFont(int32_t index, float size, float weight, float interval, float width);
    virtual void setAlignment(int32_t alignment);
    virtual void setTextCallbackData(TextCallbackData callback, void* data);
    virtual void setTextCallback(TextCallback callback);
    virtual void setStyle(uint32_t style);
    virtual void setFlags(uint32_t flags);

    void drawBox(DrawContext& context, const char* text, const Bitmap* bitmap);

    uint32_t flags() const { return flags_; }
    int32_t alignment() const { return alignment_; }
    const FontStyle& font() const { return font_; }

    ColorPair textColor = kBlackPair;
    ColorPair boxColor = kWhitePair;

protected:
    // The value as text through the callbacks; false when neither is set.
    bool valueText(char* out) const;

    TextCallback callback_ = nullptr;
    TextCallbackData callbackData_ = nullptr;
    void* callbackUser_ = nullptr;
    uint32_t style_ = 0;
    int32_t alignment_ = 2;
    uint32_t flags_;
    FontStyle font_{0, 10.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace orvan
