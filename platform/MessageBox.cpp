/*
 * Formats a title and text into bounded UTF-8 buffers and passes them to the current presenter,
 * whose answer is reduced to 1 or 0. The presenter is an atomic pointer that is not owned here;
 * while it is null, a built-in headless one, created on first use, answers instead.
 */
#include "platform/MessageBox.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/HeadlessMessageBox.h"

namespace orvan {

namespace {

constexpr size_t kTextCapacity = 1024;

std::atomic<MessageBoxPresenter*> presenter{nullptr};

HeadlessMessageBox& builtIn()
{
    static HeadlessMessageBox headless;
    return headless;
}

// Cuts a UTF-8 text to fewer than kTextCapacity bytes without splitting a character.
void cutAtCharacter(char* text)
{
    const size_t length = std::strlen(text);
    if (length < kTextCapacity - 1)
        return;
    // Only a text that fills the buffer can have been cut. The loop steps back to the last
    // character's first byte, which tells its length: if 1023 bytes end in E2 82, the lead is at
    // 1021, 1021 + 3 exceeds 1023, and the text is cut there.
    size_t lead = length - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    const unsigned char b = static_cast<unsigned char>(text[lead]);
    const size_t needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (lead + needed > length)
        text[lead] = '\0';
}

} // namespace

MessageBoxIcon messageBoxIcon(unsigned flags)
{
    // A warning flag wins when an error flag is set too.
    if (flags & (MessageBoxFlag::warningIcon | MessageBoxFlag::warningIconAlt))
        return MessageBoxIcon::warning;
    return (flags & MessageBoxFlag::errorIcon) ? MessageBoxIcon::error : MessageBoxIcon::none;
}

MessageBoxButtons messageBoxButtons(unsigned flags)
{
    // OK/Cancel takes precedence over Yes/No.
    if (flags & MessageBoxFlag::okCancel)
        return MessageBoxButtons::okCancel;
    return (flags & MessageBoxFlag::yesNo) ? MessageBoxButtons::yesNo : MessageBoxButtons::ok;
}

// Passing null brings the built-in presenter back.
void setMessageBoxPresenter(MessageBoxPresenter* replacement) { presenter.store(replacement); }

MessageBoxPresenter& messageBoxPresenter()
{
    MessageBoxPresenter* current = presenter.load();
    return current ? *current : builtIn();
}

int messageBox(unsigned flags, const char* title, const char* textFormat, ...)
{
    char text[kTextCapacity + 1] = {};
    if (textFormat) {
        va_list args;
        va_start(args, textFormat);
        std::vsnprintf(text, kTextCapacity, textFormat, args);
        va_end(args);
    }
    cutAtCharacter(text);
    char shortTitle[kTextCapacity + 1] = {};
    if (title)
        std::snprintf(shortTitle, kTextCapacity, "%s", title);
    cutAtCharacter(shortTitle);
    return messageBoxPresenter().show(flags, shortTitle, text) ? 1 : 0;
}

} // namespace orvan
