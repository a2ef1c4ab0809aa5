/*
 * Puts a record, or parts of it, into a known state around a load. clear() zeroes everything,
 * while setBankDefaults() and resetFxSlots() overwrite just their own fields, so they have to
 * follow it. terminateTexts() belongs after loading, when a stored text may fill its whole field.
 */
#include "plugin/model/PresetRecord.h"

#include <algorithm>
#include <cstring>

namespace orvan {

// Rows are indexed by effect type, so their order must match the type numbers in header[1].
const InsertSlotSection kDefaultEffectBlock = {
    {0, 0},
    {
        {100, 75, 63, 63, 20, 75, 0, 0, 0, 0},
        {0, 100, 16, 63, 127, 100, 0, 0, 0, 0},
        {100, 100, 63, 100, 100, 74, 0, 0, 0, 0},
        {99, 75, 63, 63, 63, 100, 0, 0, 0, 0},
        {0, 127, 40, 127, 0, 127, 0, 0, 0, 0},
        {40, 127, 50, 100, 127, 0, 0, 0, 0, 0},
        {63, 63, 127, 4, 0, 127, 25, 64, 63, 0},
        {0, 0, 64, 0, 0, 127, 0, 0, 0, 0},
        {0, 0, 127, 64, 0, 0, 0, 0, 0, 0},
        {0, 127, 112, 112, 0, 0, 0, 0, 0, 0},
        {0, 127, 32, 0, 64, 64, 100, 0, 127, 0},
    },
    {},
};

void PresetRecord::clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void PresetRecord::setBankDefaults(std::string_view skinName)
{
    bank.tuning = 440;
    bank.polyphony = 32;
    bank.outputGainStep = 1;
    bank.renderQuality = 1;
    // These indexes are the byte position in the bank section minus the field's start: bank byte
    // 10 is analyser[1].
    bank.analyser[10 - 9] = 127;
    bank.analyser[11 - 9] = 42;
    bank.editorState[283 - 282] = 1;
    std::memset(bank.skinName, 0, sizeof(bank.skinName));
    // Cut at 63 characters, so the zeroed last byte still ends the text.
    std::memcpy(bank.skinName, skinName.data(), std::min(skinName.size(), sizeof(bank.skinName) - 1));
}

void PresetRecord::resetFxSlots()
{
    masterInsert[0] = kDefaultEffectBlock;
    masterInsert[1] = kDefaultEffectBlock;
    for (LayerSection& l : layer) {
        l.insert[0] = masterInsert[0];
        l.insert[1] = masterInsert[1];
    }
}

void PresetRecord::terminateTexts()
{
    prop.name[sizeof(prop.name) - 1] = 0;
    prop.author[sizeof(prop.author) - 1] = 0;
    // Index 31 is the name's last byte; byte 32 right after it is the on switch.
    constexpr int kNameBytes = 32; // arpeggiator and trance-gate records open with a name
    for (LayerSection& l : layer) {
        l.arpeggiator[kNameBytes - 1] = 0;
        l.tranceGate[kNameBytes - 1] = 0;
    }
    arpeggiator[kNameBytes - 1] = 0;
    tranceGate[kNameBytes - 1] = 0;
    for (InsertSlotSection& s : masterInsert)
        s.name[sizeof(s.name) - 1] = 0;
    bank.browserSelection[sizeof(bank.browserSelection) - 1] = 0;
    bank.loadedCategory[sizeof(bank.loadedCategory) - 1] = 0;
    bank.loadedPresetName[sizeof(bank.loadedPresetName) - 1] = 0;
    bank.skinName[sizeof(bank.skinName) - 1] = 0;
}

std::string_view PresetRecord::oscNameView(int slot) const
{
    // A name of 32 characters has no terminator, so the field size ends it.
    return boundedText(reinterpret_cast<const char*>(&osc[slot][kOscNameOffset]), kOscNameSize);
}

} // namespace orvan
