#pragma once

#include "content/ContentEditorPort.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// Stands in for the product editor: keeps the controls' texts and values, shows a message key
// as "<KEY>" unless given a translation, and records every message box with the answers given from a queue (Yes when
// empty).
class FakeEditorPort : public orvan::ContentEditorPort {
public:
    struct Message {
        unsigned flags;
        std::string title;
        std::string text;
    };

    void setText(const char* control, const char* text) override { texts[control] = text; }
    void setValue(const char* control, float value) override { values[control].push_back(value); }
    std::string translate(const char* key) override
    {
        const auto own = translations.find(key);
        return own != translations.end() ? own->second : std::string("<") + key + ">";
    }
    int showMessage(unsigned flags, const char* titleKey, const char* textKey) override
    {
        messages.push_back({flags, titleKey, textKey});
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showMessageText(unsigned flags, const char* titleKey, const char* text) override
    {
        messages.push_back({flags, titleKey, text});
    }
    void contentFound(const char* path) override { found.push_back(path); }
    void contentReady() override { ++readyCalls; }
    void importStarted() override { ++importsStarted; }
    void importFinished() override { ++importsFinished; }

    std::map<std::string, std::string> translations;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<float>> values;
    std::vector<Message> messages;
    std::deque<int> answers;
    std::vector<std::string> found;
    int readyCalls = 0;
    int importsStarted = 0;
    int importsFinished = 0;
};
