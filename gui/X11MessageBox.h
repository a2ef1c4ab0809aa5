#pragma once

#include "platform/MessageBox.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

// The message box as a modal window of its own, drawn with the kit's draw context:
// the title, the text wrapped to the box, an icon stripe and the buttons. Return, Enter
// or Space choose the focused button, Tab and the arrows move the focus, Escape and the
// window's close button answer Cancel or No (OK in a box with only that). Without a
// display it answers as the headless presenter does.
class X11MessageBox : public MessageBoxPresenter {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    explicit X11MessageBox(const char* fontPath = kDefaultFont);

    int show(unsigned flags, const char* title, const char* text) override;

private:
    std::vector<uint8_t> font_;
};

} // namespace orvan
