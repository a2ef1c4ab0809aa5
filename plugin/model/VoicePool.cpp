/*
 * Keeps three arrays in step: the records, a stack of pointers to the free ones and a dense list
 * of pointers to the active ones. An active record stores its own place in that list, so a release
 * needs no search. Between calls the free and active counts add up to the capacity.
 */
#include "plugin/model/VoicePool.h"

#include <cstring>
#include <new>

namespace orvan {

VoicePool::~VoicePool() { freeArrays(); }

void VoicePool::freeArrays()
{
    delete[] records_;
    delete[] freeStack_;
    delete[] activeList_;
    records_ = nullptr;
    freeStack_ = activeList_ = nullptr;
    capacity_ = freeCount_ = activeCount_ = 0;
}

int32_t VoicePool::resize(int32_t n)
{
    if (n != capacity_) {
        freeArrays();
        if (n > 0) {
            records_ = new (std::nothrow) Voice[n];
            freeStack_ = new (std::nothrow) Voice*[n];
            activeList_ = new (std::nothrow) Voice*[n];
            // All three or none: after a partial failure the pool is empty with capacity 0, so a
            // later resize to the same n tries again.
            if (records_ && freeStack_ && activeList_)
                capacity_ = n;
            else
                freeArrays();
        }
    }
    return reset();
}

int32_t VoicePool::reset()
{
    for (int32_t i = 0; i < capacity_; ++i) {
        std::memset(static_cast<void*>(&records_[i]), 0, sizeof(Voice));
        records_[i].slot = i;
        freeStack_[i] = &records_[i];
        activeList_[i] = nullptr;
    }
    freeCount_ = capacity_;
    activeCount_ = 0;
    return capacity_;
}

Voice* VoicePool::allocate()
{
    if (freeCount_ == 0)
        return nullptr;
    Voice* v = freeStack_[--freeCount_];
    v->activeIndex = activeCount_;
    activeList_[activeCount_++] = v;
    v->age = 0.0f;
    v->releaseVelocity = 0.0f;
    v->gate = true;
    v->stolen = false;
    v->params = nullptr;
    return v;
}

void VoicePool::release(Voice* voice)
{
    if (!voice || activeCount_ == 0)
        return;
    const int32_t index = voice->activeIndex;
    // A second release of the same record would push it twice and overrun the free stack.
    if (index < 0 || index >= activeCount_ || activeList_[index] != voice)
        return;
    freeStack_[freeCount_++] = voice;
    --activeCount_;
    // With three active and index 0 released, the entry at 2 moves to 0. Releasing the last entry
    // moves nothing.
    if (index < activeCount_) {
        Voice* last = activeList_[activeCount_];
        activeList_[index] = last;
        last->activeIndex = index;
    }
    activeList_[activeCount_] = nullptr;
}

} // namespace orvan
