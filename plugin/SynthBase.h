#pragma once

#include "platform/vst/AudioEffectX.h"
#include "plugin/BlockGate.h"
#include "plugin/model/ChannelState.h"
#include "plugin/EventQueue.h"
#include "plugin/Parameter.h"
#include "plugin/ParameterGate.h"
#include "plugin/PluginDescription.h"
#include "plugin/model/TimeState.h"
#include "plugin/model/VoicePool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace orvan {

class Module;

// The plug-in framework between the VST base classes and the product class: the host
// queries, the process driver with control-rate ticks and output ramps, MIDI input, the
// fade-and-wait audio lock, the voice pool, channel states and the module tree's root.
class SynthBase : public vst::AudioEffectX {
public:
    static constexpr int kMaxOutputs = 16;
    static constexpr int kChannels = 16;
    static constexpr int kBuffersPerSet = 16;

    SynthBase(vst::HostCallback host, const PluginDescription& description);
    ~SynthBase() override;

    // --- host operations ---------------------------------------------------------------
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void setParameterAutomated(int32_t index, float value) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool getParameterProperties(int32_t index, vst::VstParameterProperties* properties) override;
    void process(float** inputs, float** outputs, int32_t frames) override;
    bool getOutputProperties(int32_t index, vst::VstPinProperties* pin) override;
    int32_t processEvents(vst::VstEvents* events) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    int32_t canDo(char* text) override;

    // --- operations the product fills in ---------------------------------------------
    virtual void initialize() {}
    virtual void noteOn(int32_t channel, int32_t note, int32_t velocity, int32_t detune);
    virtual void noteOff(int32_t channel, int32_t note, int32_t velocity);
    virtual void sustain(int32_t channel, bool on);
    virtual void channelPressure(int32_t channel, float value);
    virtual void polyPressure(int32_t channel, int32_t note, float value);
    virtual void pitchBend(int32_t channel, float value); // -1..1
    virtual void controller(int32_t channel, int32_t number, float value);
    virtual void programChange(int32_t channel, int32_t program);
    virtual void preRender(float** buffers, int32_t frames);
    virtual void render(float** pair, int32_t frames); // a stereo pair offset into the block
    virtual void controlTick(int32_t samplesToNextTick);
    virtual void postRender(float** buffers, int32_t frames);
    virtual void channelActivity(int32_t channel, float level);
    virtual void idle() {}
    virtual void formatValue(int32_t index, char* text, float value);
    virtual const char* getVersionText() { return versionText_; }
    virtual const char* getProductName() { return description_.product; }
    virtual const char* getPluginKind() { return pluginKind_; }

    // --- engine services ---------------------------------------------------------------
    // Clears notes, voices and channel states and fades the outputs in from 0; without
    // notesOnly also the module tree, the event queue, the buffers and the DC filters.
    void resetEngine(bool notesOnly);
    // Four one-pole high-pass stages at the description's corner frequency.
    void removeDc(float* buffer, int32_t frames, int32_t output);
    // Outputs 0 and 1 at once, as removeDc on each.
    void removeDcStereo(float* const* pair, int32_t frames);
    void startCpuMeter();
    void stopCpuMeter(int32_t frames);
    void configureModules();

    // Fade-and-wait lock, other threads only, always in pairs. Called on the thread that runs
    // process (between blocks) it skips the fade, since no block can advance it.
    void lockAudio();
    void unlockAudio();
    // Around every change and read of the whole preset record: parameter writes meanwhile are
    // held back and applied when the record is reopened, so a parameter ends with its own
    // value or the record's, never a torn one.
    void closeParameters() { parameterGate_.close(); }
    void reopenParameters();

    // Event queue.
    void clearEvents() { events_.clear(); }
    // The queue belongs to the audio thread, which fills it in processEvents outside the
    // block gate: other threads ask for it to be cleared, and the audio thread clears it
    // before it next touches it.
    void requestClearEvents() { clearEventsRequested_.store(true, std::memory_order_release); }
    void takeClearEventsRequest()
    {
        if (clearEventsRequested_.load(std::memory_order_relaxed) &&
            clearEventsRequested_.exchange(false, std::memory_order_acq_rel))
            clearEvents();
    }
    QueuedEvent& pushEvent(int32_t channel, int32_t offset) { return events_.push(channel, offset); }
    void commitEvent() { events_.commit(); }
    QueuedEvent* peekEvent() { return events_.peek(); }
    void popEvent() { events_.pop(); }
    void dispatchEvents(int32_t activityValue, int32_t limit);
    void resetAllControllers();

    // Voice pool.
    int32_t resizeVoicePool(int32_t n) { return voices_.resize(n); }
    int32_t resetVoices() { return voices_.reset(); }
    Voice* allocateVoice() { return voices_.allocate(); }
    void releaseVoice(Voice* voice) { voices_.release(voice); }
    VoicePool& voicePool() { return voices_; }

    // Settings under the product's key; missing values leave the default.
    bool readIntSetting(const char* name, int32_t& out, int32_t defaultValue);
    void writeIntSetting(const char* name, int32_t value);
    bool readBoolSetting(const char* name, bool& out, bool defaultValue);
    void writeBoolSetting(const char* name, bool value);
    bool readTextSetting(const char* name, char* out, int32_t capacity, const char* defaultValue);
    void writeTextSetting(const char* name, const char* text);
    const char* settingsKey() const { return settingsKey_; }

    // Program files (".fxp"): the path is printf-formatted. Saving writes the current preset;
    // loading accepts program and bank files of this plug-in and leaves the instance untouched
    // when it refuses a file.
    bool saveProgramFile(const char* pathFormat, ...) __attribute__((format(printf, 2, 3)));
    bool loadProgramFile(const char* pathFormat, ...) __attribute__((format(printf, 2, 3)));

    // Parameters.
    int32_t findParameter(const char* nameFormat, ...) __attribute__((format(printf, 2, 3)));
    void setParameterRange(const char* nameFormat, int32_t minimum, int32_t maximum, ...);
    void valueFromInteger(int32_t index, int32_t integer);
    int32_t integerFromValue(int32_t index) const;
    void readBoundVariable(int32_t index);
    void writeBoundVariable(int32_t index);
    void bindParameter(const char* nameFormat, void* variable, ParameterStorage storage, ...);
    void buildControllerMap();
    const char* const* parameterNames() const { return parameterNames_; }
    int32_t parameterCount() const { return parameterCount_; }
    const Parameter* parameterRecord(int32_t index) const;
    int8_t controllerParameter(int32_t number) const { return controllerMap_[number & 127]; }

    // --- state read by the engine, the editor and the tests ---------------------------
    const PluginDescription& description() const { return description_; }
    Module& root() { return *root_; }
    bool isRunning() const { return running_; }
    float sampleRate() const { return sampleRate_; }
    float rampFactor() const { return rampFactor_; }
    float tempo() const { return tempo_; }
    int32_t elapsedSamples() const { return elapsedSamples_; }
    const TimeState& timeState() const { return timeState_; }
    TimeState* timeStatePointer() { return &timeState_; }
    float samplesToNextTick() const { return samplesToNextTick_; }
    float tickRate() const { return tickRate_; }
    int32_t stride() const { return stride_; }
    float* outputBuffer(int i) const { return outputBuffers_[i]; }
    float* workBuffer(int i) const { return workBuffers_[i]; }
    float* scratchBuffer(int i) const { return scratchBuffers_[i]; }
    ChannelState& channel(int c) { return channels_[c & 15]; }
    float meter(int i) const { return meters_[i].load(std::memory_order_relaxed); }
    float currentGain(int i) const { return currentGain_[i].load(std::memory_order_relaxed); }
    float targetGain(int i) const { return targetGain_[i]; }
    void setTargetGain(int i, float gain) { targetGain_[i] = gain; }
    bool isMuted() const { return mute_.load(); }
    double cpuLoad() const { return cpuLoad_.load(std::memory_order_relaxed); }
    // The voices that played in the last block, for displays on other threads.
    int32_t activeVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
    BlockGate& blockGate() { return gate_; }
    const EventQueue& eventQueue() const { return events_; }
    // Written by preset application beside processEvents: relaxed atomic stores and loads.
    void setTranspose(int channel, int semitones)
    {
        const auto value = static_cast<int8_t>(semitones);
        std::atomic_ref<int8_t>(transpose_[channel & 15]).store(value, std::memory_order_relaxed);
    }
    void setVelocityCurve(int channel, float curve)
    {
        std::atomic_ref<float>(velocityCurve_[channel & 15]).store(curve, std::memory_order_relaxed);
    }
    int8_t noteMapEntry(int channel, int key) const { return noteMap_[channel & 15][key & 127]; }

    static constexpr float kGainThreshold = 0.000030500823f; // just under 2^-15

protected:
    // Runs one piece of a host block that fits the render buffers.
    void renderPiece(float** inputs, float** outputs, int32_t frames, const vst::VstTimeInfo* info);
    void writeRefusedBlock(float** inputs, float** outputs, int32_t frames);
    void applyOutputGain(int output, float* target, float* host, int32_t frames);
    float dcCoefficient() const;
    void updateMidiLamps(int32_t frames);
    bool canRender() const;
    void buildParameters();
    void freeRenderBuffers();
    void clearNonFiniteStates();

    bool running_ = false;
    float sampleRate_ = 0.0f;
    float rampFactor_ = 1.0f;
    float tempo_ = 120.0f;
    int32_t elapsedSamples_ = 0;
    TimeState timeState_;
    Module* root_ = nullptr;
    const PluginDescription& description_;
    const ParameterInfo* parameterTable_ = nullptr;
    Parameter* parameters_ = nullptr;
    const char** parameterNames_ = nullptr;
    int32_t parameterCount_ = 0;
    char versionText_[16] = {};
    char pluginKind_[8] = {};
    char settingsKey_[64] = {};
    bool replacing_ = false;
    float samplesToNextTick_ = 0.0f;
    float tickRate_ = 1000.0f;
    EventQueue events_;
    int32_t stride_ = 0;
    int8_t channelMap_[kChannels] = {};
    int8_t transpose_[kChannels] = {};
    int8_t noteMap_[kChannels][128] = {};
    float velocityCurve_[kChannels] = {};
    ChannelState channels_[kChannels];
    int32_t activityCountdown_[kChannels] = {};
    int32_t activityReported_[kChannels] = {};
    int8_t controllerMap_[128] = {};
    VoicePool voices_;
    float* buffer_ = nullptr;
    int32_t bufferFloats_ = 0;
    float* outputBuffers_[kMaxOutputs] = {};
    float* workBuffers_[kBuffersPerSet] = {};
    float* scratchBuffers_[kBuffersPerSet] = {};
    float dcState_[kMaxOutputs][4] = {};
    std::atomic<float> meters_[kMaxOutputs] = {};
    float targetGain_[kMaxOutputs] = {};
    std::atomic<float> currentGain_[kMaxOutputs] = {};
    std::atomic<bool> mute_{false};
    std::atomic<bool> clearEventsRequested_{false};
    BlockGate gate_;
    ParameterGate parameterGate_;
    std::unique_ptr<std::atomic<float>[]> heldParameters_; // NaN: none held
    std::atomic<std::thread::id> processThread_{};
    double counterPeriod_ = 0.0;
    std::atomic<double> cpuLoad_{0.0};
    std::atomic<int32_t> activeVoices_{0};
    double blockStart_ = 0.0;
};

} // namespace orvan
