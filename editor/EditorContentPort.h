#pragma once

#include "content/ContentEditorPort.h"
#include "content/ContentImport.h"
#include "content/ContentLibrary.h"
#include "platform/Threads.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvan {

class SynthEditor;

// The content search's and the import's view of the product editor, on the GUI thread.
class EditorContentPort : public ContentEditorPort {
public:
    explicit EditorContentPort(SynthEditor& editor) : editor_(editor) {}

    void setText(const char* control, const char* text) override;
    void setValue(const char* control, float value) override;
    std::string translate(const char* key) override;
    int showMessage(unsigned flags, const char* titleKey, const char* textKey) override;
    void showMessageText(unsigned flags, const char* titleKey, const char* text) override;
    void repaint() override;
    void contentFound(const char* path) override;
    void contentReady() override;
    void importStarted() override;
    void importFinished() override;

private:
    SynthEditor& editor_;
    int screenBefore_ = -1; // the screen and display panel an import returns to
    int panelBefore_ = -1;
};

// The port of an import whose installs run on a worker thread. While the worker runs, texts
// and values wait in a mailbox that the editor's idle step empties, and message keys are
// answered from translations taken before the start; before and after, every call goes to
// the editor's port at once.
class ImportWorkerPort : public ContentEditorPort {
public:
    explicit ImportWorkerPort(ContentEditorPort& editor);

    void setText(const char* control, const char* text) override;
    void setValue(const char* control, float value) override;
    std::string translate(const char* key) override;
    int showMessage(unsigned flags, const char* titleKey, const char* textKey) override;
    void showMessageText(unsigned flags, const char* titleKey, const char* text) override;
    void repaint() override;
    void importStarted() override { editor_.importStarted(); }
    void importFinished() override { editor_.importFinished(); }

    // Only on the GUI thread, while no worker runs.
    void setWorkerRunning(bool running) { workerRunning_ = running; }
    // Hands what the worker set to the editor (GUI thread).
    void deliver();

private:
    ContentEditorPort& editor_;
    bool workerRunning_ = false;
    std::map<std::string, std::string> translations_;
    std::mutex mailboxLock_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, float> values_;
};

// One import run: the chosen packages, installed by a worker, finished by the editor.
struct ImportRun {
    ImportRun(ContentEditorPort& editor, std::vector<std::string> packages, const ContentFolders& contentFolders);

    ImportWorkerPort port;
    ContentImport import{port};
    std::vector<std::string> list;
    ContentFolders folders;
    ThreadHandle thread = nullptr;
    std::atomic<bool> installed{false};
    bool inputWasBlocked = false;
};

} // namespace orvan
