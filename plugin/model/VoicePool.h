#pragma once

#include "plugin/model/Voice.h"

#include <cstdint>

namespace orvan {

// A fixed set of voice records: a stack of free ones and a compact list of active ones.
// Allocation and release are constant time and never allocate.
class VoicePool {
public:
    VoicePool() = default;
    ~VoicePool();
    VoicePool(const VoicePool&) = delete;
    VoicePool& operator=(const VoicePool&) = delete;

    // Reallocates for n records when n differs from the capacity, then resets; returns the
    // capacity (0 when the allocation failed).
    int32_t resize(int32_t n);
    // Clears every record and makes all free; the first handed out has the highest slot.
    int32_t reset();
    // The record on top of the free stack appended to the active list, or null.
    Voice* allocate();
    // Returns an active record to the free stack; the last active record fills its place.
    // A record that is not active in this pool is ignored.
    void release(Voice* voice);

    int32_t capacity() const { return capacity_; }
    int32_t activeCount() const { return activeCount_; }
    int32_t freeCount() const { return freeCount_; }
    Voice* active(int32_t index) const { return activeList_[index]; }
    Voice& record(int32_t slot) { return records_[slot]; }

private:
    void freeArrays();

    int32_t capacity_ = 0;
    Voice* records_ = nullptr;
    Voice** freeStack_ = nullptr;
    int32_t freeCount_ = 0;
    Voice** activeList_ = nullptr;
    int32_t activeCount_ = 0;
};

} // namespace orvan
