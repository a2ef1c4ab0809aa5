/*
 * Shows a modal message box in its own top-level window and returns the chosen answer, 1 or 0. The
 * text is wrapped first, because the number of lines sets the window's height; then the window
 * opens, and a loop pumps its events until one of them yields an answer or the window is gone. The
 * painting and event lambdas share the focused and pressed button indices, and the whole box is
 * repainted on each change of focus.
 */
#include "gui/X11MessageBox.h"

#include "gui/BlitTarget.h"
#include "gui/DrawContext.h"
#include "platform/window/X11KeyMap.h"
#include "platform/window/X11WindowPort.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace orvan {
namespace {

struct Style {
    static constexpr int32_t width = 440;
    static constexpr int32_t margin = 20;
    static constexpr int32_t stripe = 8;
    static constexpr int32_t lineHeight = 18;
    static constexpr int32_t textSize = 13;
    static constexpr int32_t buttonWidth = 96;
    static constexpr int32_t buttonHeight = 28;
    static constexpr int32_t buttonGap = 10;
    static constexpr Color background{240, 240, 240, 255};
    static constexpr Color text{20, 20, 20, 255};
    static constexpr Color button{225, 225, 225, 255};
    static constexpr Color focus{40, 110, 200, 255};
    static constexpr Color border{150, 150, 150, 255};
    static constexpr Color error{200, 40, 40, 255};
    static constexpr Color warning{230, 160, 20, 255};
};

struct Choice {
    const char* label;
    int answer;
};

// Listed from left to right as the buttons appear. The last entry must be the one that stands for
// cancelling, since show takes its answer for Escape and closing; with a lone OK that answer is 1.
std::vector<Choice> choicesOf(MessageBoxButtons buttons)
{
    switch (buttons) {
    case MessageBoxButtons::okCancel: return {{"OK", 1}, {"Cancel", 0}};
    case MessageBoxButtons::yesNo: return {{"Yes", 1}, {"No", 0}};
    default: return {{"OK", 1}};
    }
}

// Red goes into the lowest byte and alpha into the highest: {40, 110, 200, 255} becomes
// 0xFFC86E28.
uint32_t packed(Color c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// Passes finished pixels from the drawing context to the window. It keeps only a reference, so the
// port has to outlive it.
class PortTarget : public BlitTarget {
public:
    explicit PortTarget(WindowPort& port) : port_(port) {}
    void blit(const PixelView& front, const Rect& source, const Rect& window, bool) override
    {
        port_.present(PortImage{front.pixels, front.width, front.height, front.stride},
            PortRect{source.left, source.top, source.right, source.bottom},
            PortRect{window.left, window.top, window.right, window.bottom});
    }

private:
    WindowPort& port_;
};

// The text cut into lines at its line breaks and between words to fit the width.
std::vector<std::string> wrap(DrawContext& context, const std::string& text, int32_t width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The test includes the end position, so an empty text gives one empty line and a closing line
    // break gives an empty last line.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            const size_t space = std::min(paragraph.find(' ', i), paragraph.size());
            const std::string word = paragraph.substr(i, space - i);
            const std::string joined = line.empty() ? word : line + " " + word;
            // A line breaks only when it already holds something, so a word wider than the box
            // gets a line of its own and is not split.
            if (!line.empty() && context.textWidth(joined.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            i = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

X11MessageBox::X11MessageBox(const char* fontPath)
{
    std::ifstream in(fontPath, std::ios::binary);
    // A file that cannot be opened leaves font_ empty; the box then appears with its buttons and
    // stripe but no text.
    font_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int X11MessageBox::show(unsigned flags, const char* title, const char* text)
{
    const MessageBoxButtons buttons = messageBoxButtons(flags);
    const MessageBoxIcon icon = messageBoxIcon(flags);
    const std::vector<Choice> choices = choicesOf(buttons);
    const int cancelAnswer = choices.back().answer;
    const std::string body = text ? text : "";

    // Measure the text with a context of the final width first.
    const int32_t textLeft = Style::margin + Style::stripe + Style::margin;
    const int32_t textWidth = Style::width - textLeft - Style::margin;
    std::vector<std::string> lines;
    {
        DrawContext measure(Rect{0, 0, Style::width, 1}, nullptr);
        if (!font_.empty() && measure.registerFont(0, "box", font_.data(), font_.size()))
            measure.setFont(0, Style::textSize, 0.0f, 0.0f, 1.0f);
        lines = wrap(measure, body, textWidth);
    }
    const int32_t textBottom = Style::margin + int32_t(lines.size()) * Style::lineHeight;
    // Three lines end at 20 + 3 * 18 = 74, which makes the window 74 + 20 + 28 + 20 = 142 high.
    const int32_t height = textBottom + Style::margin + Style::buttonHeight + Style::margin;

    std::unique_ptr<WindowPort> port = openX11TopLevelPort(X11TopLevel{title ? title : "", true}, Style::width, height);
    // Without a window nobody can answer: a plain OK box counts as confirmed, a question as
    // declined.
    if (!port)
        return buttons == MessageBoxButtons::ok ? 1 : 0;
    // The port, target and context are declared in this order so that they are destroyed in
    // reverse, each before the one it refers to.
    PortTarget target(*port);
    DrawContext context(Rect{0, 0, Style::width, height}, &target);
    const bool haveFont = !font_.empty() && context.registerFont(0, "box", font_.data(), font_.size());

    std::vector<Rect> buttonRects;
    int32_t right = Style::width - Style::margin;
    // Placed from the right edge inwards. With two choices the last takes x 324 to 420 and the
    // first 218 to 314; inserting at the front keeps the indices in step with choices.
    for (size_t i = choices.size(); i-- > 0;) {
        buttonRects.insert(buttonRects.begin(), Rect{right - Style::buttonWidth, height - Style::margin - Style::buttonHeight,
            right, height - Style::margin});
        right -= Style::buttonWidth + Style::buttonGap;
    }

    size_t focused = 0;
    const auto paint = [&] {
        const Rect all{0, 0, Style::width, height};
        context.setDrawColor(Style::background);
        context.fillRectI(all, 0.0f, 0);
        if (icon != MessageBoxIcon::none) {
            context.setDrawColor(icon == MessageBoxIcon::error ? Style::error : Style::warning);
            context.fillRectI(Rect{Style::margin, Style::margin, Style::margin + Style::stripe, textBottom}, 0.0f, 0);
        }
        if (haveFont) {
            context.setFont(0, Style::textSize, 0.0f, 0.0f, 1.0f);
            context.setFontColor(packed(Style::text));
            for (size_t i = 0; i < lines.size(); ++i) {
                const int32_t top = Style::margin + int32_t(i) * Style::lineHeight;
                context.drawText(lines[i].c_str(), Rect{textLeft, top, textLeft + textWidth, top + Style::lineHeight},
                    DrawContext::kAlignLeft, true);
            }
        }
        for (size_t i = 0; i < choices.size(); ++i) {
            const Rect& r = buttonRects[i];
            context.setDrawColor(i == focused ? Style::focus : Style::border);
            // The outline is a full rectangle in the border or focus colour, of which the smaller
            // fill below leaves two pixels visible.
            context.fillRectI(r, 4.0f, 15);
            context.setDrawColor(Style::button);
            context.fillRectI(Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, 3.0f, 15);
            if (haveFont)
                context.drawText(choices[i].label, r, DrawContext::kAlignCenter, true);
        }
        context.addDirtyRect(all);
        context.flush(true);
    };
    const auto buttonAt = [&](int32_t x, int32_t y) -> int {
        for (size_t i = 0; i < buttonRects.size(); ++i) {
            const Rect& r = buttonRects[i];
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return int(i);
        }
        return -1;
    };

    port->setKeyFocus(true);
    int answer = -1;
    int pressed = -1;
    paint();
    while (answer < 0 && port->isAlive()) {
        port->pump([&](const PortEvent& e) {
            // One pump may deliver several events; those after the answer are dropped, so the
            // first decision stands.
            if (answer >= 0)
                return;
            switch (e.kind) {
            case PortEvent::Kind::expose: paint(); break;
            case PortEvent::Kind::buttonDown:
                if (e.button == PortState::left)
                    pressed = buttonAt(e.x, e.y);
                break;
            case PortEvent::Kind::buttonUp:
                // Press and release must hit the same button, so dragging off before letting go
                // cancels the click.
                if (e.button == PortState::left && pressed >= 0 && buttonAt(e.x, e.y) == pressed)
                    answer = choices[size_t(pressed)].answer;
                pressed = -1;
                break;
            case PortEvent::Kind::keyDown:
                if (e.key.virt == VstKey::enter || e.key.virt == VstKey::numpadEnter || e.key.virt == VstKey::space) {
                    answer = choices[focused].answer;
                } else if (e.key.virt == VstKey::escape) {
                    answer = cancelAnswer;
                } else if (e.key.virt == VstKey::tab || e.key.virt == VstKey::right || e.key.virt == VstKey::left) {
                    const bool back = e.key.virt == VstKey::left || (e.key.modifier & VstKey::modShift);
                    // Stepping back adds size - 1, as subtracting 1 from an unsigned 0 would wrap:
                    // with two choices, 0 goes to (0 + 1) % 2 = 1. A single button keeps the
                    // focus.
                    focused = (focused + (back ? choices.size() - 1 : 1)) % choices.size();
                    paint();
                }
                break;
            case PortEvent::Kind::closeRequested: answer = cancelAnswer; break;
            default: break;
            }
        });
        // Skipped once there is an answer, so the box closes without another wait.
        if (answer < 0)
            port->wait(100);
    }
    // A window that dies before any answer counts as cancelled.
    return answer < 0 ? cancelAnswer : answer;
}

} // namespace orvan
