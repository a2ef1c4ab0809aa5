/*
 * Connects the controls of the skin with the bytes they show, in the preset record, the bank
 * properties and a few of the editor's own variables. updateControls indexes the skin's widgets by
 * name and walks kMainTable; for each row bindRow builds the names, asks boundStorage for the
 * address and binds the two. Work rows call runBindingStep instead, at a fixed place between the
 * others, because some steps prepare what the following rows bind. Row order is therefore part of
 * the behaviour. Pattern views, the feature matrix and the slot labels are filled by such steps.
 */
#include "editor/SynthEditor.h"

#include "editor/EditorNames.h"
#include "editor/ModDestinationOrder.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "editor/views/PatternGeometry.h"
#include "gui/DropList.h"
#include "plugin/Synth.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace orvan {

using namespace editor_names;

namespace {

// Where a bound variable lives: a section of the preset record (indexed ones by the row's
// "%d", 1-based), the bank properties, or one of the editor's own variables.
enum class Field : uint8_t {
    PresetProp, Vibrato, PitchBend, PresetPort, ModSlot, GlobalLfo, PresetArp, PresetTg,
    MasterInsert, CurrentInsert, OscMatrix, Osc, OutputEq, Bank,
    FilterModifier, AmpModifier, MasterFilter, MasterDelay, Reverb,
    // The five before None are variables of the editor, so boundStorage returns their address
    // without adding the row's offset. None has no storage, and a row that carries it binds
    // nothing.
    FilterType, FilterSlope, Freeze, Contrast, SortByName, None,
};

// The work done between two rows of the table, at its place in the order.
enum class Step : uint8_t {
    None, DestinationOrder, ArpPattern, GatePattern, AnalyserZoom, FeatureMatrix, OscLabels, MixPanels,
    Contrast, SplitFilterType, Overlays,
};

// Control and Pair rows look their names up in the WidgetIndex, Radio rows go to the layouts by
// group name, and Work rows bind nothing themselves but run their step once for each index.
enum class Kind : uint8_t {
    Control, // one control
    Pair,    // "name_nedit" and "name_slider" on the same variable
    Radio,   // a radio group
    Work,    // a step
};

constexpr uint32_t kByte = BindType::int8;
constexpr uint32_t kShort = BindType::int16;
constexpr uint32_t kInt = BindType::int32;
constexpr uint32_t kFlag = BindType::flag;
// The size of the text is put into the low bits of the code. The 32 bytes of a pattern name at
// offset 0 end right before the enabled byte at 32.
constexpr uint32_t kText16 = BindType::text | 16;
constexpr uint32_t kText32 = BindType::text | 32;

constexpr int kEffectParamStride = InsertSlotSection::kParamBytes;
constexpr int kEffectParamsStart = 2; // after the slot's on and type bytes
// With eleven types of ten bytes this is 2 + 11 x 10 = 112, the first byte after the last
// parameter block.
constexpr int kEffectNameOffset = kEffectParamsStart + InsertSlotSection::kEffectTypes * kEffectParamStride;

// Bank property bytes.
enum BankByte : int16_t {
    // These are offsets into the bank section. Tuning and voice limit take two bytes each, 0 to 1
    // and 2 to 3, and their rows carry kShort; the others are bound as single bytes.
    kTuning = 0, kVoiceLimit = 2, kTranspose = 4, kVelocity = 5, kOutputGain = 6, kOutputQuality = 7,
    kArpVelocitySource = 8, kAnalyserType = 9, kZoomX = 10, kZoomY = 11, kAnalyserSource = 12, kFilled = 13,
    // Entries without a number count on from the one before: kLockMod at 270 runs to kLockEq at
    // 276, and kContextAmp at 277 follows without a gap. A name inserted here would shift the
    // unnumbered ones after it.
    kLockMod = 270, kLockPort, kLockMatrix, kLockArp, kLockGate, kLockFx, kLockEq,
    kContextAmp = 277, kContextFilter, kContextDelay, kContextReverb, kContextFilterModifier,
    kScreen = 282, kModPage = 284, kInsertSlotByte = 285, kMixPage = 286, kArpPanelByte = 287, kGatePanelByte = 288,
};

} // namespace

// One row of the control-to-record table.
struct BindingRow {
    Kind kind;
    const char* name;       // "%d": the row's index 1..count; "%s": an insert effect's name
    Field field = Field::None;
    int16_t offset = 0;     // byte in the section; for "%s" rows of the first effect type
    uint32_t code = kByte;
    uint8_t count = 0;      // indexes of "%d", 0 for a plain name
    Step step = Step::None;
    bool perEffect = false; // "%s" over the eleven effect types, offset + 10 x type
};

namespace {

using B = BindingRow;

// The casts are there because braces refuse to narrow an int. Offsets have to fit 16 signed bits
// and counts 8 unsigned ones; the members not given here keep their defaults.
constexpr B control(const char* name, Field field, int offset, uint32_t code = kByte, int count = 0)
{
    return {Kind::Control, name, field, int16_t(offset), code, uint8_t(count)};
}
constexpr B pair(const char* name, Field field, int offset, uint32_t code = kByte, int count = 0)
{
    return {Kind::Pair, name, field, int16_t(offset), code, uint8_t(count)};
}
constexpr B radio(const char* name, Field field, int offset) { return {Kind::Radio, name, field, int16_t(offset)}; }
constexpr B work(Step step, const char* name = nullptr, int count = 0)
{
    return {Kind::Work, name, Field::None, 0, 0, uint8_t(count), step};
}
// Covers both insert slots and each effect type, so one row stands for 2 x 11 x 2 = 44 control
// names. The wet row with slot 2 and type 3 ends up at byte 3 + 3 x 10 = 33 of the second slot.
constexpr B effectPair(const char* name, int offset)
{
    return {Kind::Pair, name, Field::MasterInsert, int16_t(offset), kByte, 2, Step::None, true};
}

// The Main layout's controls in binding order; radio groups refresh in this order too.
constexpr B kMainTable[] = {
    control("Author.Author", Field::PresetProp, offsetof(PresetPropSection, author), kText16),
    radio("ScreenSelector", Field::Bank, kScreen),
    control("Modulation.lock_mod", Field::Bank, kLockMod),
    control("Modulation.vibratoSource", Field::Vibrato, 0),
    pair("Modulation.vibratoSpeed", Field::Vibrato, 1),
    pair("Modulation.vibratoDepth", Field::Vibrato, 2),
    pair("Modulation.pitchbendRange+", Field::PitchBend, 0),
    pair("Modulation.pitchbendRange-", Field::PitchBend, 1),
    pair("Modulation.velocityVolume-", Field::PresetProp, offsetof(PresetPropSection, velocityToVolume)),
    control("Modulation.lock_port", Field::Bank, kLockPort),
    control("Modulation.portEnabled", Field::PresetPort, 0),
    control("Modulation.portSpeed", Field::PresetPort, 1),
    radio("ModSelector", Field::Bank, kModPage),
    control("Modulation.lock_matrix", Field::Bank, kLockMatrix),
    control("Slot%d.ModMatrixSlot.src", Field::ModSlot, 0, kByte, 10),
    pair("Slot%d.ModMatrixSlot.depth", Field::ModSlot, 1, kByte, 10),
    work(Step::DestinationOrder, "Slot%d.ModMatrixSlot.dst", 10),
    control("Slot%d.ModMatrixSlot.dst", Field::ModSlot, 2, kByte, 10),
    control("LFO%d.UserLFO.synced", Field::GlobalLfo, 2, kByte, 2),
    control("LFO%d.UserLFO_Synced.speed", Field::GlobalLfo, 4, kByte, 2),
    pair("LFO%d.UserLFO_Free.speed", Field::GlobalLfo, 1, kByte, 2),
    control("LFO%d.UserLFO.shape", Field::GlobalLfo, 0, kByte, 2),
    pair("LFO%d.UserLFO.smooth", Field::GlobalLfo, 3, kByte, 2),
    radio("Arpeggiator_selector", Field::Bank, kArpPanelByte),
    control("Arpeggiator.lock", Field::Bank, kLockArp),
    control("Arpeggiator.enabled", Field::PresetArp, 32),
    control("Arpeggiator.mode", Field::PresetArp, 33),
    control("Arpeggiator.octaves", Field::PresetArp, 36),
    control("Arpeggiator.speed", Field::PresetArp, 35),
    pair("Arpeggiator.length", Field::PresetArp, 38),
    pair("Arpeggiator.gate", Field::PresetArp, 37),
    control("Arpeggiator_ext.filter", Field::PresetArp, 34),
    pair("Arpeggiator_ext.strum", Field::PresetArp, 39),
    pair("Arpeggiator_ext.shuffle", Field::PresetArp, 40),
    work(Step::ArpPattern),
    control("Arpeggiator_lib.Name", Field::PresetArp, 0, kText32),
    radio("TranceGate_selector", Field::Bank, kGatePanelByte),
    control("TranceGate.lock", Field::Bank, kLockGate),
    control("TranceGate.enabled", Field::PresetTg, 32),
    control("TranceGate.stereo", Field::PresetTg, 33),
    pair("TranceGate.mix", Field::PresetTg, 34),
    control("TranceGate.speed", Field::PresetTg, 35),
    pair("TranceGate.contour", Field::PresetTg, 36),
    pair("TranceGate.width", Field::PresetTg, 38),
    pair("TranceGate.length", Field::PresetTg, 37),
    control("TranceGate_ext.delay", Field::PresetTg, 49),
    control("TranceGate_ext.fadeIn", Field::PresetTg, 50),
    pair("TranceGate_ext.shuffle", Field::PresetTg, 39),
    work(Step::GatePattern),
    control("TranceGate_lib.Name", Field::PresetTg, 0, kText32),
    control("IFX_lib.Name", Field::CurrentInsert, kEffectNameOffset, kText32),
    control("Frequency.freeze", Field::Freeze, 0),
    control("Frequency.source", Field::Bank, kAnalyserSource),
    control("Frequency.filled", Field::Bank, kFilled),
    control("Frequency.type", Field::Bank, kAnalyserType),
    control("Frequency.zoomY", Field::Bank, kZoomY),
    control("Freq_Oscilloscope.zoomX", Field::Bank, kZoomX),
    work(Step::AnalyserZoom),
    radio("FXSelector", Field::Bank, kInsertSlotByte),
    control("FXMisc.lock", Field::Bank, kLockFx),
    control("IFX%d.InsertFX.enabled", Field::MasterInsert, 0, kByte, 2),
    control("IFX%d.InsertFX.type", Field::MasterInsert, 1, kByte, 2),
    effectPair("IFX%d.IFX_%s.dry", kEffectParamsStart + 0),
    effectPair("IFX%d.IFX_%s.wet", kEffectParamsStart + 1),
    effectPair("IFX%d.IFX_%s.par0", kEffectParamsStart + 2),
    effectPair("IFX%d.IFX_%s.par1", kEffectParamsStart + 3),
    effectPair("IFX%d.IFX_%s.par2", kEffectParamsStart + 4),
    effectPair("IFX%d.IFX_%s.par3", kEffectParamsStart + 5),
    effectPair("IFX%d.IFX_%s.par4", kEffectParamsStart + 6),
    effectPair("IFX%d.IFX_%s.par5", kEffectParamsStart + 7),
    effectPair("IFX%d.IFX_%s.par6", kEffectParamsStart + 8),
    effectPair("IFX%d.IFX_%s.par7", kEffectParamsStart + 9),
    radio("FeatureEQSelector", Field::Bank, kMixPage),
    work(Step::FeatureMatrix),
    work(Step::OscLabels, "Slot%d.OscMatrixSlot.enabled", PresetRecord::kOscillatorSlots),
    work(Step::OscLabels, "Slot%d.OscMatrixSlot_1UP.enabled", PresetRecord::kOscillatorSlots),
    control("Slot%d.OscMatrixSlot.enabled", Field::OscMatrix, 0, kByte, 4),
    control("Slot%d.OscMatrixSlot_1UP.enabled", Field::OscMatrix, 0, kByte, 4),
    control("Slot%d.OscMatrixSlot.volume", Field::Osc, 35, kByte, 4),
    control("Slot%d.OscMatrixSlot.pan", Field::Osc, 36, kByte, 4),
    control("Slot%d.OscMatrixSlot.transpose", Field::Osc, 37, kByte, 4),
    control("Slot%d.OscMatrixSlot.detune", Field::Osc, 38, kByte, 4),
    control("Slot%d.OscMatrixSlot_1UP.volume", Field::Osc, 35, kByte, 4),
    control("Slot%d.OscMatrixSlot_1UP.volume_1UP", Field::Osc, 57, kByte, 4),
    control("Slot%d.OscMatrixSlot_1UP.pan", Field::Osc, 36, kByte, 4),
    control("Slot%d.OscMatrixSlot_1UP.transpose", Field::Osc, 37, kByte, 4),
    control("Slot%d.OscMatrixSlot_1UP.detune", Field::Osc, 38, kByte, 4),
    control("OutputEQ.lock", Field::Bank, kLockEq),
    control("OutputEQ.eq%d_enabled", Field::OutputEq, 0, kByte, 4),
    control("OutputEQ.eq%d_type", Field::OutputEq, 1, kByte, 4),
    control("OutputEQ.eq%d_freq", Field::OutputEq, 2, kShort, 4),
    control("OutputEQ.eq%d_gain", Field::OutputEq, 4, kShort, 4),
    control("OutputEQ.eq%d_q", Field::OutputEq, 6, kShort, 4),
    work(Step::MixPanels),
    control("System.MasterTuning", Field::Bank, kTuning, kShort),
    control("System.OutputGain", Field::Bank, kOutputGain),
    control("System.OutputQuality", Field::Bank, kOutputQuality),
    pair("System.transpose", Field::Bank, kTranspose),
    pair("System.velocity", Field::Bank, kVelocity),
    pair("System.voiceLimit", Field::Bank, kVoiceLimit, kShort),
    control("System.arpVelocitySource", Field::Bank, kArpVelocitySource),
    control("Contrast.screw", Field::Contrast, 0, kInt),
    work(Step::Contrast),
    control("FilterModifier.context", Field::Bank, kContextFilterModifier),
    control("AmpModifier.context", Field::Bank, kContextAmp),
    control("Filter.context", Field::Bank, kContextFilter),
    control("Delay.context", Field::Bank, kContextDelay),
    control("Reverb.context", Field::Bank, kContextReverb),
    control("FilterModifier.enabled", Field::FilterModifier, 0),
    control("FilterModifier.envMod", Field::FilterModifier, 1),
    control("FilterModifier.cutoff", Field::FilterModifier, 2),
    control("FilterModifier.resonance", Field::FilterModifier, 3),
    control("FilterModifier.attack", Field::FilterModifier, 4),
    control("FilterModifier.decay", Field::FilterModifier, 5),
    control("FilterModifier.sustain", Field::FilterModifier, 6),
    control("FilterModifier.release", Field::FilterModifier, 7),
    control("AmpModifier.enabled", Field::AmpModifier, 0),
    control("AmpModifier.pan", Field::AmpModifier, 1),
    control("AmpModifier.spike", Field::AmpModifier, 2),
    control("AmpModifier.spread", Field::AmpModifier, 3),
    control("AmpModifier.attack", Field::AmpModifier, 4),
    control("AmpModifier.decay", Field::AmpModifier, 5),
    control("AmpModifier.sustain", Field::AmpModifier, 6),
    control("AmpModifier.release", Field::AmpModifier, 7),
    control("Filter.enabled", Field::MasterFilter, 0),
    control("Filter.cutoff", Field::MasterFilter, 2),
    control("Filter.resonance", Field::MasterFilter, 3),
    work(Step::SplitFilterType),
    control("Filter.type", Field::FilterType, 0),
    radio("FilterType", Field::FilterType, 0),
    control("Filter.slope", Field::FilterSlope, 0),
    radio("FilterSlope", Field::FilterSlope, 0),
    control("Delay.enabled", Field::MasterDelay, 0),
    control("Delay.mix", Field::MasterDelay, 2),
    control("Delay.type", Field::MasterDelay, 1),
    control("Delay.time", Field::MasterDelay, 3),
    control("Delay.feedback", Field::MasterDelay, 4),
    control("Delay.modulation", Field::MasterDelay, 7),
    control("Delay.lowCut", Field::MasterDelay, 6),
    control("Delay.highCut", Field::MasterDelay, 5),
    radio("DelayType", Field::MasterDelay, 1),
    control("Reverb.enabled", Field::Reverb, 0),
    control("Reverb.mix", Field::Reverb, 2),
    control("Reverb.type", Field::Reverb, 1),
    control("Reverb.predelay", Field::Reverb, 4),
    control("Reverb.decay", Field::Reverb, 3),
    control("Reverb.modulation", Field::Reverb, 7),
    control("Reverb.lowCut", Field::Reverb, 5),
    control("Reverb.highCut", Field::Reverb, 6),
    radio("ReverbType", Field::Reverb, 1),
    work(Step::Overlays),
    control("Output.volume", Field::PresetProp, offsetof(PresetPropSection, outputVolume)),
};

constexpr int kFilterSlopes = 3; // "MASTER_FLT" byte 1 = type x 3 + slope

static_assert(sizeof(bool) == 1, "the boolean settings are bound as bytes");

// Names built from the table's own formats.
struct RowName {
    // Room for a full base of 79 characters plus the longest suffix used, the seven of "_slider";
    // an overlong base is cut, not overrun.
    char text[96];
    // A plain name has no "%d", and the n passed with it is then ignored.
    // "Slot%d.ModMatrixSlot.depth" with 3 and "_nedit" becomes "Slot3.ModMatrixSlot.depth_nedit".
    RowName(const char* format, int n, const char* effect, const char* suffix = "")
    {
        char base[80];
        if (effect)
            std::snprintf(base, sizeof base, format, n, effect);
        else
            std::snprintf(base, sizeof base, format, n);
        std::snprintf(text, sizeof text, "%s%s", base, suffix);
    }
    // The pointer leads into this object, so a temporary serves as an argument, but the pointer
    // must not be kept after the call.
    operator const char*() const { return text; }
};

} // namespace

// The skin's widgets by full name, case-insensitively, the first of each name as findControl
// finds it: one sorted pass over the skin in place of a search for every row.
class WidgetIndex {
public:
    // Widgets without a control are left out, so a widget found here has one. The index borrows
    // its pointers from the skin's tables and must not outlive them.
    explicit WidgetIndex(const SkinTables& tables)
    {
        for (const auto& layout : tables.layouts)
            for (const auto& group : layout->groups)
                for (const auto& widget : group->widgets)
                    if (widget->control)
                        widgets_.push_back(widget.get());
        // Stable, so widgets of equal name keep their order in the skin and the search below lands
        // on the first of them.
        std::stable_sort(widgets_.begin(), widgets_.end(), [](const Widget* a, const Widget* b) {
            return strcasecmp(a->fullName.c_str(), b->fullName.c_str()) < 0;
        });
    }
    // lower_bound stops at the first name not less than the wanted one, which may be a different
    // name or the end; hence the test for equality. Both comparisons have to ignore case as the
    // sort does.
    Widget* widget(const char* name) const
    {
        const auto found = std::lower_bound(widgets_.begin(), widgets_.end(), name, [](const Widget* w, const char* n) {
            return strcasecmp(w->fullName.c_str(), n) < 0;
        });
        return found != widgets_.end() && strcasecmp((*found)->fullName.c_str(), name) == 0 ? *found : nullptr;
    }
    Control* control(const char* name) const
    {
        Widget* w = widget(name);
        return w ? w->control.get() : nullptr;
    }

private:
    std::vector<Widget*> widgets_;
};

// Gives the address a row's control is tied to, or null when there is none. n counts from 1 and
// effect from 0: the pan row of oscillator slot 3 yields r.osc[2] + 36.
void* SynthEditor::boundStorage(const BindingRow& row, int n, int effect)
{
    PresetRecord& r = synth_->presetRecord();
    // Plain names come with n = 0, which is held at index 0.
    const int i = std::max(n - 1, 0);
    int8_t* section = nullptr;
    switch (row.field) {
    case Field::PresetProp: section = reinterpret_cast<int8_t*>(&r.prop); break;
    case Field::Vibrato: section = r.vibrato; break;
    case Field::PitchBend: section = r.pitchBend; break;
    case Field::PresetPort: section = r.portamento; break;
    case Field::ModSlot: section = r.modSlot[i]; break;
    case Field::GlobalLfo: section = r.globalLfo[i]; break;
    case Field::PresetArp: section = r.arpeggiator; break;
    case Field::PresetTg: section = r.tranceGate; break;
    case Field::MasterInsert: section = reinterpret_cast<int8_t*>(&r.masterInsert[i]); break;
    // The slot is looked up while binding, so the control stays on that slot's name until the row
    // is bound again.
    case Field::CurrentInsert: {
        const int slot = r.bank.editorState[kInsertSlot];
        if (slot != 0 && slot != 1)
            return nullptr; // a damaged byte names no slot
        section = reinterpret_cast<int8_t*>(&r.masterInsert[slot]);
        break;
    }
    case Field::OscMatrix: section = &r.oscMatrix[i]; break;
    case Field::Osc: section = r.osc[i]; break;
    case Field::OutputEq: section = reinterpret_cast<int8_t*>(&r.outputEq[i]); break;
    case Field::Bank: section = reinterpret_cast<int8_t*>(&r.bank); break;
    case Field::FilterModifier: section = r.filterModifier; break;
    case Field::AmpModifier: section = r.ampModifier; break;
    case Field::MasterFilter: section = r.masterFilter; break;
    case Field::MasterDelay: section = r.masterDelay; break;
    case Field::Reverb: section = r.reverb; break;
    case Field::FilterType: return &filterType_;
    case Field::FilterSlope: return &filterSlope_;
    case Field::Freeze: return &analyserFreeze_;
    case Field::Contrast: return &settings_.contrast;
    case Field::SortByName: return &settings_.sortByName;
    case Field::None: return nullptr;
    }
    // effect is 0 unless the row is perEffect, so for other rows the last term drops out.
    return section + row.offset + effect * kEffectParamStride;
}

// Binds the controls a row stands for, for each index and, where asked, each effect type. Control
// names the skin lacks are passed over, so a skin may show just a part of the table.
void SynthEditor::bindRow(const BindingRow& row, const WidgetIndex& widgets)
{
    auto bind = [&](const char* name, void* storage) {
        if (Control* c = widgets.control(name))
            c->bindVariable(storage, row.code);
    };
    // A count of 0 still gives one pass, with n = 0; a count of 4 gives n = 1 to 4.
    const int first = row.count ? 1 : 0;
    const int last = row.count ? int(row.count) : 0;
    const int effects = row.perEffect ? InsertSlotSection::kEffectTypes : 1;
    for (int n = first; n <= last; ++n) {
        if (row.kind == Kind::Work) {
            runBindingStep(row, n, widgets);
            continue;
        }
        for (int t = 0; t < effects; ++t) {
            const char* effect = row.perEffect ? kInsertEffects[t] : nullptr;
            // Null comes, for instance, from a slot byte other than 0 and 1; the control then
            // keeps what it was bound to before.
            void* storage = boundStorage(row, n, t);
            if (!storage)
                continue;
            switch (row.kind) {
            case Kind::Control: bind(RowName(row.name, n, effect), storage); break;
            case Kind::Pair:
                // Number box and slider get the same address, so both work on one value.
                bind(RowName(row.name, n, effect, "_nedit"), storage);
                bind(RowName(row.name, n, effect, "_slider"), storage);
                break;
            case Kind::Radio: layouts().bindGroup(RowName(row.name, n, effect), storage, row.code); break;
            case Kind::Work: break;
            }
        }
    }
}

// Runs one work row. n is the row's index, which the list and label steps put into the names they
// look up; it is 0 for steps without a name.
void SynthEditor::runBindingStep(const BindingRow& row, int n, const WidgetIndex& widgets)
{
    PresetRecord& record = synth_->presetRecord();
    switch (row.step) {
    // The rows that bind these lists come next in the table, so a list has its index map before
    // its value is bound.
    case Step::DestinationOrder:
        if (auto* list = dynamic_cast<DropList*>(widgets.control(RowName(row.name, n, nullptr))))
            list->setIndexMap(kModDestinationOrder, kModDestinationPositions);
        break;
    case Step::ArpPattern: setUpArpPattern(); break;
    case Step::GatePattern: setUpGatePattern(); break;
    case Step::AnalyserZoom: applyAnalyserZoom(); break;
    case Step::FeatureMatrix: updateFeatureMatrix(); break;
    // The whole widget is wanted here, since the number may go into its label rather than its
    // control.
    case Step::OscLabels: setOscMatrixLabel(widgets.widget(RowName(row.name, n, nullptr)), n); break;
    case Step::MixPanels:
        showInsertSlotPanel();
        showMixFeaturePage();
        break;
    case Step::Contrast: applyContrast(); break;
    // One byte holds type and slope together, but the controls want them apart. The step splits it
    // into two editor variables and has to run before the four filter rows that follow it in the
    // table, which bind those variables.
    case Step::SplitFilterType: {
        // Read as unsigned so that a byte above 127 doesn't turn negative. A value of 7 gives type
        // 7 / 3 = 2 and slope 7 % 3 = 1.
        const int combined = uint8_t(record.masterFilter[1]);
        filterType_ = int8_t(combined / kFilterSlopes);
        filterSlope_ = int8_t(combined % kFilterSlopes);
        break;
    }
    case Step::Overlays: updateDisabledOverlays(); break;
    case Step::None: break;
    }
}

// Fills the pattern view from the arpeggiator section. Bytes 35, 38 and 40 are also bound in
// kMainTable as speed, length and shuffle, so a change to the byte layout has to be made in both
// places.
void SynthEditor::setUpArpPattern()
{
    if (!arpPattern_)
        return;
    const int8_t* arp = synth_->presetRecord().arpeggiator;
    // The pattern length is the fixed maximum; the length from the preset goes in as the step
    // count.
    arpPattern_->setPatternLength(pattern::kMaxSteps);
    arpPattern_->setStepCount(arp[38]);
    arpPattern_->setPattern(reinterpret_cast<const uint8_t*>(arp + 42));
    arpPattern_->setShuffle(arp[40], pattern::swingDivisor(arp[35]));
    arpPattern_->setLoopStart(arp[171]);
}

// Counterpart of setUpArpPattern for the gate section, where 33, 35, 37 and 39 are the stereo,
// speed, length and shuffle bytes of the table.
void SynthEditor::setUpGatePattern()
{
    if (!gatePattern_)
        return;
    const int8_t* gate = synth_->presetRecord().tranceGate;
    gatePattern_->setStepCount(gate[37]);
    gatePattern_->setRowCount(gate[33] ? 2 : 1);
    gatePattern_->setShuffle(gate[39], pattern::swingDivisor(gate[35]));
    gatePattern_->setLoopStart(gate[51]);
    // The masks start at 41 and 45, four bytes or 32 bits apiece; the second ends just before the
    // delay byte at 49.
    gatePattern_->setMasks(reinterpret_cast<const uint8_t*>(gate + 41), reinterpret_cast<const uint8_t*>(gate + 45));
}

// The oscillator switches show their slot's number: in the widget's label when it has one,
// else in the control itself when it draws a text.
void SynthEditor::setOscMatrixLabel(Widget* widget, int n)
{
    if (!widget)
        return;
    char number[8];
    std::snprintf(number, sizeof number, "%d", n);
    if (widget->label) {
        widget->labelText = number;
        setControlText(widget->label.get(), number);
    } else {
        // The control is there, since the index takes in no widget without one.
        setControlText(widget->control.get(), number);
    }
}

// Every bound control shows its field of the preset record.
void SynthEditor::updateControls(bool force)
{
    // force skips the test for an open editor, but not those for the synth and the frame.
    if ((!force && !open_) || !synth_ || !frame())
        return;
    const WidgetIndex widgets(skin().tables());
    // The table belongs to the Main layout; what comes after it is refreshed for other layouts
    // too.
    if (Layout* layout = layouts().layout(); layout && strcasecmp(layout->name.c_str(), "Main") == 0)
        for (const BindingRow& row : kMainTable)
            bindRow(row, widgets);
    updateMemoryDisplay();
    static constexpr BindingRow kSortOrder = control("Library.sort_order", Field::SortByName, 0, kFlag);
    bindRow(kSortOrder, widgets);
    // The name is copied as text, not bound; the std::string gives c_str() its closing zero.
    if (presetName_)
        setControlText(presetName_, std::string(boundedText(synth_->presetRecord().prop.name)).c_str());
    // The qualified call reaches GuiEditor's own setParameter even where SynthEditor overrides it.
    for (int index = 0; index < kMaxParameterBits; ++index)
        GuiEditor::setParameter(index, 0.0f);
}

// A row of the matrix is a layer, and its seven cells are the playable byte, portamento,
// arpeggiator, two inserts, gate and delay. Cell values come from the layers, the selection from
// the preset's featureMatrix.
void SynthEditor::updateFeatureMatrix()
{
    if (!synth_)
        return;
    auto* matrix = dynamic_cast<FeatureMatrixView*>(findControl("FeaturesOsc.featureMatrix"));
    if (!matrix)
        return;
    const PresetRecord& r = synth_->presetRecord();
    // A feature that is on for the whole preset takes its cell away from the layers: with the
    // global arpeggiator on, cell 2 is 0 in each row, whatever the layer says.
    const bool portamentoOff = r.portamento[0] == 0;
    const bool arpOff = r.arpeggiator[kGlobalOnByte] == 0;
    const bool gateOff = r.tranceGate[kGlobalOnByte] == 0;
    const bool delayOff = r.masterDelay[0] == 0;
    // Just the lowest bit counts as the switch: 3 gives 1, 2 gives 0.
    auto bit0 = [](int8_t byte) { return uint8_t(byte & 1); };
    for (int i = 0; i < PresetRecord::kLayers; ++i) {
        const LayerSection& layer = r.layer[i];
        const uint8_t playable = uint8_t(layer.prop[1]);
        matrix->setRowEnabled(i, playable);
        matrix->setCellAvailable(i, 0, playable);
        matrix->setCellAvailable(i, 1, portamentoOff ? bit0(layer.portamento[0]) : 0);
        matrix->setCellAvailable(i, 2, arpOff ? bit0(layer.arpeggiator[kGlobalOnByte]) : 0);
        for (int slot = 0; slot < 2; ++slot) {
            const InsertSlotSection& insert = layer.insert[slot];
            // The type is raised by one to keep 0 for a slot that is off: type 0 switched on gives
            // 1, type 4 gives 5. No global switch plays a part here.
            matrix->setCellAvailable(i, 3 + slot, insert.header[0] ? uint8_t(insert.header[1] + 1) : 0);
        }
        matrix->setCellAvailable(i, 5, gateOff ? bit0(layer.tranceGate[kGlobalOnByte]) : 0);
        matrix->setCellAvailable(i, 6, delayOff ? bit0(layer.delay[0]) : 0);
    }
    matrix->setSelection(reinterpret_cast<const uint8_t*>(r.featureMatrix));
    matrix->setDirty(true);
}

// The engine reads both slots while it renders: they change places only behind the audio lock.
void SynthEditor::swapInsertSlots()
{
    if (!synth_)
        return;
    InsertSlotSection* slots = synth_->presetRecord().masterInsert;
    // The swap and applyPreset share one lock, so the engine doesn't render between the exchange
    // and the call that applies it. std::swap exchanges the whole sections, with switch, type, the
    // parameters of each effect type and the name.
    synth_->lockAudio();
    std::swap(slots[0], slots[1]);
    synth_->applyPreset();
    synth_->unlockAudio();
}

} // namespace orvan
