/*
 * Lists which parts of the preset record each kind of file carries, and under which key. build
 * fills seven directories with pointers straight into one record, so reading a chunk through them
 * changes that record in place. The order of the add calls is the order of the entries in a
 * written chunk. Several directories cover the same bytes: the master insert slots, for example,
 * are reachable through the preset, the combined effect file and their own single-slot file.
 */
#include "plugin/model/ChunkDirectories.h"

#include "plugin/model/PresetRecord.h"

namespace orvan {

namespace {

// A slot lists all of its parameter blocks, whatever effect is in use, so switching type does not
// change the chunk's layout.
constexpr int kFx = InsertSlotSection::kEffectTypes;

// Header, the eleven parameter blocks ("%c" is '0' + type, so type 10 is ':'), then the name
// when the slot stores one.
void addMasterSlot(ChunkDirectory& d, InsertSlotSection& s, int slot)
{
    d.add("PRESET_FX%d", s.header, sizeof(s.header), slot);
    for (int k = 0; k < kFx; ++k)
        d.add("PRESET_FX%d_%c", s.params[k], sizeof(s.params[k]), slot, '0' + k);
    d.add("PRESET_FX%d_N", s.name, sizeof(s.name), slot);
}

// The first two keys are longer than 12 characters and are stored as PRESET_ENDIA and
// PRESET_VERSI. Keys have to differ within their first 12 characters, since a lookup compares no
// more than that.
void addPreset(ChunkDirectory& d, PresetRecord& r)
{
    d.add("PRESET_ENDIAN", &r.endian, sizeof(r.endian));
    d.add("PRESET_VERSION", &r.version, sizeof(r.version));
    d.add("PRESET_PROP", &r.prop, sizeof(r.prop));
    for (int i = 0; i < PresetRecord::kOscillatorSlots; ++i)
        d.add("OSC%d", r.osc[i], sizeof(r.osc[i]), i);
    // Each layer adds 38 fields, 24 of them for its two insert slots, so a further layer or slot
    // must still fit in the directory's capacity.
    for (int i = 0; i < PresetRecord::kLayers; ++i) {
        LayerSection& l = r.layer[i];
        d.add("LAY%d_PROP", l.prop, sizeof(l.prop), i);
        d.add("LAY%d_SRCS", l.srcs, sizeof(l.srcs), i);
        d.add("LAY%d_FILTER", l.filter, sizeof(l.filter), i);
        d.add("LAY%d_AMP", l.amp, sizeof(l.amp), i);
        d.add("LAY%d_BB", l.bb, sizeof(l.bb), i);
        for (int j = 0; j < 2; ++j)
            d.add("LAY%d_EQ%d", &l.eq[j], sizeof(l.eq[j]), i, j);
        // Unlike the master slots, layer inserts store no name.
        for (int j = 0; j < 2; ++j) {
            InsertSlotSection& s = l.insert[j];
            d.add("LAY%d_IFX%d", s.header, sizeof(s.header), i, j);
            for (int k = 0; k < kFx; ++k)
                d.add("LAY%d_IFX%d_%c", s.params[k], sizeof(s.params[k]), i, j, '0' + k);
        }
        d.add("LAY%d_PORT", l.portamento, sizeof(l.portamento), i);
        d.add("LAY%d_KEYZ", l.keyZone, sizeof(l.keyZone), i);
        d.add("LAY%d_ARP", l.arpeggiator, sizeof(l.arpeggiator), i);
        d.add("LAY%d_TG", l.tranceGate, sizeof(l.tranceGate), i);
        for (int j = 0; j < 2; ++j)
            d.add("LAY%d_LFO%d", l.lfo[j], sizeof(l.lfo[j]), i, j);
        d.add("LAY%d_DLY", l.delay, sizeof(l.delay), i);
    }
    d.add("MASTER_FLT", r.masterFilter, sizeof(r.masterFilter));
    d.add("MASTER_DLY", r.masterDelay, sizeof(r.masterDelay));
    d.add("MASTER_REV", r.reverb, sizeof(r.reverb));
    d.add("FILTER_MOD", r.filterModifier, sizeof(r.filterModifier));
    d.add("AMP_MOD", r.ampModifier, sizeof(r.ampModifier));
    d.add("VIBRATO", r.vibrato, sizeof(r.vibrato));
    d.add("PITCHBEND", r.pitchBend, sizeof(r.pitchBend));
    d.add("PRESET_PORT", r.portamento, sizeof(r.portamento));
    for (int i = 0; i < 10; ++i)
        d.add("PRESET_MM%d", r.modSlot[i], sizeof(r.modSlot[i]), i);
    for (int i = 0; i < 2; ++i)
        d.add("PRESET_LFO%d", r.globalLfo[i], sizeof(r.globalLfo[i]), i);
    d.add("PRESET_ARP", r.arpeggiator, sizeof(r.arpeggiator));
    d.add("PRESET_TG", r.tranceGate, sizeof(r.tranceGate));
    // These keys use all 12 characters, as in PRESET_FX0_3. A two-digit slot would push the type
    // character out, and its blocks would share one key.
    for (int i = 0; i < 2; ++i)
        addMasterSlot(d, r.masterInsert[i], i);
    for (int i = 0; i < PresetRecord::kLayers; ++i)
        d.add("FEATURE_M%d", r.featureMatrix[i], sizeof(r.featureMatrix[i]), i);
    for (int i = 0; i < 4; ++i)
        d.add("OSC_MATRI%d", &r.oscMatrix[i], sizeof(r.oscMatrix[i]), i);
    for (int i = 0; i < 4; ++i)
        d.add("OUTPUT_EQ%d", &r.outputEq[i], sizeof(r.outputEq[i]), i);
}

// Without a slot number in the keys, entries written from one master slot can be read into the
// other.
void addEffectSlotFile(ChunkDirectory& d, InsertSlotSection& s)
{
    d.add("PRESET_FX", s.header, sizeof(s.header));
    for (int k = 0; k < kFx; ++k)
        d.add("PRESET_FX_%c", s.params[k], sizeof(s.params[k]), '0' + k);
    d.add("PRESET_FX_N", s.name, sizeof(s.name));
}

} // namespace

void ChunkDirectories::build(PresetRecord& r)
{
    // Clearing first lets build run again without appending a second set of fields.
    for (ChunkDirectory* d : {&preset, &bank, &arpeggiator, &tranceGate, &effectSlot[0], &effectSlot[1], &effectSlots})
        d->clear();
    addPreset(preset, r);
    bank.add("BANK_PROP", &r.bank, sizeof(r.bank));
    arpeggiator.add("PRESET_ARP", r.arpeggiator, sizeof(r.arpeggiator));
    tranceGate.add("PRESET_TG", r.tranceGate, sizeof(r.tranceGate));
    for (int i = 0; i < 2; ++i) {
        addEffectSlotFile(effectSlot[i], r.masterInsert[i]);
        addMasterSlot(effectSlots, r.masterInsert[i], i);
    }
}

} // namespace orvan
