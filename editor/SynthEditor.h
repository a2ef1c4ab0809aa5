#pragma once

#include "editor/analysers/AnalyserIdle.h"
#include "editor/analysers/MeterDisplays.h"
#include "gui/editorbase/GuiEditor.h"
#include "platform/DriveEnumerator.h"
#include "plugin/ProductEditor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvan {

class ArpPatternView;
struct BindingRow;
class Bitmap;
class BitmapLayer;
class BusySpinner;
class ContentSearchSteps;
class DropList;
class EditorContentPort;
class GatePatternView;
struct ImportRun;
class ListDisplay;
class Oscilloscope;
class SpectrumView;
class Synth;
class SynthEditor;
class WidgetIndex;

// Hears every change the user makes to a control of the product's skin.
class EditorListener : public ControlListener {
public:
    explicit EditorListener(SynthEditor& editor) : editor_(editor) {}
    void valueChanged(Control* control) override;

private:
    SynthEditor& editor_;
};

// The product's editor: the skin-driven kit editor with the synthesizer's screens, custom
// views and lamps. The host opens and closes it any number of times; the built-in skin is the
// fallback of every skin it loads.
class SynthEditor : public GuiEditor, public ProductEditor {
public:
    static constexpr const char* kSkinExtension = "osk";

    // Screens by index, as the bank properties store them.
    enum Screen : int {
        kLibrary, kModulation, kArpeggiator, kTranceGate, kFrequency, kMix, kLive, kSystem, kBusyStatus, kScreenCount
    };
    static constexpr int kDisplayPanels = 4; // Preset, Readout, Import, Loading
    static constexpr int32_t kDisplayPanelWidth = 226; // the place the panels share
    static constexpr int32_t kDisplayPanelHeight = 40;
    static constexpr int kInfoDisplays = 4;  // Rating, Info, Mem, Author

    // The editor's settings with their defaults.
    struct Settings {
        bool warningsOverwrite = true;
        bool warningsDelete = true;
        bool sortByName = true;
        int32_t contrast = 80;
        int32_t pageScrollSpeed = 1;
        int32_t fontSize = 0;
        int32_t lastLiveCheck = 0;
    };

    SynthEditor(Synth* synth, const char* const* parameterNames, const char* skinPath);
    ~SynthEditor() override;

    vst::AEffEditor* hostEditor() override { return this; }

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;

    // the product's calls; the audio thread's ones touch only atomics, idle applies them
    void setParameter(int32_t index, float value) override;
    void updateControls(bool force) override;
    void setPresetNameText(const char* text) override;
    void setMidiActivity(int32_t channel, float level) override;
    void bindSkinElements(bool force) override;
    void setLoadProgress(int32_t slot, float fraction) override;
    int32_t loadProgressSlot() const { return progressSlot_.load(std::memory_order_relaxed); }
    float loadProgress() const { return progress_.load(std::memory_order_relaxed); }

    // the kit's hooks
    using GuiEditor::createCustomControl;
    Control* createCustomControl(Widget& widget, const char* type, const WidgetAttributeReader& attributes) override;
    void showMouseOverText(const char* text) override;
    void afterSkinSwitch() override;
    void refreshSkinSettings() override { applyContrast(); }

    // screens, pages and panels
    void switchScreen(int index);
    void switchDisplayPanel(int index);
    void switchInfoDisplay(int index);
    void showModulationSlots();
    void showArpPanel();
    void showGatePanel();
    void showFrequencyPage();
    void showInsertSlotPanel();
    void showMixFeaturePage();
    void applyContrast();
    void updateDisabledOverlays();
    void applyScrollSpeed();
    bool switchLayoutByName(const char* name);

    int screen() const { return screen_; }
    int displayPanel() const { return displayPanel_; }
    int infoDisplay() const { return infoDisplay_; }
    int frequencyPage() const { return frequencyPage_; }
    const Settings& settings() const { return settings_; }
    void setContrast(int32_t contrast) { settings_.contrast = contrast; }
    bool isEditorOpen() const { return open_; }
    Synth* synth() const { return synth_; }

    // preset browser and the preset-kind libraries (BrowserActions.cpp)
    void fillPresetList();
    void onCategoryMenu(const char* item);
    void renameCategoryEntry(const char* text, bool changed);
    void loadSelectedPreset();
    void onPresetMenu(const char* item);
    void renamePreset(const char* text);
    void buildPresetMenus();
    void saveCurrentPreset();
    void selectPreviousPreset();
    void selectNextPreset();
    void ratePreset(int32_t rating);
    void loadArpPreset();
    void onArpLibraryMenu(const char* item);
    void renameArpPreset(const char* text);
    void saveArpPreset();
    void loadGatePreset();
    void onGateLibraryMenu(const char* item);
    void renameGatePreset(const char* text);
    void saveGatePreset();
    void loadFxPreset();
    void onFxLibraryMenu(const char* item);
    void renameFxPreset(const char* text);
    void saveFxSlotPreset();
    void saveAllFxPreset();
    void writeBrowserSelection(); // into the bank properties, at close

    // analysers and meters (AnalyserActions.cpp)
    void onFrequencyControl(const char* rest, Control* control);
    void applyAnalyserZoom();
    void updateMemoryDisplay();
    // What the bound "Frequency.freeze" toggle writes: the analysers keep what they show.
    void setAnalyserFreeze(bool freeze) { analyserFreeze_ = freeze ? 1 : 0; }
    bool analyserFrozen() const { return analyserFreeze_ != 0; }
    // The level meters' clock in milliseconds (wrapping); a steady clock unless replaced.
    void setMeterClock(std::function<uint32_t()> clock);

    // news panel (NewsActions.cpp)
    void clearNewsContent();
    void showNewsPackage();
    void openNewsLink();
    void restartNews();
    // Stops the panel's requests and lets go of its pictures; closing the window does it too.
    void closeNews();
    const class NewsPanel* newsPanel() const; // null while the window is closed
    // The panel's clocks (milliseconds, seconds since 1970); null members take the system's.
    struct NewsClock {
        uint32_t (*ticks)() = nullptr;
        int64_t (*seconds)() = nullptr;
    };
    void setNewsClock(NewsClock clock) { newsClock_ = clock; }

    // content search and import (ContentActions.cpp)
    void rescanDesktop();
    void chooseAndImportPackages();
    // Packages dropped on the editor or chosen otherwise: installed by a worker while the busy
    // screen shows its progress; nothing without a content path or while an import runs.
    void importPackageFiles(std::vector<std::string> paths);
    bool importRunning() const { return importRun_ != nullptr; }
    bool contentSearchPending() const;
    // Where the content search finds its drives (the system's mount table unless set); before open.
    void setContentSearchSources(DriveEnumerator::Sources sources);
    static constexpr int kImportPanel = 2;
    static constexpr int kBusySpinners = 3;

    // the control listener (EditorListener.cpp): the master filter's type byte as its
    // controls show it, type x 3 + slope
    int8_t* filterTypeVariable() { return &filterType_; }
    int8_t* filterSlopeVariable() { return &filterSlope_; }

    // the binding pass and the control-to-record table (SkinElements.cpp, ControlBinding.cpp)
    void updateFeatureMatrix();
    // Exchanges the two master insert slots inside the audio lock and applies the record.
    void swapInsertSlots();
    // Deletes the expansion icons this editor made; the expansions list must not show them after.
    void clearExpansionIcons();
    // The bank's skin name reduced to its base, when the skin catalog lists it; else the default.
    std::string bankSkinName() const;
    int8_t filterType() const { return filterType_; }
    int8_t filterSlope() const { return filterSlope_; }
    const Bitmap* expansionIcon(int index) const;

private:
    friend class EditorListener;
    void readSettings();
    void hideScreen();
    void showOscMatrixSlots();
    void setPatternWidth(Control* view, bool library);
    void show(const char* name) { layouts().showGroup(name); }
    void hide(const char* name) { layouts().hideGroup(name); }
    int8_t* bankState();
    void applyPendingParameters();
    void radioClicked(Control* control);
    void applyPendingPresetName();
    void showPresetName();
    void redrawArea(const Rect& area);

    // each topic's part of the binding pass after a skin load, and of idle
    void bindLibraryLists();
    void idleBrowser();
    void bindAnalyserElements();
    void idleAnalysers();
    void bindNewsElements();
    void idleNews();
    void bindContentElements();
    void idleContent();

    Synth* synth_;
    EditorListener editorListener_{*this};
    Settings settings_;
    bool open_ = false;
    bool inIdle_ = false;

    int screen_ = -1;
    int displayPanel_ = -1;
    int8_t infoDisplay_ = -1;
    int frequencyPage_ = -1;

    // borrowed from the skin; looked up again after every skin load
    Control* midiLamp_ = nullptr;
    ArpPatternView* arpPattern_ = nullptr;
    GatePatternView* gatePattern_ = nullptr;
    Oscilloscope* oscilloscope_ = nullptr;
    SpectrumView* spectrum_ = nullptr;
    BitmapLayer* screenLayer_ = nullptr;
    Control* overlays_[5] = {};
    Control* readout_ = nullptr;
    Control* presetName_ = nullptr;
    AnalyserIdle analyserIdle_;

    std::atomic<float> lamp_{0.0f};
    std::atomic<uint64_t> pendingParameters_{0};
    std::atomic<int32_t> progressSlot_{0};
    std::atomic<float> progress_{0.0f};
    // the host may name the program on its own thread; idle shows the name
    std::mutex presetNameLock_;
    std::string pendingPresetName_;
    bool presetNamePending_ = false;

    // the control listener (EditorListener.cpp)
    friend struct ListenerRows;
    void switchSkinFromList(Control* list);
    uint8_t exportUltraQuality_ = 0; // the back side's copy of the synth's flag

    // analysers, level meters, load, voice and memory displays (AnalyserActions.cpp)
    void idleLevelMeters();
    void idleLoadAndVoices();
    Control* levelLamps_[2][LevelLamps::kLamps] = {};
    LevelLamps lampLevels_[2];
    Control* memoryDisplay_ = nullptr;
    Control* loadDisplays_[2] = {};
    Control* voiceDisplays_[2] = {};
    std::function<uint32_t()> meterClock_;
    uint32_t meterTick_ = 0;
    int8_t analyserFreeze_ = 0;

    // news panel: made when the window opens, gone when it closes (NewsActions.cpp)
    struct NewsDisplay;
    struct NewsDisplayDeleter {
        void operator()(NewsDisplay* display) const;
    };
    std::unique_ptr<NewsDisplay, NewsDisplayDeleter> news_;
    NewsClock newsClock_;

    // content search and import (ContentActions.cpp)
    friend class EditorContentPort;
    bool validateContent();
    bool canImport() const;
    void closeContent();
    void animateBusySpinners();
    void finishImportRun(bool tellUser);
    std::unique_ptr<EditorContentPort> contentPort_;
    std::unique_ptr<ContentSearchSteps> contentSearch_;
    std::unique_ptr<ImportRun> importRun_;
    BusySpinner* busySpinners_[kBusySpinners] = {};
    float busyPhases_[kBusySpinners] = {};
    std::string busyCountsShown_;

    // preset browser and the preset-kind libraries (BrowserActions.cpp)
    struct BrowserState;
    struct BrowserStateDeleter {
        void operator()(BrowserState* state) const;
    };
    BrowserState& browserState();
    bool prepareBrowser();
    void showLoadProgress(int32_t slot, float fraction); // the loader's progress, on the loading thread
    std::unique_ptr<BrowserState, BrowserStateDeleter> browserState_;
    std::atomic<std::thread::id> loadingThread_{}; // the thread of a browser load, while it runs
    // the binding pass and the control-to-record table
    void bindRow(const BindingRow& row, const WidgetIndex& widgets);
    void runBindingStep(const BindingRow& row, int n, const WidgetIndex& widgets);
    void* boundStorage(const BindingRow& row, int n, int effect);
    void setUpArpPattern();
    void setUpGatePattern();
    void setOscMatrixLabel(Widget* widget, int n);
    void applyLogoAndTint();
    void mendMixButton();
    void fillSkinList();
    void fillExpansionList();
    static constexpr int kExpansionIcons = 256;
    int8_t filterType_ = 0;  // "MASTER_FLT" byte 1 / 3
    int8_t filterSlope_ = 0; // "MASTER_FLT" byte 1 mod 3
    DropList* skinList_ = nullptr;
    ListDisplay* expansionList_ = nullptr;
    std::unique_ptr<Bitmap> expansionIcons_[kExpansionIcons];
};

} // namespace orvan
