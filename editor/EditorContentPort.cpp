/*
 * Carries what the content search and the import want shown to the editor. EditorContentPort acts
 * at once, on the calling thread, on controls, message boxes and screens. ImportWorkerPort stands
 * in front of such a port: while the worker runs it keeps texts and values in a mailbox under a
 * lock, and deliver, called from the editor's idle step, passes them on; at other times it
 * forwards directly. The switch between the two modes therefore has to happen while no worker is
 * calling.
 */
#include "editor/EditorContentPort.h"

#include "editor/EditorNames.h"
#include "editor/SynthEditor.h"
#include "platform/MessageBox.h"
#include "plugin/SharedState.h"
#include "plugin/Synth.h"

#include <cstdio>
#include <cstring>

namespace orvan {

using namespace editor_names;

namespace {
constexpr const char* kBusySpinnerPrefix = "BusyStatus.busy";
}

void EditorContentPort::setText(const char* control, const char* text)
{
    setControlText(editor_.findControl(control), text);
}

void EditorContentPort::setValue(const char* control, float value)
{
    if (Control* found = editor_.findControl(control))
        found->setValue(value);
}

std::string EditorContentPort::translate(const char* key) { return editor_.translate(key); }

int EditorContentPort::showMessage(unsigned flags, const char* titleKey, const char* textKey)
{
    // The text goes in through "%s", so a percent sign in it isn't read as a format.
    return messageBox(flags, editor_.translate(titleKey), "%s", editor_.translate(textKey));
}

void EditorContentPort::showMessageText(unsigned flags, const char* titleKey, const char* text)
{
    messageBox(flags, editor_.translate(titleKey), "%s", text);
}

// The qualified call runs the base class's idle, so an override in SynthEditor isn't entered from
// here.
void EditorContentPort::repaint() { editor_.GuiEditor::idle(); }

void EditorContentPort::contentFound(const char* path)
{
    Synth* synth = editor_.synth();
    if (!synth)
        return;
    {
        // the instance's copy, which loading the content library takes as the process's path
        SharedState& shared = sharedState();
        // The lock covers the copy and is released at the end of the block, before the library
        // loads.
        std::lock_guard<std::recursive_mutex> hold(shared.mutex);
        std::snprintf(shared.contentPath, sizeof shared.contentPath, "%s", path);
    }
    synth->writeTextSetting("ContentPath", path);
    synth->loadContentLibrary();
}

void EditorContentPort::contentReady()
{
    Synth* synth = editor_.synth();
    if (!synth)
        return;
    synth->rebuildSkinList();
    synth->rebuildExpansionList();
    editor_.bindSkinElements(false);
    editor_.updateControls(false);
    editor_.switchScreen(editor_.bankState()[kScreenByte]);
    // With no panel marked as current, the switch to 0 counts as a change even if panel 0 was
    // already showing.
    editor_.displayPanel_ = -1;
    editor_.switchDisplayPanel(0);
    editor_.switchInfoDisplay(editor_.bankState()[kInfoByte]);
    editor_.setInputBlocked(false);
}

void EditorContentPort::importStarted()
{
    if (Frame* frame = editor_.frame())
        frame->setCursor(1);
    // Taken before the two switches below, as importFinished goes back to these.
    screenBefore_ = editor_.screen();
    panelBefore_ = editor_.displayPanel();
    editor_.switchDisplayPanel(SynthEditor::kImportPanel);
    editor_.switchScreen(SynthEditor::kBusyStatus);
    if (Frame* frame = editor_.frame())
        frame->setDirty(true);
}

void EditorContentPort::importFinished()
{
    editor_.switchScreen(screenBefore_);
    editor_.switchDisplayPanel(panelBefore_);
    if (Synth* synth = editor_.synth())
        synth->rebuildSkinList();
    editor_.bindSkinElements(false);
    editor_.updateControls(false);
    if (Frame* frame = editor_.frame())
        frame->setCursor(0);
}

// Translations are fetched here, before a worker exists; translate then just reads the map and
// needs no lock. Codes without a line give a null key and are passed over.
ImportWorkerPort::ImportWorkerPort(ContentEditorPort& editor) : editor_(editor)
{
    // what the worker may ask for: the error lines of its results
    for (int code = 0; code < kImportResultCount; ++code)
        if (const char* key = importLineKey(code))
            translations_[key] = editor_.translate(key);
}

// The mailbox keeps the latest text for a control: of three posted between two idle steps, the
// third alone is shown.
void ImportWorkerPort::setText(const char* control, const char* text)
{
    if (!workerRunning_)
        return editor_.setText(control, text);
    std::lock_guard<std::mutex> hold(mailboxLock_);
    texts_[control] = text;
}

void ImportWorkerPort::setValue(const char* control, float value)
{
    if (!workerRunning_)
        return editor_.setValue(control, value);
    if (std::strncmp(control, kBusySpinnerPrefix, std::strlen(kBusySpinnerPrefix)) == 0)
        return; // the editor's idle step turns the spinners
    std::lock_guard<std::mutex> hold(mailboxLock_);
    values_[control] = value;
}

std::string ImportWorkerPort::translate(const char* key)
{
    if (!workerRunning_)
        return editor_.translate(key);
    const auto found = translations_.find(key);
    // A key that was not fetched beforehand comes back as its own text.
    return found != translations_.end() ? found->second : std::string(key);
}

// While the worker runs no box appears and the answer is 0.
int ImportWorkerPort::showMessage(unsigned flags, const char* titleKey, const char* textKey)
{
    return workerRunning_ ? 0 : editor_.showMessage(flags, titleKey, textKey);
}

void ImportWorkerPort::showMessageText(unsigned flags, const char* titleKey, const char* text)
{
    if (!workerRunning_)
        editor_.showMessageText(flags, titleKey, text);
}

void ImportWorkerPort::repaint()
{
    if (!workerRunning_)
        editor_.repaint();
}

void ImportWorkerPort::deliver()
{
    std::map<std::string, std::string> texts;
    std::map<std::string, float> values;
    {
        // The maps are swapped out under the lock and handed over after its release, so the worker
        // doesn't wait while controls are updated.
        std::lock_guard<std::mutex> hold(mailboxLock_);
        texts.swap(texts_);
        values.swap(values_);
    }
    for (const auto& [control, text] : texts)
        editor_.setText(control.c_str(), text.c_str());
    for (const auto& [control, value] : values)
        editor_.setValue(control.c_str(), value);
}

ImportRun::ImportRun(ContentEditorPort& editor, std::vector<std::string> packages, const ContentFolders& contentFolders)
    : port(editor), list(std::move(packages)), folders(contentFolders)
{
}

} // namespace orvan
