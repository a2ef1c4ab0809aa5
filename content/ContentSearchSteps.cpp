/*
 * Runs the content search for the editor and reports its outcome. open checks the known path and
 * starts a search thread if needed, idle shows the counters until the thread has finished and then
 * joins it, and close stops a search that is still running. The search belongs to the process and
 * is guarded by one mutex, while searchPending_ tells each editor whether it still has an outcome
 * to show. The result travels through the content path, which GUI steps set after the join.
 */
#include "content/ContentSearchSteps.h"

#include "content/Catalog.h"
#include "content/ContentEditorPort.h"
#include "content/ContentLibrary.h"
#include "platform/MessageBox.h"
#include "platform/TextHelpers.h"
#include "platform/Threads.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace orvan {
namespace {

namespace Busy {
constexpr const char* status = "BusyStatus.status";
constexpr const char* detail = "BusyStatus.currentFile";
} // namespace Busy

// Factory sample counts: one file is the test tone alone, up to the demo's count a demo
// library, below the full count an incomplete one.
namespace SampleRom {
constexpr int testOnly = 1;
constexpr int demoMaximum = 197;
constexpr int complete = 505;
} // namespace SampleRom

constexpr unsigned kErrorOk = MessageBoxFlag::errorIcon | 0x1;
constexpr unsigned kErrorYesNo = MessageBoxFlag::errorIcon | MessageBoxFlag::yesNo;
constexpr unsigned kWarningOk = MessageBoxFlag::warningIcon | 0x1;

// One search's data, owned by the GUI side; the thread only reads sources and writes the
// counters, then the result, then finished.
struct SearchJob {
    DriveEnumerator::Sources sources;
    ContentSearchStats stats;
    std::string found;
    bool hit = false;
    std::atomic<bool> finished{false};
};

// Shared by the editors of every instance in the process. The handle is published by the
// thread that starts the search and cleared only by a GUI step that has joined the thread.
struct ProcessSearch {
    std::mutex mutex;
    // Stays true after a search has run to its end, so later opens start no second one and their
    // first idle step shows the known outcome.
    bool started = false;
    // Keeps the question about missing content to one showing per process, however many editors
    // wait for the search.
    bool noContentReported = false;
    ThreadHandle handle = nullptr;
    std::unique_ptr<SearchJob> job;
};

ProcessSearch& processSearch()
{
    static ProcessSearch search;
    return search;
}

void runSearch(void* parameter)
{
    auto* job = static_cast<SearchJob*>(parameter);
    job->hit = searchDrivesForContent(job->sources, job->stats, job->found);
    // Must be the last write: the release here pairs with the acquire in idle and close, which may
    // then read hit and found.
    job->finished.store(true, std::memory_order_release);
}

// Joins an ended search thread and hands its result to the content path. Under the mutex.
void collectEndedSearch(ProcessSearch& search)
{
    killThread(search.handle);
    search.handle = nullptr;
    // A miss leaves the content path as it is. The job itself is kept, so other editors can still
    // show its final counts.
    if (search.job->hit)
        setContentPath(search.job->found.c_str());
}

} // namespace

const char* sampleRomWarning(int count)
{
    // A count of 1 is the test tone alone, 2 to 197 a demo, 198 to 504 incomplete; 0 and 505 or
    // more give no warning.
    if (count <= 0 || count >= SampleRom::complete)
        return nullptr;
    if (count == SampleRom::testOnly)
        return "ERR_SMP_ONLY_TEST_B";
    return count <= SampleRom::demoMaximum ? "ERR_SMP_ONLY_DEMO_B" : "ERR_SMP_INCOMPLETE_B";
}

ContentSearchSteps::ContentSearchSteps(ContentEditorPort& port, DriveEnumerator::Sources sources)
    : port_(port), sources_(std::move(sources))
{
}

ContentSearchSteps::~ContentSearchSteps() = default;

void ContentSearchSteps::open()
{
    // Comes first because startContentSearch does nothing while a path is set, so an unusable one
    // has to be cleared beforehand.
    validateContentPath();
    bool startNow;
    {
        ProcessSearch& search = processSearch();
        std::lock_guard<std::mutex> lock(search.mutex);
        // If another editor has already started the search, this one just waits for the same
        // outcome.
        searchPending_ = search.started;
        startNow = !search.started && !search.handle;
    }
    // Called after the lock is released, since startContentSearch takes the same mutex, which is
    // not recursive. It tests the handle again because another thread could have started a search
    // in between.
    if (startNow)
        startContentSearch();
    checkSampleRom();
}

void ContentSearchSteps::validateContentPath()
{
    const char* path = contentPath();
    if (!path[0])
        return;
    struct stat info;
    const bool exists = ::stat(path, &info) == 0;
    // A path on an optical volume is given up even if it holds the test file; a missing folder
    // fails holdsTestTone.
    if ((exists && isOpticalVolume(path, sources_.mountTable)) || !holdsTestTone(path))
        setContentPath("");
}

void ContentSearchSteps::checkSampleRom()
{
    if (!contentPath()[0])
        return;
    const Catalog& samples = sampleCatalog();
    int count = 0;
    for (int32_t k = 0; k < samples.count(); ++k) {
        const CatalogEntry* entry = samples.entry(k);
        // Five bytes hold "ROM/" and the final zero, so the name is cut to its first four
        // characters and "Rom/Kick.ors" counts as well.
        char prefix[5];
        copyBounded(prefix, entry->name, sizeof prefix);
        if (entry->type == kCatalogFile && compareNoCase(prefix, "ROM/") == 0)
            ++count;
    }
    if (const char* key = sampleRomWarning(count))
        port_.showMessage(kErrorOk, "ERR_GENERAL_H", key);
}

void ContentSearchSteps::startContentSearch()
{
    if (contentPath()[0])
        return;
    ProcessSearch& search = processSearch();
    std::lock_guard<std::mutex> lock(search.mutex);
    // The handle stays set until the thread is joined, so a job still in use is never replaced
    // here.
    if (search.handle)
        return;
    search.job = std::make_unique<SearchJob>();
    // The thread reads the job's own copy, so it does not depend on this object staying alive.
    search.job->sources = sources_;
    search.handle = startThread(runSearch, search.job.get(), threadPriorityLowest);
    search.started = true;
    searchPending_ = true;
}

void ContentSearchSteps::idle()
{
    if (!searchPending_)
        return;
    int32_t counts[3] = {};
    bool running;
    {
        ProcessSearch& search = processSearch();
        std::lock_guard<std::mutex> lock(search.mutex);
        if (search.job) {
            counts[0] = search.job->stats.volumes.load(std::memory_order_relaxed);
            counts[1] = search.job->stats.folders.load(std::memory_order_relaxed);
            counts[2] = search.job->stats.files.load(std::memory_order_relaxed);
        }
        // A set handle implies a job: the job is created before the handle, and freed only after
        // the handle is cleared.
        running = search.handle && !search.job->finished.load(std::memory_order_acquire);
        // The first editor to see the end joins the thread; the others find a null handle and go
        // on with the path already set.
        if (search.handle && !running)
            collectEndedSearch(search);
    }
    // From here on the mutex is free, so a port call that leads back into these steps cannot block
    // on it.
    port_.setText(Busy::status, "Searching ORVAN content, please wait");
    char line[128];
    std::snprintf(line, sizeof line, "Volumes: %d     Folders: %d     Files: %d", counts[0], counts[1], counts[2]);
    port_.setText(Busy::detail, line);
    if (running)
        return;
    // Cleared before finishSearch, so an idle step arriving while a message box is open returns at
    // once instead of finishing twice.
    searchPending_ = false;
    finishSearch();
}

void ContentSearchSteps::finishSearch()
{
    // The path serves as the result for every waiting editor, not only for the one that joined the
    // thread.
    if (contentPath()[0]) {
        port_.contentFound(contentPath());
        checkSampleRom();
        port_.contentReady();
        return;
    }
    port_.setText(Busy::status, "Content NOT found");
    bool report;
    {
        ProcessSearch& search = processSearch();
        std::lock_guard<std::mutex> lock(search.mutex);
        // Read and set in one locked step before the box opens, so a second editor cannot ask
        // while the first is waiting for its answer.
        report = !search.noContentReported;
        search.noContentReported = true;
    }
    if (report) {
        port_.setText(Busy::detail, "waiting for user");
        // Either answer only selects the text of the second message; no new search starts from
        // here.
        const int yes = port_.showMessage(kErrorYesNo, "ERR_NO_CONTENT_H", "ERR_NO_CONTENT_B");
        port_.showMessage(kWarningOk, "ERR_NO_CONTENT_H", yes ? "ERR_NO_CONTENT_YES_B" : "ERR_NO_CONTENT_NO_B");
    }
    port_.setText(Busy::detail, "Please unload ORVAN");
}

void ContentSearchSteps::close()
{
    ProcessSearch& search = processSearch();
    std::lock_guard<std::mutex> lock(search.mutex);
    if (!search.handle)
        return;
    if (search.job->finished.load(std::memory_order_acquire)) {
        // Ended before an idle step saw it: keep its result for the next open.
        collectEndedSearch(search);
        return;
    }
    // The thread writes into the job, so it must have ended before the job is freed. Clearing
    // started lets the next open search anew.
    killThread(search.handle);
    search.handle = nullptr;
    search.started = false;
    search.job.reset();
}

bool ContentSearchSteps::searchThreadRunning()
{
    ProcessSearch& search = processSearch();
    std::lock_guard<std::mutex> lock(search.mutex);
    // Also true for a search that has ended but has not been joined yet.
    return search.handle != nullptr;
}

bool ContentSearchSteps::searchStarted()
{
    ProcessSearch& search = processSearch();
    std::lock_guard<std::mutex> lock(search.mutex);
    return search.started;
}

void ContentSearchSteps::resetProcessState()
{
    ProcessSearch& search = processSearch();
    std::lock_guard<std::mutex> lock(search.mutex);
    killThread(search.handle);
    search.handle = nullptr;
    search.job.reset();
    search.started = false;
    // Lets missing content be reported again; the content path is not touched by this reset.
    search.noContentReported = false;
}

} // namespace orvan
