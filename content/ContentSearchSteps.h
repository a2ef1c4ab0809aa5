#pragma once

#include "content/ContentSearch.h"
#include "platform/DriveEnumerator.h"

namespace orvan {

class ContentEditorPort;

// The editor's side of the content check and the background search. One search runs per
// process, shared by every editor; the process's content path is only written on the GUI
// thread, from the result the idle step collects after the search thread has ended.
class ContentSearchSteps {
public:
    // sources: the mount table and device folders the drives and the optical test come from.
    explicit ContentSearchSteps(ContentEditorPort& port, DriveEnumerator::Sources sources = {});
    ~ContentSearchSteps();
    ContentSearchSteps(const ContentSearchSteps&) = delete;
    ContentSearchSteps& operator=(const ContentSearchSteps&) = delete;

    // Editor open: checks the content path, starts a search when it is empty and none was
    // started in this process, then checks the factory samples.
    void open();
    // Editor idle step: shows the search's progress; once it has ended, loads the found
    // content or reports that none was found.
    void idle();
    // Editor close: a running search is asked to stop and waited for.
    void close();

    // Empties the content path when it is not a usable content folder.
    void validateContentPath();
    // Warns about an incomplete factory sample library.
    void checkSampleRom();
    // Starts the search when the content path is empty.
    void startContentSearch();

    bool searchPending() const { return searchPending_; }

    // Process-wide state, for tests: whether a search thread exists, and forgetting that the
    // search and the no-content messages happened.
    static bool searchThreadRunning();
    // Whether a search was started in this process and not stopped by a closing editor.
    static bool searchStarted();
    static void resetProcessState();

private:
    void finishSearch();

    ContentEditorPort& port_;
    DriveEnumerator::Sources sources_;
    bool searchPending_ = false;
};

// The warning key for a number of factory sample entries; null when none is due.
const char* sampleRomWarning(int count);

} // namespace orvan
