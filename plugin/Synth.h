#pragma once

#include "plugin/SharedState.h"
#include "plugin/SynthBase.h"

#include <cstdint>

namespace orvan {

class SynthEditor;

// The product's plug-in: one instance is one object, built in one piece by the
// constructor. The engine's members hang under the "voice", "global" and "effects" nodes
// of the module tree.
class Synth : public SynthBase {
public:
    static constexpr int32_t kPathCapacity = SharedState::kPathCapacity;
    static constexpr int32_t kOscillatorSlots = 4;

    explicit Synth(vst::HostCallback host);
    ~Synth() override;

    void resume() override;
    void setParameter(int32_t index, float value) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t size, bool isPreset) override;

    void initialize() override;
    void noteOn(int32_t channel, int32_t note, int32_t velocity, int32_t detune) override;
    void noteOff(int32_t channel, int32_t note, int32_t velocity) override;
    void sustain(int32_t channel, bool on) override;
    void pitchBend(int32_t channel, float value) override;
    void controller(int32_t channel, int32_t number, float value) override;
    void render(float** pair, int32_t frames) override;
    void controlTick(int32_t samplesToNextTick) override;
    void postRender(float** buffers, int32_t frames) override;
    void channelActivity(int32_t channel, float level) override;

    virtual void bindParameters();
    virtual void refreshEditor();

    // Engine: notes reset (and with full the whole engine), sample sets released.
    void resetNotes(bool full);
    void unloadSampleSet(int32_t slot);
    // Content library: folders under the content path, the skin and expansion lists.
    void loadContentLibrary();
    void rebuildSkinList();
    void rebuildExpansionList();
    // Looks a skin base name up in the installed skins, by name then by alias.
    bool findSkin(const char* baseName) const;
    void buildChunkDirectories();

    SynthEditor* editor() const;
    Module& voiceNode() { return *voice_; }
    Module& globalNode() { return *global_; }
    Module& effectsNode() { return *effects_; }
    const char* presetName() const { return presetName_; }
    const char* skinName() const { return skinName_; }
    const char* skinPath() const { return skinPath_; }
    const char* skinsFolder() const { return skinsFolder_; }
    bool exportUltraQuality() const { return exportUltraQuality_; }

private:
    void chooseSkin();

    // Content folders of this instance.
    char skinsFolder_[kPathCapacity] = {};
    char samplesFolder_[kPathCapacity] = {};
    char presetsFolder_[kPathCapacity] = {};
    char arpPresetsFolder_[kPathCapacity] = {};
    char gatePresetsFolder_[kPathCapacity] = {};
    char effectPresetsFolder_[kPathCapacity] = {};

    // Until the preset record is linked in, the preset and skin names live here.
    char presetName_[24] = {};
    char skinName_[64] = {};
    char skinPath_[kPathCapacity] = {};

    // Results of the last setChunk.
    char missingExpansion_[64] = {};
    int32_t failedSampleSets_ = 0;
    int32_t loadedSampleSets_ = 0;
    int32_t sampleSetError_ = 0;
    int32_t sampleSetReferences_ = 0;

    bool exportUltraQuality_ = false;
    void* chunkBuffer_ = nullptr;

    Module* voice_ = nullptr;
    Module* global_ = nullptr;
    Module* effects_ = nullptr;
};

} // namespace orvan
