/*
 * Turns the held keys of a channel state into a play list and hands out one key at a time.
 * rebuildPlayList snapshots and orders the keys, nextNote walks that list through the octaves, and
 * nextStep lays the step pattern over nextNote. Mode and octave count are read again for each
 * note, but a change of key order or note filter shows only after the next rebuild.
 */
#include "engine/arp/Arpeggiator.h"

#include "engine/core/SharedRandom.h"
#include "engine/preset/PresetBytes.h"
#include "plugin/model/ChannelState.h"

#include <algorithm>

namespace orvan {

namespace {

constexpr int kMaxKey = 127;

int clampKey(int key) { return std::clamp(key, 0, kMaxKey); }

// Inserts each key before the first entry that does not come before it.
template <typename Before>
void insertionSort(uint8_t* list, int count, Before before)
{
    // The entries below i are already in order. For {60, 67, 64} ascending, key 64 stops at index
    // 1, 67 moves up one place and the list becomes {60, 64, 67}.
    for (int i = 1; i < count; ++i) {
        const uint8_t key = list[i];
        int j = 0;
        while (j < i && before(list[j], key))
            ++j;
        std::copy_backward(list + j, list + i, list + i + 1);
        list[j] = key;
    }
}

} // namespace

Arpeggiator::Arpeggiator(ChannelState* state) : state_(state)
{
    // The step arrays have no initializers in the class, so they get their first values here. A
    // gate of 64 lasts two steps, as 32 units make one.
    for (int s = 0; s < kSteps; ++s) {
        gate_[s].store(64, std::memory_order_relaxed);
        velocity_[s].store(127, std::memory_order_relaxed);
        transpose_[s].store(0, std::memory_order_relaxed);
    }
}

int32_t Arpeggiator::octaves() const { return std::max(1, octaves_.load(std::memory_order_relaxed)); }

int32_t Arpeggiator::patternLength() const
{
    return std::clamp(patternLength_.load(std::memory_order_relaxed), 0, kSteps);
}

int32_t Arpeggiator::loopStart() const
{
    const int32_t len = patternLength();
    return len > 0 ? std::clamp(loopStart_.load(std::memory_order_relaxed), 0, len - 1) : 0;
}

void Arpeggiator::configure(const int8_t* record)
{
    using namespace preset;
    setMode(record[kArpMode]);
    setOctaves(record[kArpOctaves] + 1);
    // The length has to be stored before loadPattern runs, because loadPattern copies only the
    // steps below it. The stores are separate, so a reader on another thread can meet a mix of old
    // and new settings.
    setPatternLength(record[kArpPatternLength]);
    setLoopStart(record[kArpLoopStart]);
    loadPattern(record + kArpPattern);
    setNoteFilter(record[kArpNoteFilter]);
}

void Arpeggiator::loadPattern(const int8_t* steps)
{
    const int32_t len = patternLength();
    for (int s = 0; s < len; ++s) {
        const int8_t* step = steps + s * kStepBytes;
        gate_[s].store(step[0], std::memory_order_relaxed);
        // Octave and semitone are signed, so octave -1 with semitone 7 gives -5. The sum can
        // exceed a byte, hence the 16-bit store.
        transpose_[s].store(static_cast<int16_t>(step[1] * 12 + step[2]), std::memory_order_relaxed);
        velocity_[s].store(step[3], std::memory_order_relaxed);
    }
}

void Arpeggiator::reset()
{
    gateFraction_ = 1.0f;
    position_ = octaveCounter_ = lastTranspose_ = lastOctave_ = stepPosition_ = lastStep_ = 0;
    stepVelocity_ = 127;
}

void Arpeggiator::restart()
{
    reset();
    playCount_ = 0;
}

void Arpeggiator::rebuildPlayList()
{
    const int count = state_ ? std::clamp(state_->heldCount, 0, 128) : 0;
    playCount_ = count;
    if (count == 0)
        return;
    const ArpModeTraits& traits = arpModeTraits(mode());
    const int32_t filter = noteFilter();
    // keys follows the order of ArpNoteFilter from kArpFirstKey on, so the two must change
    // together. A filter value outside the enum keeps the whole list.
    if (!traits.chord && filter >= kArpFirstKey && filter <= kArpHighestKey) {
        const int8_t keys[] = {state_->firstNote, state_->lastNote, state_->lowestNote, state_->highestNote};
        playList_[0] = static_cast<uint8_t>(clampKey(keys[filter - kArpFirstKey]));
        playCount_ = 1;
        return;
    }
    for (int i = 0; i < count; ++i)
        playList_[i] = static_cast<uint8_t>(clampKey(state_->order[i]));
    if (traits.order == ArpOrder::kAscending)
        insertionSort(playList_, count, [](uint8_t entry, uint8_t key) { return entry < key; });
    else if (traits.order == ArpOrder::kDescending)
        insertionSort(playList_, count, [](uint8_t entry, uint8_t key) { return entry > key; });
    // {60, 64, 67} becomes {60, 64, 67, 64}, which loops without doubling an end. One or two keys
    // have no inner entries to add, and 128 keys give 254 entries, which still fit.
    if (traits.mirrored && count >= 3) {
        int n = count;
        for (int i = count - 2; i >= 1; --i)
            playList_[n++] = playList_[i];
        playCount_ = n;
    }
}

int32_t Arpeggiator::nextNote()
{
    const int32_t count = playCount_;
    if (count <= 0)
        return -1;
    const ArpModeTraits& traits = arpModeTraits(mode());
    const int32_t octaves = this->octaves();
    if (octaveCounter_ >= octaves || octaveCounter_ < 0)
        octaveCounter_ = 0; // the octave range shrank under the arpeggio
    if (traits.chord) {
        // Successive chord steps move through the octaves.
        if (position_ >= count || position_ < 0)
            position_ = 0;
        // Position and octave both move on each call here: three keys over two octaves come out in
        // octaves 0, 1, 0 and then 1, 0, 1.
        const int32_t key = std::min(kMaxKey, playList_[position_] + octaveCounter_ * 12);
        lastOctave_ = octaveCounter_;
        ++position_;
        if (++octaveCounter_ >= octaves)
            octaveCounter_ = 0;
        return key;
    }
    // The octave rises only when the list wraps, and the wrap waits for the call after the last
    // entry. {60, 64} over two octaves gives 60, 64, 72, 76 and then 60 again.
    if (position_ >= count || position_ < 0) {
        position_ = 0;
        if (++octaveCounter_ >= octaves)
            octaveCounter_ = 0;
    }
    lastOctave_ = octaveCounter_;
    // Random picks still count through position_, so the octave changes after as many picks as
    // there are entries.
    const int32_t index = traits.random ? SharedRandom::next15() % count : position_;
    ++position_;
    return std::min(kMaxKey, playList_[index] + octaveCounter_ * 12);
}

int32_t Arpeggiator::nextStep()
{
    const int32_t len = patternLength();
    if (stepPosition_ >= len || stepPosition_ < 0)
        stepPosition_ = loopStart(); // the pattern shrank under the arpeggio
    int32_t key;
    if (len == 0) {
        key = nextNote();
        lastTranspose_ = lastOctave_ * 12; // the octave of the note just taken
    } else {
        const int32_t s = stepPosition_;
        int32_t g = stepGate(s);
        key = -1;
        // A gate of zero or less is a rest: it takes no key from the play list and leaves the step
        // velocity and gate fraction of the last sounding step.
        if (g > 0) {
            stepVelocity_ = stepVelocityAt(s);
            const int32_t n = nextNote();
            if (n >= 0) {
                key = clampKey(n + stepTranspose(s));
                lastTranspose_ = stepTranspose(s) + lastOctave_ * 12;
                // In a 16-step pattern, a gate of 96 on step 14 would last three steps, so it is
                // cut to 64, the two steps that are left.
                if (g / 32 + s >= len)
                    g = (len - s) * 32; // the gate ends with the pattern
            }
            gateFraction_ = static_cast<float>(g) / 32.0f;
        }
    }
    // Without keys the pattern waits on its current step. A rest with keys held still moves it on.
    if (playCount_ != 0) {
        lastStep_ = stepPosition_;
        if (++stepPosition_ >= len)
            stepPosition_ = loopStart();
    }
    return key;
}

} // namespace orvan
