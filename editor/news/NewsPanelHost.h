#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvan {

// A message key with the arguments that the editor's safe formatter puts into its
// translated text; the translation is never used as a format on its own.
struct NewsMessage {
    using Argument = std::variant<int64_t, std::string>;
    const char* key = ""; // "" shows the empty text
    std::vector<Argument> arguments;
};

// What the news panel needs from the editor that shows it.
class NewsPanelHost {
public:
    virtual ~NewsPanelHost() = default;
    virtual uint32_t tickCount() = 0; // milliseconds
    virtual int64_t secondsSince1970() = 0;
    // Advances the shared random generator once and returns its state.
    virtual uint32_t nextRandom() = 0;
    // An update is offered: show the news screen, then ask yes or no (true for yes).
    virtual bool confirmUpdate(const NewsMessage& title, const NewsMessage& text) = 0;
    virtual void showNotice(const NewsMessage& title, const NewsMessage& text) = 0;
    // Only ever called with an http or https address.
    virtual void openLink(const char* url) = 0;
};

} // namespace orvan
