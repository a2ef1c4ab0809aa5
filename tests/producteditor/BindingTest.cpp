/*
 * Checks that the editor's controls and the preset record agree in both directions. Two tests walk
 * a shared table pairing control names with byte offsets: one sets each control it finds and looks
 * at the raw byte, the other changes the bytes, sends them through a bank chunk and looks at what
 * the controls show. The rest write record bytes directly, ask the editor to update, and compare
 * lists, name fields, the feature matrix and the pattern views with hand-worked values. The editor
 * must be open before controls are looked up, and bytes written straight into the record need an
 * explicit update or a chunk load before the controls are compared.
 */
#include "editor/ModDestinationOrder.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "gui/DropList.h"
#include "gui/TextEdit.h"
#include "tests/producteditor/EditorFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace orvan {
namespace {

using Binding = test::EditorFixture;

// Offsets in the whole record, as its stored layout gives them.
constexpr size_t at(size_t section, size_t byte) { return section + byte; }
// Only the section starts follow the struct. The byte numbers inside a section are literals in the
// rows and tests below, so a change to a section's inner layout has to be carried over by hand.
constexpr size_t kProp = offsetof(PresetRecord, prop);
constexpr size_t kBank = offsetof(PresetRecord, bank);
constexpr size_t kFlt = offsetof(PresetRecord, masterFilter);
constexpr size_t kDly = offsetof(PresetRecord, masterDelay);
constexpr size_t kRev = offsetof(PresetRecord, reverb);
constexpr size_t kArp = offsetof(PresetRecord, arpeggiator);
constexpr size_t kTg = offsetof(PresetRecord, tranceGate);
constexpr size_t kFx = offsetof(PresetRecord, masterInsert);
// Distance from the first insert slot to the second. Inside a slot the rows count two header
// bytes, then ten bytes per effect type: par3 of the phaser, type 2, lies at 2 + 10 * 2 + 5 = 27.
constexpr size_t kFxSlot = sizeof(InsertSlotSection);
// The oscillator rows step by 61 bytes per slot, so byte 57 of Slot4 is 3 * 61 + 57 = 240 from
// here.
constexpr size_t kOsc = offsetof(PresetRecord, osc);
constexpr size_t kEq = offsetof(PresetRecord, outputEq);

// One control and the place its value must have in the record, counted from the record's first
// byte. Several controls may share an offset, as a number field and its slider do.
struct Row {
    const char* control;
    size_t offset;
    int width;     // bytes: 1 or 2
    int limit = 0; // the highest value a chunk keeps, 0 for the control's range
};

// A sample of every kind of row: single controls, both halves of pairs, indexed groups,
// effect panels, 16-bit fields and bank bytes.
const Row kRows[] = {
    {"Filter.cutoff", at(kFlt, 2), 1},
    {"Filter.resonance", at(kFlt, 3), 1},
    {"Filter.enabled", at(kFlt, 0), 1},
    {"Delay.mix", at(kDly, 2), 1},
    {"Delay.time", at(kDly, 3), 1},
    {"Delay.modulation", at(kDly, 7), 1},
    {"Delay.lowCut", at(kDly, 6), 1},
    {"Delay.highCut", at(kDly, 5), 1},
    {"Reverb.predelay", at(kRev, 4), 1},
    {"Reverb.decay", at(kRev, 3), 1},
    {"Reverb.lowCut", at(kRev, 5), 1},
    {"Reverb.highCut", at(kRev, 6), 1},
    {"FilterModifier.release", at(offsetof(PresetRecord, filterModifier), 7), 1},
    {"AmpModifier.spread", at(offsetof(PresetRecord, ampModifier), 3), 1},
    {"Modulation.vibratoSpeed_nedit", at(offsetof(PresetRecord, vibrato), 1), 1},
    {"Modulation.vibratoSpeed_slider", at(offsetof(PresetRecord, vibrato), 1), 1},
    {"Modulation.pitchbendRange-_slider", at(offsetof(PresetRecord, pitchBend), 1), 1},
    {"Modulation.velocityVolume-_nedit", at(kProp, 34), 1},
    {"Modulation.portSpeed", at(offsetof(PresetRecord, portamento), 1), 1},
    {"Slot3.ModMatrixSlot.depth_slider", at(offsetof(PresetRecord, modSlot), 2 * 3 + 1), 1},
    {"LFO2.UserLFO_Free.speed_slider", at(offsetof(PresetRecord, globalLfo), 5 + 1), 1},
    {"LFO1.UserLFO_Synced.speed", at(offsetof(PresetRecord, globalLfo), 4), 1},
    {"LFO2.UserLFO.smooth_nedit", at(offsetof(PresetRecord, globalLfo), 5 + 3), 1},
    {"Arpeggiator.speed", at(kArp, 35), 1},
    {"Arpeggiator.octaves", at(kArp, 36), 1},
    {"Arpeggiator.gate_slider", at(kArp, 37), 1},
    {"Arpeggiator_ext.strum_nedit", at(kArp, 39), 1},
    {"TranceGate.width_nedit", at(kTg, 38), 1},
    {"TranceGate.length_slider", at(kTg, 37), 1},
    {"TranceGate_ext.fadeIn", at(kTg, 50), 1},
    {"IFX1.InsertFX.enabled", at(kFx, 0), 1},
    {"IFX2.IFX_Phaser.par3_nedit", at(kFx + kFxSlot, 2 + 10 * 2 + 5), 1},
    {"IFX1.IFX_Compressor.wet_slider", at(kFx, 2 + 10 * 10 + 1), 1},
    {"IFX2.IFX_Chorus.dry_slider", at(kFx + kFxSlot, 2), 1},
    {"Slot2.OscMatrixSlot.pan", at(kOsc, 61 + 36), 1},
    {"Slot4.OscMatrixSlot_1UP.volume_1UP", at(kOsc, 3 * 61 + 57), 1},
    {"Slot3.OscMatrixSlot.enabled", at(offsetof(PresetRecord, oscMatrix), 2), 1},
    {"OutputEQ.eq3_gain", at(kEq, 2 * 8 + 4), 2},
    {"OutputEQ.eq1_type", at(kEq, 1), 1},
    {"System.MasterTuning", at(kBank, 0), 2},
    {"System.voiceLimit_slider", at(kBank, 2), 2},
    {"System.velocity_nedit", at(kBank, 5), 1, 10}, // the reader keeps curves within +-10
    {"System.OutputQuality", at(kBank, 7), 1},
    {"Frequency.zoomY", at(kBank, 11), 1},
    {"Freq_Oscilloscope.zoomX", at(kBank, 10), 1},
    {"Output.volume", at(kProp, 33), 1},
};

// Reads the raw bytes rather than asking a control, so a wrong binding can't hide itself. One-byte
// values are taken as signed, so 0xFF gives -1.
int stored(const PresetRecord& record, const Row& row)
{
    const uint8_t* p = record.bytes() + row.offset;
    if (row.width == 2) {
        int16_t v;
        // Copied instead of cast, since the offset needn't be aligned for a 16-bit read.
        std::memcpy(&v, p, 2);
        return v;
    }
    return int8_t(*p);
}

// A value inside the control's range that differs from what it shows.
int32_t anotherValue(const Control& c, int limit = 0)
{
    // Minimum and maximum are sorted first, so a control whose range runs backwards works too.
    const int32_t low = std::min(c.minimum(), c.maximum());
    const int32_t high = limit ? std::min(limit, std::max(c.minimum(), c.maximum())) : std::max(c.minimum(), c.maximum());
    // A third of the way up plus one: a range of 0 to 127 gives 0 + 42 + 1 = 43. A switch of 0 to
    // 1 gives 1, and if it already shows 1 the fallback below picks 0.
    int32_t v = low + (high - low) / 3 + 1;
    if (v > high || v == c.getIntValue())
        v = c.getIntValue() == low ? high : low;
    return v;
}

// A null control or one that isn't a text edit gives an empty string, so a missing field fails the
// comparison instead of crashing.
std::string text(Control* c)
{
    char buffer[256] = {};
    if (auto* edit = dynamic_cast<TextEdit*>(c))
        return edit->getText(buffer, sizeof buffer);
    return {};
}

// Position of the selected widget within its radio group. The result is -1 when the group is
// missing, nothing is selected, or the selected control isn't among the group's widgets.
int radioIndex(SynthEditor& editor, const char* group)
{
    GroupInstance* g = editor.layouts().findGroup(group);
    if (!g || !g->selected)
        return -1;
    for (size_t i = 0; i < g->widgets.size(); ++i)
        if (g->widgets[i].get() == g->selected)
            return int(i);
    return -1;
}

TEST_F(Binding, AChangeThroughAControlWritesItsByte)
{
    ASSERT_TRUE(editor->open(nullptr));
    for (const Row& row : kRows) {
        Control* c = control(row.control);
        // A name the skin lacks is passed over here; the bank load test below insists that each
        // row has its control.
        if (!c)
            continue;
        const int32_t v = anotherValue(*c);
        c->setIntValue(v);
        c->writeVariable();
        EXPECT_EQ(stored(record(), row), v) << row.control;
    }
    // This control is bound to the editor's settings, not to the preset record, so it has no row
    // in the table.
    Control* screw = control("Contrast.screw");
    ASSERT_NE(screw, nullptr);
    screw->setIntValue(37);
    screw->writeVariable();
    EXPECT_EQ(editor->settings().contrast, 37);
}

TEST_F(Binding, ABankLoadShowsEveryBoundControlAtItsByte)
{
    ASSERT_TRUE(editor->open(nullptr));
    std::vector<int32_t> wanted;
    for (const Row& row : kRows) {
        Control* c = control(row.control);
        ASSERT_NE(c, nullptr);
        // The limit matters here because the value must come through the chunk reader unchanged.
        // Rows that share a byte must arrive at the same value, since the later write replaces the
        // earlier one; the controls themselves aren't touched in this loop, so they still show
        // equal values.
        wanted.push_back(anotherValue(*c, row.limit));
        if (row.width == 2) {
            const int16_t v = int16_t(wanted.back());
            std::memcpy(record().bytes() + row.offset, &v, 2);
        } else {
            record().bytes()[row.offset] = uint8_t(wanted.back());
        }
    }
    record().masterFilter[1] = 11; // type 3, slope 2
    record().masterDelay[1] = 2;
    record().bank.editorState[3] = 1; // the second insert slot is the current one
    std::strcpy(record().masterInsert[1].name, "Second slot");
    std::strcpy(record().prop.author, "Ann");
    void* data = nullptr;
    const int32_t size = synth->getChunk(&data, false);
    ASSERT_GT(size, 0);
    // Kept as a copy, so the bytes loaded later don't depend on the synth's own buffer while the
    // record is being changed.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    // everything the controls show now is stale
    for (const Row& row : kRows)
        std::memset(record().bytes() + row.offset, 0, size_t(row.width));
    record().masterFilter[1] = 0;
    std::vector<Control*> bound;
    for (const auto& group : editor->layouts().layout()->groups)
        for (const auto& widget : group->widgets)
            if (Control* c = widget->control.get(); c && c->getBoundVariable() && (c->boundType() >> 16) <= 5) {
                bound.push_back(c);
                // Puts an arbitrary position on each bound control, so a right value after the
                // load must have come from the load.
                c->setValue(0.37f);
            }
    // Guards the later loop: with few or no controls collected, it would pass without checking
    // much.
    EXPECT_GT(bound.size(), size_t(300));

    ASSERT_EQ(synth->setChunk(const_cast<uint8_t*>(bank.data()), size, false), size);
    for (size_t i = 0; i < std::size(kRows); ++i)
        EXPECT_EQ(control(kRows[i].control)->getIntValue(), wanted[i]) << kRows[i].control;
    // Covers bound controls that have no row in the table. Reading the variable again must change
    // nothing; if it does, the load had not refreshed that control.
    for (Control* c : bound) {
        const int32_t before = c->getIntValue();
        c->readVariable();
        EXPECT_EQ(c->getIntValue(), before) << "a control left showing an old value";
    }
    EXPECT_EQ(editor->filterType(), 3);
    EXPECT_EQ(editor->filterSlope(), 2);
    EXPECT_EQ(control("Filter.type")->getIntValue(), 3);
    EXPECT_EQ(radioIndex(*editor, "FilterType"), 3);
    EXPECT_EQ(radioIndex(*editor, "FilterSlope"), -1); // the skin offers two slopes only
    EXPECT_EQ(radioIndex(*editor, "DelayType"), 2);
    EXPECT_EQ(radioIndex(*editor, "FXSelector"), 1);
    EXPECT_EQ(text(control("IFX_lib.Name")), "Second slot");
    EXPECT_EQ(text(control("Author.Author")), "Ann");
    EXPECT_EQ(text(control("Preset.Name")), std::string(synth->presetName()));

    // the slope's own value path gives the editor's byte; the listener combines the two
    control("Filter.slope")->setIntValue(0);
    // Writing the slope must leave the type alone, although both are kept in the one filter byte
    // set above.
    control("Filter.slope")->writeVariable();
    EXPECT_EQ(editor->filterSlope(), 0);
    EXPECT_EQ(editor->filterType(), 3);
}

TEST_F(Binding, DestinationListsStoreTheirItemsInModuleOrder)
{
    // 127 distinct values with lowest 0 and highest 126 leave no gap, so the first 127 entries
    // hold each destination exactly once. Entry 127 is left out because it repeats 0.
    std::set<int> seen(std::begin(kModDestinationOrder), std::begin(kModDestinationOrder) + 127);
    EXPECT_EQ(seen.size(), size_t(127));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 126);
    EXPECT_EQ(kModDestinationOrder[127], 0);

    ASSERT_TRUE(editor->open(nullptr));
    auto* list = dynamic_cast<DropList*>(control("Slot2.ModMatrixSlot.dst"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 127; ++i) // the skin's own list names every destination
        list->insertItem(("Destination " + std::to_string(i)).c_str(), -1);
    // The stored number isn't the list position: 102 has to show at position 4, and choosing
    // position 10 has to store 31. Checking one pair each way catches a table applied in the wrong
    // direction.
    record().modSlot[1][2] = 102;
    editor->updateControls(true);
    EXPECT_EQ(list->selectedPosition(), 4);
    list->setValue(10.0f);
    list->writeVariable();
    EXPECT_EQ(record().modSlot[1][2], 31);
}

TEST_F(Binding, SwappingInsertSlotsMovesTheirBytesAndNames)
{
    ASSERT_TRUE(editor->open(nullptr));
    InsertSlotSection* slots = record().masterInsert;
    // Fills both slots with contents that differ everywhere they are set: for the same effect type
    // t the parameter bytes are t and 10 + t, so a partial or one-way copy shows up.
    for (int s = 0; s < 2; ++s) {
        slots[s].header[0] = 1;
        slots[s].header[1] = int8_t(s == 0 ? 2 : 9);
        for (int t = 0; t < InsertSlotSection::kEffectTypes; ++t)
            slots[s].params[t][3] = int8_t(10 * s + t);
    }
    std::strcpy(slots[0].name, "Wide phaser");
    std::strcpy(slots[1].name, "Tight gate");
    // Whole-slot copies taken before the swap, so the comparison covers header, parameters and
    // name together.
    const InsertSlotSection first = slots[0], second = slots[1];
    record().bank.editorState[3] = 0;
    editor->updateControls(true);
    EXPECT_EQ(text(control("IFX_lib.Name")), "Wide phaser");

    editor->swapInsertSlots();
    // The current slot is still the first one, so the name field must now show the text that came
    // from the second.
    editor->updateControls(false);
    EXPECT_EQ(std::memcmp(&slots[0], &second, sizeof second), 0);
    EXPECT_EQ(std::memcmp(&slots[1], &first, sizeof first), 0);
    EXPECT_EQ(text(control("IFX_lib.Name")), "Tight gate");
    EXPECT_EQ(control("IFX1.InsertFX.type")->getIntValue(), 9);
    record().bank.editorState[3] = 7; // a damaged slot byte binds the name field to no slot
    editor->updateControls(true);
    // With no slot bound, the field simply keeps the text it last showed.
    EXPECT_EQ(text(control("IFX_lib.Name")), "Tight gate");
    EXPECT_EQ(synth->blockGate().inside(), 0); // the lock was given back
    EXPECT_FALSE(synth->isMuted());
}

// Rows of the matrix are layers and columns are features. A layer's cell is available when its own
// switch is on and the matching global one is off.
TEST_F(Binding, FeatureMatrixCellsFollowTheLayersAndTheGlobalSwitches)
{
    ASSERT_TRUE(editor->open(nullptr));
    auto* matrix = dynamic_cast<FeatureMatrixView*>(control("FeaturesOsc.featureMatrix"));
    ASSERT_NE(matrix, nullptr);
    PresetRecord& r = record();
    LayerSection& layer = r.layer[1];
    layer.prop[1] = 1;
    r.portamento[0] = 0;
    r.arpeggiator[32] = 0;
    r.tranceGate[32] = 1;
    r.masterDelay[0] = 0;
    layer.arpeggiator[32] = 3;
    layer.tranceGate[32] = 1;
    layer.delay[0] = 1;
    layer.insert[0].header[0] = 0;
    layer.insert[0].header[1] = 5;
    // An insert cell carries the effect type plus one, so that 0 can mean off: type 4 switched on
    // gives 5, while the other slot gives 0 despite its type 5.
    layer.insert[1].header[0] = 1;
    layer.insert[1].header[1] = 4;
    r.layer[2].prop[1] = 0;
    r.featureMatrix[1][2] = 1;
    struct Case {
        int8_t layerPortamento;
        uint8_t cell;
    };
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{1, 1}, Case{0, 0}}) { // only bit 0 counts
        layer.portamento[0] = c.layerPortamento;
        editor->updateFeatureMatrix();
        EXPECT_EQ(matrix->cellAvailable(1, 1), c.cell) << int(c.layerPortamento);
    }
    EXPECT_EQ(matrix->rowEnabled(1), 1);
    EXPECT_EQ(matrix->cellAvailable(1, 0), 1);
    EXPECT_EQ(matrix->cellAvailable(1, 2), 1); // global arpeggiator off, bit 0 of 3
    EXPECT_EQ(matrix->cellAvailable(1, 3), 0); // insert slot off
    EXPECT_EQ(matrix->cellAvailable(1, 4), 5); // the degrader, type 4, on
    EXPECT_EQ(matrix->cellAvailable(1, 5), 0); // the global trance gate is on
    EXPECT_EQ(matrix->cellAvailable(1, 6), 1);
    EXPECT_EQ(matrix->rowEnabled(2), 0);
    uint8_t selection[28] = {};
    matrix->getSelection(selection);
    // The selection is flat with seven cells per row, so row 1, column 2 is index 9; 28 bytes hold
    // four rows.
    EXPECT_EQ(selection[7 + 2], 1);
    r.portamento[0] = 1; // the global one wins
    editor->updateFeatureMatrix();
    EXPECT_EQ(matrix->cellAvailable(1, 1), 0);
}

TEST_F(Binding, PatternViewsTakeStepsShuffleAndMasksFromTheirRecords)
{
    ASSERT_TRUE(editor->open(nullptr));
    auto* arp = dynamic_cast<ArpPatternView*>(control("Arpeggiator.pattern"));
    auto* gate = dynamic_cast<GatePatternView*>(control("Trancegate.pattern"));
    ASSERT_NE(arp, nullptr);
    ASSERT_NE(gate, nullptr);
    struct Case {
        int8_t speed;
        int32_t offset; // shuffle 10 times half the swing divisor
    };
    for (const Case c : {Case{0, 0}, Case{1, 20}, Case{2, 10}, Case{3, 0}, Case{6, 0}}) {
        record().arpeggiator[35] = c.speed;
        // Speed sits at byte 35 in both sections, but shuffle is byte 40 for the arpeggiator and
        // 39 for the gate. With shuffle 10, speed 1 gives 10 * 2 = 20 and speed 2 gives 10 * 1 =
        // 10.
        record().arpeggiator[40] = 10;
        record().tranceGate[35] = c.speed;
        record().tranceGate[39] = 10;
        editor->updateControls(true);
        EXPECT_EQ(arp->shuffleOffset(), c.offset) << "speed " << int(c.speed);
        EXPECT_EQ(gate->shuffleOffset(), c.offset) << "speed " << int(c.speed);
    }
    record().arpeggiator[38] = 12;
    record().arpeggiator[171] = 5;
    // Steps take four bytes each from byte 42, with the length first, so step 7 starts at 42 + 28
    // = 70.
    record().arpeggiator[42 + 4 * 7] = 33; // step 7's length
    record().tranceGate[37] = 24;
    record().tranceGate[33] = 0;
    record().tranceGate[51] = 3;
    // Each mask is four bytes, lowest first: 0x0F, 0, 0, 0x80 reads as 0x8000000F, which sets
    // steps 0 to 3 and 31. The uneven 1, 2, 3, 4 would expose a wrong byte order.
    const uint8_t left[4] = {0x0F, 0, 0, 0x80}, right[4] = {1, 2, 3, 4};
    std::memcpy(&record().tranceGate[41], left, 4);
    std::memcpy(&record().tranceGate[45], right, 4);
    editor->updateControls(true);
    // The pattern keeps its full 32 steps even though only 12 are in use.
    EXPECT_EQ(arp->patternLength(), 32);
    EXPECT_EQ(arp->stepCount(), 12);
    EXPECT_EQ(arp->loopStart(), 5);
    EXPECT_EQ(arp->step(7).length, 33);
    EXPECT_EQ(gate->stepCount(), 24);
    EXPECT_EQ(gate->rowCount(), 1);
    EXPECT_EQ(gate->loopStart(), 3);
    EXPECT_EQ(gate->mask(0), 0x8000000Fu);
    EXPECT_EQ(gate->mask(1), 0x04030201u);
}

} // namespace
} // namespace orvan
