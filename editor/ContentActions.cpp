/*
 * Runs content search and package import from the editor's idle step. importPackageFiles builds an
 * ImportRun and starts a low priority worker on it; idleContent passes on what the worker has
 * posted and, once the installed flag is up, lets finishImportRun join the thread and restore the
 * editor. importRun_ holds the run and also marks that one is under way, so canImport refuses a
 * second. The worker uses the run object itself, which therefore has to outlive the thread.
 */
#include "editor/SynthEditor.h"

#include "content/ContentImport.h"
#include "content/ContentLibrary.h"
#include "content/ContentSearchSteps.h"
#include "editor/EditorContentPort.h"
#include "editor/EditorNames.h"
#include "editor/views/BusySpinner.h"
#include "gui/dialogs/FileSelector.h"
#include "platform/File.h"
#include "platform/SystemServices.h"
#include "plugin/SharedState.h"
#include "plugin/Synth.h"

#include <algorithm>
#include <cstdio>

namespace orvan {

using namespace editor_names;

// Content search and import in the editor.

namespace {

constexpr const char* kSpinnerNames[SynthEditor::kBusySpinners] = {"BusyStatus.busy1", "BusyStatus.busy2",
                                                                   "BusyStatus.busy3"};
// Turns per idle step: spinner k by k hundredths, the middle one backwards.
constexpr float kSpinnerSteps[SynthEditor::kBusySpinners] = {0.01f, -0.02f, 0.03f};

constexpr const char* kImportDialogTitle = "Locate Orvan content files";

// Runs on the worker thread, or directly when no thread could be made. The release store pairs
// with the acquire load in idleContent, so whoever sees the flag also sees the finished results.
void installOnWorker(void* parameter)
{
    auto* run = static_cast<ImportRun*>(parameter);
    run->import.installPackages(run->list, run->folders.skins);
    run->installed.store(true, std::memory_order_release);
}

} // namespace

void SynthEditor::bindContentElements()
{
    for (int k = 0; k < kBusySpinners; ++k) {
        busySpinners_[k] = frame() ? dynamic_cast<BusySpinner*>(findControl(kSpinnerNames[k])) : nullptr;
        busyPhases_[k] = 0.0f;
        if (busySpinners_[k])
            busySpinners_[k]->setValue(0.0f);
    }
}

// The steps are far below one turn, so a single correction keeps the phase between 0 and 1: the
// middle spinner at 0 goes to -0.02 and wraps to 0.98. Phases advance for missing spinners too.
void SynthEditor::animateBusySpinners()
{
    for (int k = 0; k < kBusySpinners; ++k) {
        float phase = busyPhases_[k] + kSpinnerSteps[k];
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
        busyPhases_[k] = phase;
        if (busySpinners_[k])
            busySpinners_[k]->setValue(phase);
    }
}

void SynthEditor::idleContent()
{
    animateBusySpinners();
    if (importRun_) {
        importRun_->port.deliver();
        if (importRun_->installed.load(std::memory_order_acquire))
            finishImportRun(true);
    }
    contentSearch_->idle();
}

bool SynthEditor::validateContent()
{
    contentSearch_->validateContentPath();
    if (!contentPath()[0]) {
        // loading the content library takes the instance's copy back as the process's path
        SharedState& shared = sharedState();
        std::lock_guard<std::recursive_mutex> hold(shared.mutex);
        shared.contentPath[0] = 0;
    }
    return contentPath()[0] != 0;
}

bool SynthEditor::contentSearchPending() const { return contentSearch_->searchPending(); }

void SynthEditor::setContentSearchSources(DriveEnumerator::Sources sources)
{
    contentSearch_->close();
    contentSearch_ = std::make_unique<ContentSearchSteps>(*contentPort_, std::move(sources));
}

// Imports go into the content folder of an open editor, one at a time.
bool SynthEditor::canImport() const { return synth_ && open_ && frame() && !importRun_ && contentPath()[0]; }

void SynthEditor::rescanDesktop()
{
    if (canImport())
        importPackageFiles(desktopPackageFiles());
}

void SynthEditor::chooseAndImportPackages()
{
    if (!canImport())
        return;
    FileSelectRequest request;
    request.command = FileCommand::multipleLoad;
    request.title = kImportDialogTitle;
    request.fileTypes = {{"Orvan Expansion", "", "orp", "orp"}, {"Orvan Skin", "", "osk", "osk"}};
    FileSelector selector;
    if (selector.run(request) > 0)
        importPackageFiles(std::move(request.returnedPaths));
}

void SynthEditor::importPackageFiles(std::vector<std::string> paths)
{
    if (!canImport() || paths.empty())
        return;
    for (std::string& path : paths)
        std::replace(path.begin(), path.end(), '\\', '/');
    ContentFolders folders{};
    std::snprintf(folders.skins, sizeof folders.skins, "%s", synth_->skinsFolder());
    // No separator is added, so contentPath() has to end in one: "/a/" gives "/a/Samples/".
    std::snprintf(folders.samples, sizeof folders.samples, "%sSamples/", contentPath());

    auto run = std::make_unique<ImportRun>(*contentPort_, std::move(paths), folders);
    run->import.startImport(); // the busy screen shows before the worker starts
    run->inputWasBlocked = isInputBlocked();
    setInputBlocked(true);
    // Set before the thread starts, so the worker's first call already goes to the mailbox and not
    // to the controls.
    run->port.setWorkerRunning(true);
    run->thread = startThread(installOnWorker, run.get(), threadPriorityLowest);
    // Moving the pointer leaves the run at its address, which the worker already holds.
    importRun_ = std::move(run);
    if (!importRun_->thread) { // no thread to be had: install here
        importRun_->port.setWorkerRunning(false);
        // This sets the installed flag as well, so the next idleContent finishes the run in the
        // usual way.
        installOnWorker(importRun_.get());
    }
}

// Joins the worker (a stop request ends it between two files), then the summary, the lists
// and the screen the import started from, on this thread.
void SynthEditor::finishImportRun(bool tellUser)
{
    // Emptying importRun_ first means that an idleContent call arriving during the summary finds
    // no run to finish twice.
    std::unique_ptr<ImportRun> run = std::move(importRun_);
    killThread(run->thread);
    run->thread = nullptr;
    // Direct mode comes back after the join, when the worker can no longer call the port; deliver
    // then empties the mailbox.
    run->port.setWorkerRunning(false);
    run->port.deliver();
    run->import.finishImport(run->folders, tellUser);
    // Puts back the earlier state, as input may have been blocked before the import.
    setInputBlocked(run->inputWasBlocked);
}

void SynthEditor::closeContent()
{
    if (importRun_)
        finishImportRun(false);
    contentSearch_->close();
}

} // namespace orvan
