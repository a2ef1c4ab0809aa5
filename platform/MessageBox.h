#pragma once

namespace orvan {

// Flags of messageBox; bit 0 has no effect.
namespace MessageBoxFlag {
constexpr unsigned okCancel = 0x2;
constexpr unsigned yesNo = 0x4;
constexpr unsigned errorIcon = 0x10000;
constexpr unsigned warningIcon = 0x20000;
constexpr unsigned warningIconAlt = 0x40000;
} // namespace MessageBoxFlag

enum class MessageBoxIcon { none, error, warning };
enum class MessageBoxButtons { ok, okCancel, yesNo };

MessageBoxIcon messageBoxIcon(unsigned flags);       // a warning bit wins over the error bit
MessageBoxButtons messageBoxButtons(unsigned flags);

// Shows a message box: the system's window one comes with the GUI kit, a headless one
// stands in until then and in tests.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Texts in UTF-8; 1 when OK or Yes was chosen, 0 otherwise.
    virtual int show(unsigned flags, const char* title, const char* text) = 0;
};

// Null restores the built-in headless presenter. The presenter must outlive its use.
void setMessageBoxPresenter(MessageBoxPresenter* presenter);
MessageBoxPresenter& messageBoxPresenter();

// Formats the text (at most 1,023 bytes, cut at a character boundary) and shows it. A text
// that is not a format is passed as the argument of "%s".
int messageBox(unsigned flags, const char* title, const char* textFormat, ...) __attribute__((format(printf, 3, 4)));

} // namespace orvan
