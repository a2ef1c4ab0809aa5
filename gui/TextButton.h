#pragma once

#include "gui/Button.h"
#include "gui/ControlStyle.h"

namespace orvan {

// A button drawn as a rounded box with a line of text (or from a sprite); with the mouse
// switched off and an invisible box it serves as a widget's text label.
class TextButton : public Button {
public:
    static constexpr int kMaxText = 63;

    TextButton(const Rect& size, ControlListener* listener, const Bitmap* bitmap);

    void draw(DrawContext& context) override;

    void setFont(int32_t index, float size, float weight, float interval, float width);
    // printf-formatted; marks the control dirty only when the text changes.
    void setText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text as it stands, never taken as a format.
    void setTextLiteral(const char* text);
    const char* text() const { return text_; }
    void setAlignment(int32_t alignment) { alignment_ = alignment; }

    ColorPair offColor = kWhitePair;
    ColorPair onColor = kBlackPair;
    ColorPair markedColor = kWhitePair;

private:
    char text_[kMaxText + 1] = {};
    FontStyle font_{0, 9.3f, 0.0f, 0.0f, 1.0f};
    int32_t alignment_ = 2;
};

} // namespace orvan
