#pragma once

// A VST 2.4 host for tests and tools. It loads any plug-in library, answers its callbacks
// as scripted by HostConfig, makes the calls a DAW makes and checks every processing call.
//
//   std::string error;
//   auto plugin = orvan::testhost::Plugin::load("build/Orvan.so", {}, &error);
//   plugin->setSampleRate(44100);
//   plugin->setBlockSize(512);
//   plugin->resume();
//   plugin->noteOn(0, 60, 100);                 // at sample 0 of the next block
//   auto& out = plugin->processBlock(512);      // out[channel][frame]
//   EXPECT_TRUE(plugin->violations().empty());
//
// Checks made around every processEvents and process call: nothing written past the frames
// asked (a canary follows every output), every frame written by processReplacing, MXCSR
// control bits and the x87 control word as the host left them, and no heap call on the
// calling thread (not available in sanitizer builds, see allocationTrackingAvailable()).
// Violations are recorded, not thrown; the first 16 of each kind keep their message.
//
// Threads: one Plugin is driven from one thread at a time; the recorded automation, edits
// and output events may be appended by the plug-in from any thread.

#include "platform/vst/VstAbi.h"
#include "tools/testhost/AllocationMonitor.h"
#include "tools/testhost/HostConfig.h"
#include "tools/testhost/Violation.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvan::testhost {

struct AutomationRecord {
    int32_t index;
    float value;
    bool duringProcess; // sent from inside processEvents or process
};

struct EditRecord {
    int32_t index;
    bool begin; // beginEdit, else endEdit
};

struct OutputEvent {
    int64_t block;       // processing call during which it arrived, -1 outside
    int32_t type;        // vst::kVstMidiType or another event type
    int32_t deltaFrames;
    std::array<uint8_t, 4> midi; // the MIDI bytes of a MIDI event
};

class Plugin {
public:
    using Channels = std::vector<std::vector<float>>;

    // dlopen, entry (VSTPluginMain, else main) with the host callback, magic check, effOpen.
    // Null with a reason in *error when any step fails (the entry returning null included).
    static std::unique_ptr<Plugin> load(const std::string& path, const HostConfig& config = {},
                                        std::string* error = nullptr);
    ~Plugin(); // suspends when resumed, effClose, dlclose
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    vst::AEffect* effect() const { return effect_; }
    HostConfig& config() { return config_; }
    const std::string& path() const { return path_; }
    const std::string& entryName() const { return entryName_; } // "VSTPluginMain" or "main"

    // Raw dispatcher call, no checks.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    // Set-up as a DAW does it (effSetSampleRate, effSetBlockSize, effMainsChanged).
    void setSampleRate(float rate);
    void setBlockSize(int32_t frames);
    void resume();
    void suspend();
    bool resumed() const { return resumed_; }
    float sampleRate() const { return sampleRate_; }
    int32_t blockSize() const { return blockSize_; }

    // Queries. Texts come back from a large buffer; an unterminated one is a BadString
    // violation, one longer than the interface's limit a warning.
    std::string effectName();
    std::string vendorString();
    std::string productString();
    std::string errorText(); // effGetErrorText: what the plug-in reports of its last load, often empty
    int32_t vendorVersion();
    int32_t vstVersion();
    int32_t plugCategory();
    intptr_t canDo(const std::string& what);
    int32_t tailSize();
    std::string parameterName(int32_t index);
    std::string parameterDisplay(int32_t index);
    std::string parameterLabel(int32_t index);
    bool parameterProperties(int32_t index, vst::VstParameterProperties& out);
    bool canBeAutomated(int32_t index);
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);
    std::string programName();
    void setProgramName(const std::string& name);
    bool outputProperties(int32_t index, vst::VstPinProperties& out);
    bool inputProperties(int32_t index, vst::VstPinProperties& out);
    std::vector<uint8_t> getChunk(bool preset);
    intptr_t setChunk(const std::vector<uint8_t>& data, bool preset);

    // MIDI for the coming blocks, sample-accurate. offset counts from the first sample of
    // the next block; offsets past that block fall into later ones. Channel 0-15.
    void sendMidi(int64_t offset, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0);
    void noteOn(int64_t offset, int key, int velocity, int channel = 0);
    void noteOff(int64_t offset, int key, int velocity = 0, int channel = 0);
    void controlChange(int64_t offset, int number, int value, int channel = 0);
    void pitchBend(int64_t offset, int value /* -8192..8191 */, int channel = 0);
    // The same at an absolute sample position since the first block (past positions play
    // at the start of the next block).
    void scheduleMidi(int64_t samplePosition, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0);
    size_t pendingMidi() const { return timeline_.size(); }

    // Processing: processReplacing by default, the accumulating process when set (or when
    // the plug-in cannot replace).
    void setAccumulating(bool on) { accumulating_ = on; }
    bool accumulating() const;
    // One call of any length (0 included); the outputs of that call, channel by channel.
    const Channels& processBlock(int32_t frames);
    // Many blocks of blockSize() frames (the last one shorter), concatenated.
    Channels renderFrames(int64_t frames);
    Channels renderSeconds(double seconds);
    int64_t samplePosition() const { return position_; }
    int64_t blocksProcessed() const { return block_; }

    // Checks.
    const std::vector<Violation>& violations() const { return violations_; }
    size_t violationCount(ViolationKind kind) const { return kindCounts_[static_cast<size_t>(kind)]; }
    size_t violationTotal() const;
    const std::vector<std::string>& warnings() const { return warnings_; }
    void clearViolations();
    AllocationCounts audioThreadAllocations() const { return audioAllocations_; }

    // What the plug-in told the host.
    std::vector<AutomationRecord> automation() const;
    std::vector<EditRecord> edits() const;
    std::vector<OutputEvent> outputEvents() const;
    bool wantsMidi() const { return wantMidi_; }
    int64_t callbackCount(int32_t opcode) const; // any host opcode, counted on every call
    void clearRecords();

private:
    struct Buffers {
        std::vector<std::vector<float>> storage;
        std::vector<float*> pointers;
        void resize(int32_t channels, int32_t frames);
    };
    struct TimedMidi {
        int64_t position;
        std::array<uint8_t, 4> bytes;
    };

    Plugin() = default;
    static intptr_t hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    std::string queryText(int32_t opcode, int32_t index, size_t limit);
    void updateTimeInfo();
    void deliverEvents(int32_t frames);
    template <class Call> void audioCall(const char* what, Call&& call);
    void checkOutputs(int32_t frames);
    void addViolation(ViolationKind kind, std::string message);
    void addWarning(std::string message);

    HostConfig config_;
    std::string path_;
    std::string entryName_;
    void* library_ = nullptr;
    vst::AEffect* effect_ = nullptr;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 512;
    bool resumed_ = false;
    bool accumulating_ = false;
    std::atomic<bool> inAudioCall_{false};
    std::atomic<bool> processing_{false}; // inside processBlock
    std::atomic<bool> wantMidi_{false};

    int64_t position_ = 0;
    std::atomic<int64_t> block_{0};
    vst::VstTimeInfo timeInfo_{};
    std::vector<TimedMidi> timeline_; // sorted by position, stable
    std::vector<vst::VstMidiEvent> blockEvents_;
    std::vector<void*> eventList_;    // a VstEvents header followed by its pointers
    Buffers inputs_;
    Buffers outputs_;
    Channels result_;

    std::vector<Violation> violations_;
    std::array<size_t, 8> kindCounts_{};
    std::vector<std::string> warnings_;
    AllocationCounts audioAllocations_;

    mutable std::mutex recordMutex_;
    std::vector<AutomationRecord> automation_;
    std::vector<EditRecord> edits_;
    std::vector<OutputEvent> outputEvents_;
    std::array<std::atomic<int64_t>, 64> callbackCounts_{};
};

} // namespace orvan::testhost
