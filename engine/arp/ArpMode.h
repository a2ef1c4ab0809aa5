#pragma once

#include <cstdint>

namespace orvan {

// Arpeggiator record byte 33.
enum ArpMode : int32_t { kArpUp, kArpDown, kArpUpDown, kArpAsPlayed, kArpRandom, kArpChord };

// Arpeggiator record byte 34: which held keys the play list takes.
enum ArpNoteFilter : int32_t { kArpAllKeys, kArpFirstKey, kArpLastKey, kArpLowestKey, kArpHighestKey };

enum class ArpOrder : uint8_t { kPressed, kAscending, kDescending };

// How a mode builds and walks its play list.
struct ArpModeTraits {
    ArpOrder order;
    bool mirrored; // the ascending list runs back down without repeating its ends
    bool random;   // each note picks a random list entry
    bool chord;    // each step plays every held key; the note filter is ignored
};

inline constexpr int kArpModes = 6;
inline constexpr ArpModeTraits kArpModeTable[kArpModes] = {
    {ArpOrder::kAscending, false, false, false},  // up
    {ArpOrder::kDescending, false, false, false}, // down
    {ArpOrder::kAscending, true, false, false},   // up-down
    {ArpOrder::kPressed, false, false, false},    // as played
    {ArpOrder::kPressed, false, true, false},     // random
    {ArpOrder::kAscending, false, false, true},   // chord
};

// A mode byte outside the table plays the keys as pressed.
constexpr const ArpModeTraits& arpModeTraits(int32_t mode)
{
    return kArpModeTable[mode >= 0 && mode < kArpModes ? mode : kArpAsPlayed];
}

} // namespace orvan
