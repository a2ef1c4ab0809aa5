#pragma once

#include "engine/analyser/AnalyserFeed.h"
#include "engine/synth/EngineHost.h"
#include "engine/synth/SynthEngine.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetChunkReader.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/SharedState.h"
#include "plugin/SynthBase.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace orvan {

class ProductEditor;

// The product's plug-in: one instance is one object, built in one piece by the
// constructor. The engine's members hang under the "voice", "global" and "effects" nodes
// of the module tree.
class Synth : public SynthBase {
public:
    static constexpr int32_t kPathCapacity = SharedState::kPathCapacity;
    static constexpr int32_t kOscillatorSlots = 4;

    explicit Synth(vst::HostCallback host);
    ~Synth() override;

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
    // effGetErrorText: the host's buffer holds 256 bytes.
    static constexpr int32_t kErrorTextCapacity = 256;
    bool getErrorText(char* text);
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
    // The play positions the editor shows, as the last control tick left them (any thread): the
    // arpeggiator's display layer step plus phase, -1 without keys; the master trance gate's step.
    double getArpPosition() const { return arpDisplayPosition_.load(std::memory_order_relaxed); }
    float getGatePosition() const { return gateDisplayPosition_.load(std::memory_order_relaxed); }
    void unloadSampleSet(int32_t slot);
    // How many oscillator slots hold the sample set of this name.
    int32_t countSampleSetUsers(const char* name);
    // Content library: folders under the content path, the skin and expansion lists.
    void loadContentLibrary();
    void rebuildSkinList();
    void rebuildExpansionList();
    // Looks a skin base name up in the installed skins, by name then by alias.
    bool findSkin(const char* baseName) const;

    // Preset record, chunk directories and the host chunk.
    void buildChunkDirectories();
    void loadInitialPreset();
    void resetFxSlots() { record_.resetFxSlots(); }
    PresetRecord& presetRecord() { return record_; }
    const ChunkDirectories& chunkDirectories() const { return chunkDirectories_; }
    const ChunkLoadResults& loadResults() const { return loadResults_; }
    ChunkLoadResults& loadResults() { return loadResults_; }

    // Steps of a chunk load, which the chunk reader reaches through ChunkHooks: the engine's
    // preset application, the legacy import and the oscillator slots' sample sets.
    void applyPreset();
    void resetVoiceState();
    void importLegacyPreset(const uint8_t* data, int32_t size, bool isPreset);
    // The pattern records of old arpeggiator and trance-gate preset files into "PRESET_ARP" and
    // "PRESET_TG"; false, the section unchanged, for a record cut short.
    bool setArpPattern(const uint8_t* data, int32_t size);
    bool setGatePattern(const uint8_t* data, int32_t size);
    bool loadSampleSet(int32_t slot, const char* name);
    bool slotHasSource(int32_t slot);
    void setSlotPlayerMode(int32_t slot, int8_t mode);

    // The sound engine's members and parts.
    SynthEngine& engine() { return engine_; }

    // The editor object, made by the library's factory after the instance (null without one).
    void attachEditor(ProductEditor* editor);
    ProductEditor* editor() const;
    // The output blocks for the editor's analysers.
    AnalyserFeed& analyserFeed() { return analyserFeed_; }
    Module& voiceNode() { return *voice_; }
    Module& globalNode() { return *global_; }
    Module& effectsNode() { return *effects_; }
    const char* presetName() const { return record_.prop.name; }
    const char* skinName() const { return record_.bank.skinName; }
    const char* skinPath() const { return skinPath_; }
    const char* skinsFolder() const { return skinsFolder_; }
    const char* presetsFolder() const { return presetsFolder_; }
    const char* arpPresetsFolder() const { return arpPresetsFolder_; }
    const char* gatePresetsFolder() const { return gatePresetsFolder_; }
    const char* effectPresetsFolder() const { return effectPresetsFolder_; }
    // The editor's back side switches it while the audio thread reads it at every block.
    bool exportUltraQuality() const
    {
        return std::atomic_ref<bool>(const_cast<bool&>(exportUltraQuality_)).load(std::memory_order_relaxed);
    }
    void setExportUltraQuality(bool on) { std::atomic_ref<bool>(exportUltraQuality_).store(on, std::memory_order_relaxed); }

private:
    void chooseSkin();

    std::atomic<double> arpDisplayPosition_{-1.0};
    std::atomic<float> gateDisplayPosition_{0.0f};
    void releaseContentLibrary();

    // Content folders of this instance.
    char skinsFolder_[kPathCapacity] = {};
    char samplesFolder_[kPathCapacity] = {};
    char presetsFolder_[kPathCapacity] = {};
    char arpPresetsFolder_[kPathCapacity] = {};
    char gatePresetsFolder_[kPathCapacity] = {};
    char effectPresetsFolder_[kPathCapacity] = {};

    char skinPath_[kPathCapacity] = {};

    // The sound and bank state, the directories over it, and what chunk reading needs.
    class ChunkHooks : public ChunkLoadHooks {
    public:
        explicit ChunkHooks(Synth& synth) : synth_(synth) {}
        void lockAudio() override;
        void unlockAudio() override;
        void resetVoiceState() override;
        void importLegacyPreset(const uint8_t* data, int32_t size, bool isPreset) override;
        bool acceptsLegacyRecord(const uint8_t* data, int32_t size, bool isPreset) override;
        void unloadSampleSet(int slot) override;
        bool loadSampleSet(int slot, const char* name) override;
        bool slotHasSource(int slot) override;
        void setSlotPlayerMode(int slot, int8_t value) override;
        bool skinInstalled(std::string_view base) override;
        void applyPreset() override;
        void resetNotes(bool hard) override;
        void bindParameters() override;

    private:
        Synth& synth_;
    };
    PresetRecord record_{};
    ChunkDirectories chunkDirectories_;
    ChunkLoadResults loadResults_{};
    ChunkHooks chunkHooks_{*this};
    PresetChunkReader chunkReader_{record_, chunkDirectories_, chunkHooks_, loadResults_};

    bool exportUltraQuality_ = false;
    PresetChunk chunk_; // the buffer of the last getChunk
    // Serialises the chunk operations and program selection of host threads (an autosave
    // beside the GUI thread); the audio thread never takes it.
    std::recursive_mutex chunkMutex_;

    // What the engine asks of the instance.
    class EngineHostAdapter : public EngineHost {
    public:
        explicit EngineHostAdapter(Synth& synth) : synth_(synth) {}
        VoicePool& voicePool() override { return synth_.voicePool(); }
        ChannelState& channel(int index) override { return synth_.channel(index); }
        float sampleRate() const override { return synth_.sampleRate(); }
        float ticksPerSecond() const override { return synth_.tickRate(); }
        float tempo() const override { return synth_.tempo(); }
        int32_t elapsedSamples() const override { return synth_.elapsedSamples(); }
        float* workBuffer(int index) override { return synth_.workBuffer(index); }
        void lockAudio() override { synth_.lockAudio(); }
        void unlockAudio() override { synth_.unlockAudio(); }
        void resetEngine(bool notesOnly) override { synth_.resetEngine(notesOnly); }
        void resetVoices() override { synth_.resetVoices(); }
        void removeDc(float* const* pair, int32_t frames) override { synth_.removeDcStereo(pair, frames); }
        void setOutputGainTarget(float gain) override;
        void setMidiInput(int32_t transpose, float velocityCurve) override;
        float hostParameter(int32_t index) override { return synth_.getParameter(index); }
        bool ultraQualityExport() override;
        int32_t loadErrorCount() const override { return synth_.loadResults_.missingSampleSets; }
        void feedAnalyser(float* const* pair, int32_t frames) override;

    private:
        Synth& synth_;
    };
    AnalyserFeed analyserFeed_;
    ProductEditor* productEditor_ = nullptr;
    EngineHostAdapter engineHost_{*this};
    SynthEngine engine_{engineHost_, record_};

    Module* voice_ = nullptr;
    Module* global_ = nullptr;
    Module* effects_ = nullptr;
};

} // namespace orvan
