/*
 * Gives browser tests a real folder tree under /tmp and a receiver that keeps messages and answers
 * questions. The tree exists as long as its ContentTree object, so that object must outlive
 * whatever still uses its paths.
 */
#pragma once

#include "editor/browser/BrowserMessage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvan::test {

// A content folder of our own, removed at the end.
class ContentTree {
public:
    ContentTree()
    {
        // mkdtemp writes the unique name over the six X, so this must be a writable array.
        char pattern[] = "/tmp/orvan-browser-XXXXXX";
        root_ = ::mkdtemp(pattern);
        root_ += "/";
        for (const char* folder : {"Presets", "Arp Presets", "TG Presets", "FX Presets"})
            std::filesystem::create_directories(root_ + folder);
    }
    ~ContentTree() { std::filesystem::remove_all(root_); }
    const std::string& root() const { return root_; }
    std::string presets() const { return root_ + "Presets/"; }
    std::string operator/(const std::string& relative) const { return root_ + relative; }

    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path full = root_ + relative;
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // at once.
        std::ofstream(full, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(root_ + relative, std::ios::binary);
        // A missing file reads as an empty string, just like an empty one; exists() tells them
        // apart.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(root_ + relative); }

private:
    std::string root_;
};

// Records what the browser tells the user and answers its questions.
struct RecordingEvents : BrowserEvents {
    std::vector<BrowserMessage> shown;
    std::vector<BrowserMessage> asked;
    // Set this before the action under test, as ask() returns it at once.
    bool answer = true;
    int loads = 0;

    void showMessage(const BrowserMessage& m) override { shown.push_back(m); }
    bool ask(const BrowserMessage& m) override
    {
        asked.push_back(m);
        return answer;
    }
    void loadStarted() override { ++loads; }
    std::string lastText() const { return shown.empty() ? std::string() : shown.back().textKey; }
};

} // namespace orvan::test
