#pragma once

#include <string>

namespace orvan {

// Message-box flags: an error with OK, a warning question with Yes and No.
constexpr int kMessageError = 0x10001;
constexpr int kMessageQuestion = 0x20004;

// A message for the user: title and text are keys that the editor translates through the
// skin; the argument (a preset or file name) is put into the text by the editor's formatter
// as plain text, never as a format.
struct BrowserMessage {
    const char* titleKey = nullptr;
    const char* textKey = nullptr;
    std::string argument;
    int flags = kMessageError;
};

// What the browser and the preset-file actions ask of the editor that shows them.
class BrowserEvents {
public:
    virtual ~BrowserEvents() = default;
    // An error message box.
    virtual void showMessage(const BrowserMessage& /*message*/) {}
    // A Yes/No question; true for Yes.
    virtual bool ask(const BrowserMessage& /*message*/) { return true; }
    // A preset load starts (the editor shows its loading panel) and ends.
    virtual void loadStarted() {}
    virtual void loadFinished() {}
    // The preset record changed outside the controls: re-read them.
    virtual void recordChanged() {}
};

} // namespace orvan
