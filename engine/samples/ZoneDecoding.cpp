#include "engine/samples/ZoneDecoding.h"

#include "engine/samples/SampleDecoder.h"
#include "engine/samples/SampleSet.h"
#include "platform/File.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace orvan {
namespace {

bool hasSecondChannelBlock(const SampleZoneHeader& h) { return (h.flags & kZoneStereo) && h.packedSize2 != 0; }

// Writes the guards and the slack around one channel of frames samples that starts at
// channel[0]: before it the last sample; after it the last sample again, or for a looping
// zone the loop continued from its start.
void writeGuards(int16_t* channel, int32_t frames, bool loops, int32_t loopStart)
{
    channel[-1] = channel[frames - 1];
    // A zone that does not loop may carry any loop start; only a looping one's is checked.
    const int32_t loopLength = loops ? frames - loopStart : 1;
    for (int32_t g = 0; g < kGuardSamplesAfter + kSlackSamples; ++g)
        channel[frames + g] = channel[loops ? loopStart + g % loopLength : frames - 1];
}

// The work shared by the loading thread and the workers: zones become takeable once read,
// and are reported in order once decoded.
class ZoneQueue {
public:
    ZoneQueue(const std::vector<ZoneJob>& jobs, uint8_t* packed) : jobs_(jobs), packed_(packed), decoded_(jobs.size(), 0) {}

    void markRead(size_t count)
    {
        {
            std::lock_guard lock(mutex_);
            read_ = count;
        }
        changed_.notify_all();
    }

    void finishReading()
    {
        {
            std::lock_guard lock(mutex_);
            reading_ = false;
        }
        changed_.notify_all();
    }

    // A worker's life: decodes zones as they are read until reading is over and none is left.
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return taken_ < read_ || !reading_; });
            if (taken_ >= read_)
                return;
            decodeNext(lock);
        }
    }

    // The loading thread after reading: helps with the zones left and reports every zone,
    // in order, as soon as it and those before it are decoded.
    size_t finish(ZoneDone done, void* context)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            report(lock, done, context);
            if (reported_ == read_)
                return reported_;
            if (taken_ < read_)
                decodeNext(lock);
            else
                changed_.wait(lock, [this] { return decoded_[reported_] != 0; });
        }
    }

    // For the loading thread between reads: reports what is decoded so far.
    void reportDecoded(ZoneDone done, void* context)
    {
        std::unique_lock lock(mutex_);
        report(lock, done, context);
    }

private:
    // Reports the decoded zones that follow the reported ones; done runs without the lock.
    void report(std::unique_lock<std::mutex>& lock, ZoneDone done, void* context)
    {
        while (reported_ < read_ && decoded_[reported_]) {
            lock.unlock();
            done(context, jobs_[reported_]);
            lock.lock();
            ++reported_;
        }
    }

    void decodeNext(std::unique_lock<std::mutex>& lock)
    {
        const size_t j = taken_++;
        lock.unlock();
        decodeZone(jobs_[j], packed_ + jobs_[j].packedOffset);
        lock.lock();
        decoded_[j] = 1;
        changed_.notify_all();
    }

    const std::vector<ZoneJob>& jobs_;
    uint8_t* packed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> decoded_;
    size_t read_ = 0;
    size_t taken_ = 0;
    size_t reported_ = 0; // only the loading thread changes it
    bool reading_ = true;
};

} // namespace

int64_t packedZoneBytes(const SampleZoneHeader& h)
{
    return static_cast<int64_t>(h.packedSize1) + (hasSecondChannelBlock(h) ? h.packedSize2 : 0);
}

bool readPackedZone(File& file, const SampleZoneHeader& h, uint8_t* into)
{
    if (file.read(into, h.packedSize1) != h.packedSize1)
        return false;
    return !hasSecondChannelBlock(h) || file.read(into + h.packedSize1, h.packedSize2) == h.packedSize2;
}

void decodeZone(const ZoneJob& job, const uint8_t* packed)
{
    const SampleZoneHeader& h = job.header;
    const bool loops = h.flags & kZoneLoops;
    const auto frames = static_cast<size_t>(h.frames);
    decodeSamples16(job.first, frames, packed, static_cast<size_t>(h.packedSize1));
    writeGuards(job.first, h.frames, loops, h.loopStart);
    if (!(h.flags & kZoneStereo))
        return;
    int16_t* second = job.first + channelStride(h.frames);
    if (hasSecondChannelBlock(h))
        decodeSamples16(second, frames, packed + h.packedSize1, static_cast<size_t>(h.packedSize2));
    else
        std::memcpy(second, job.first, frames * sizeof(int16_t));
    writeGuards(second, h.frames, loops, h.loopStart);
}

namespace {
std::atomic<uint64_t> workersStarted{0};
} // namespace

uint64_t zoneDecodeWorkersStarted() { return workersStarted.load(std::memory_order_relaxed); }

size_t decodeZonesInParallel(File& file, const std::vector<ZoneJob>& jobs, uint8_t* packed, unsigned workers,
                             ZoneDone done, void* context)
{
    ZoneQueue queue(jobs, packed);
    std::vector<std::thread> crew;
    try {
        crew.reserve(workers);
        for (unsigned w = 0; w < workers; ++w) {
            crew.emplace_back([&queue] { queue.work(); });
            workersStarted.fetch_add(1, std::memory_order_relaxed);
        }
    } catch (const std::exception&) {
        // Fewer workers: the loading thread decodes what is left.
    }
    size_t read = 0;
    for (const ZoneJob& job : jobs) {
        if (!readPackedZone(file, job.header, packed + job.packedOffset))
            break;
        queue.markRead(++read);
        queue.reportDecoded(done, context);
    }
    queue.finishReading();
    const size_t reported = queue.finish(done, context);
    for (std::thread& worker : crew)
        worker.join();
    return reported;
}

} // namespace orvan
