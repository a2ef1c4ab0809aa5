#pragma once

// Names, tables and small helpers shared by the product editor's source files.

#include "gui/Color.h"
#include "gui/Control.h"
#include "gui/ListDisplay.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"
#include "gui/skin/Skin.h"
#include "plugin/model/PresetRecord.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>

namespace orvan::editor_names {

// The analysers' and the feature matrix's colours where the skin gives none.
inline constexpr Color kFill{72, 204, 192, 255};
inline constexpr Color kMarked{232, 170, 64, 255};
inline constexpr Color kText{244, 246, 248, 255};

// What the module bypass bit of a context byte means for the editor.
inline constexpr int8_t kBypassedBit = 2;
inline constexpr float kBypassedAlpha = 0.75f;

struct Overlay {
    const char* control;
    int moduleByte;
};
inline constexpr Overlay kOverlays[] = {
    {"FilterModifier.disabled", kModuleFilterModifier}, {"AmpModifier.disabled", kModuleAmpModifier},
    {"Filter.disabled", kModuleMasterFilter},           {"Delay.disabled", kModuleMasterDelay},
    {"Reverb.disabled", kModuleReverb},
};

// The lists that scroll by the page scroll speed.
inline constexpr const char* kScrollingLists[] = {"Library.Category", "Library.Preset", "Arpeggiator_lib.Preset",
                                                  "TranceGate_lib.Preset", "IFX_lib.Preset", "System.Expansions"};

inline constexpr const char* kScreens[] = {"Library", "Modulation", "Arpeggiator", "TranceGate", "Frequency",
                                           "Mix",     "Live",       "System",      "BusyStatus"};
inline constexpr const char* kDisplayPanelGroups[] = {"Preset", "Readout", "Import", "Loading"};
inline constexpr const char* kInfoGroups[] = {"Rating", "Info", "Mem", "Author"};
inline constexpr const char* kFrequencyPages[] = {"Freq_FFT", "Freq_Oscilloscope"};
inline constexpr const char* kMixFeaturePages[] = {"FeaturesOsc", "OutputEQ", "IFX_lib"};
inline constexpr const char* kInsertEffects[InsertSlotSection::kEffectTypes] = {
    "Chorus", "Flanger", "Phaser", "Ensemble", "Degrader", "Distortion", "AnalogPhaser", "StereoEnhancer", "RingMod",
    "Gate", "Compressor"};

// The editor's bytes of the bank properties, from byte 282 on.
enum EditorByte : int { kScreenByte, kInfoByte, kModulationPage, kInsertSlot, kMixFeaturePage, kArpPanel, kGatePanel };
inline constexpr int kAnalyserTypeByte = 0; // bank byte 9, the first analyser byte

inline constexpr int kModSlots = 10;
inline constexpr int kLfos = 2;
inline constexpr int kOscMatrixSlots = 4;
inline constexpr int kOctaveUpByte = 56;
inline constexpr int kLfoSyncedByte = 2;
inline constexpr int kGlobalOnByte = 32; // of "PRESET_ARP" and "PRESET_TG"
inline constexpr int32_t kPatternWidthWithLibrary = 134;
inline constexpr int32_t kPatternWidthExtended = 288;
inline constexpr int kMaxParameterBits = 64;

template <size_t N>
const char* nameAt(const char* const (&table)[N], int index)
{
    return index >= 0 && size_t(index) < N ? table[index] : nullptr;
}

// Group and control names built from our own formats: "Slot%d.ModMatrixSlot" and the like.
struct GroupName {
    char text[64];
    GroupName(const char* format, int n) { std::snprintf(text, sizeof text, format, n); }
    GroupName(const char* format, int n, const char* name) { std::snprintf(text, sizeof text, format, n, name); }
    operator const char*() const { return text; }
};

// Texts the editor puts into controls are set as they stand, never as formats.
inline void setControlText(Control* control, const char* text)
{
    if (auto* edit = dynamic_cast<TextEdit*>(control))
        edit->setTextLiteral(text);
    else if (auto* button = dynamic_cast<TextButton*>(control))
        button->setTextLiteral(text);
    else
        return;
    control->setDirty(true);
}

// The analyser's bank bytes 9 to 13, as indexes into BankPropSection::analyser.
enum AnalyserByte : int { kAnalyserType, kAnalyserZoomX, kAnalyserZoomY, kAnalyserSource, kAnalyserFilled };
inline constexpr float kByteToUnit = 0.007874016f; // 1/127 in single precision

// The list of that full name. Names are compared in any case, and a skin may give another
// kind of control the same name ("Library.category", a button, beside the list
// "Library.Category"), so a plain control lookup may find the other one.
inline ListDisplay* findList(const Skin& skin, const char* fullName)
{
    for (const auto& layout : skin.tables().layouts)
        for (const auto& group : layout->groups)
            for (const auto& widget : group->widgets)
                if (auto* list = dynamic_cast<ListDisplay*>(widget->control.get()))
                    if (strcasecmp(widget->fullName.c_str(), fullName) == 0)
                        return list;
    return nullptr;
}

} // namespace orvan::editor_names
