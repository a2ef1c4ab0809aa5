/*
 * Carries the product-independent part of the plug-in: it describes itself to the host, builds the
 * parameter records from the description's table, and owns the module tree's root and the render
 * buffers. Sample rate and block size start at zero, meaning unknown, and arrive later through
 * setSampleRate and setBlockSize. Both check the value, then hold the block gate while they change
 * what a rendering block uses and pass the result to the root. A derived class adds its modules
 * and then calls configureModules, which hands over what is known by then.
 */
#include "plugin/SynthBase.h"

#include "engine/core/SampleRateRange.h"
#include "plugin/model/Module.h"
#include "plugin/PluginConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <strings.h>

namespace orvan {

namespace {

int32_t packedUniqueId(const char (&id)[4])
{
    // The first character lands in the top byte: "ABCD" gives 0x41424344. Going through uint8_t
    // keeps a negative char from setting the bits above its own.
    return static_cast<int32_t>((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                                (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

void copyText(char* out, const char* text, size_t capacity)
{
    // Cuts long text to fit, terminator included; null counts as empty text.
    std::snprintf(out, capacity, "%s", text ? text : "");
}

} // namespace

SynthBase::SynthBase(vst::HostCallback host, const PluginDescription& description)
    : AudioEffectX(host, description.numPrograms, 0), description_(description)
{
    root_ = new Module();
    root_->setName("root");
    resizeVoicePool(description.voiceCapacity);

    running_ = false;
    std::snprintf(settingsKey_, sizeof settingsKey_, "Software\\%s\\%s\\", description.vendor, description.product);

    const uint32_t v = description.version;
    // Top three bytes only: 0x01020304 reads "1.2.3".
    std::snprintf(versionText_, sizeof versionText_, "%u.%u.%u", (v >> 24) & 255u, (v >> 16) & 255u, (v >> 8) & 255u);
    copyText(pluginKind_, "VST", sizeof pluginKind_);
    char hostProduct[vst::kVstMaxProductStrLen] = {};
    if (host && getHostProductString(hostProduct)) {
        if (strncasecmp(hostProduct, "Vemo AUVST", 10) == 0)
            copyText(pluginKind_, "AU", sizeof pluginKind_);
        else if (strncasecmp(hostProduct, "Vemo RTASVST", 12) == 0)
            copyText(pluginKind_, "RTAS", sizeof pluginKind_);
    }

    buildParameters();

    if (host) {
        setNumInputs(description.numInputs);
        setNumOutputs(description.numOutputs);
        canProcessReplacing(true);
        programsAreChunks(true);
        setUniqueID(packedUniqueId(description.uniqueID));
        isSynth(description.isSynth != 0);
    }

    sampleRate_ = 0.0f;
    stride_ = 0;
    rampFactor_ = 1.0f;
    tickRate_ = description.controlRate;

    timespec resolution{};
    // The call only proves that the clock works; the reported resolution is not used. The period
    // is one nanosecond, the unit of timespec.
    if (clock_getres(CLOCK_MONOTONIC, &resolution) == 0)
        counterPeriod_ = 1e-9;

    for (int i = 0; i < kMaxOutputs; ++i)
        targetGain_[i] = 1.0f;
    mute_.store(false);
    resetEngine(false);
}

SynthBase::~SynthBase()
{
    freeRenderBuffers();
    delete[] parameters_;
    delete[] parameterNames_;
    Module::release(root_);
    resizeVoicePool(0);
}

// Counts the table's rows and builds one run-time record and one name pointer per row;
// the name list ends with a null pointer.
void SynthBase::buildParameters()
{
    parameterTable_ = description_.parameters;
    int32_t count = 0;
    if (parameterTable_)
        while (parameterTable_[count].name)
            ++count;
    // The trailing parentheses value-initialise both arrays, which also gives the name list its
    // closing null. At least one record is allocated even for an empty table.
    parameters_ = new (std::nothrow) Parameter[count > 0 ? count : 1]();
    parameterNames_ = new (std::nothrow) const char*[count + 1]();
    heldParameters_.reset(new (std::nothrow) std::atomic<float>[count > 0 ? count : 1]);
    if (!parameters_ || !parameterNames_ || !heldParameters_) {
        delete[] parameters_;
        delete[] parameterNames_;
        parameters_ = nullptr;
        parameterNames_ = nullptr;
        // Without memory the plug-in goes on with no parameters: the loop is skipped and the host
        // is told zero.
        count = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        const ParameterInfo& row = parameterTable_[i];
        Parameter& p = parameters_[i];
        parameterNames_[i] = row.name;
        p.controller = static_cast<int8_t>(row.controller);
        p.minimum = row.minimum;
        // A row from -12 to 12 gives minimum -12 and range 24.
        p.range = static_cast<float>(row.maximum - row.minimum);
        p.displayKind = row.displayKind;
        // NaN equals nothing, itself included, so a held value must be tested with isnan, not ==.
        heldParameters_[i].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    }
    parameterCount_ = count;
    numParams_ = count;
    setNumParams(count);
    buildControllerMap();
}

void SynthBase::suspend() { running_ = false; }

void SynthBase::resume()
{
    // Drops any wait left from before the pause, so the next control tick is due at once.
    samplesToNextTick_ = 0.0f;
    running_ = true;
    replacing_ = false;
    wantEvents(1);
}

// A rate out of range is ignored: the last valid one stays (silence while none is known).
void SynthBase::setSampleRate(float rate)
{
    if (!isSaneSampleRate(rate) || rate == sampleRate_)
        return;
    // A host that changes the rate while a block renders on another thread must not pull
    // the engine's memory from under it.
    const BlockGate::Hold hold(gate_);
    sampleRate_ = rate;
    elapsedSamples_ = 0;
    // 1 at 44100 Hz, 0.5 at 88200 Hz.
    rampFactor_ = 44100.0f / rate;
    // Without a usable time-information rate the tick length follows the host's rate.
    timeState_.sampleRate = rate;
    gate_.setSampleRate(rate);
    clearNonFiniteStates();
    root_->setSampleRate(rate);
}

// Output states that an earlier rate may have left infinite or NaN start again from rest.
void SynthBase::clearNonFiniteStates()
{
    for (int i = 0; i < kMaxOutputs; ++i) {
        if (!std::isfinite(currentGain_[i].load(std::memory_order_relaxed)))
            currentGain_[i].store(0.0f, std::memory_order_relaxed);
        if (!std::isfinite(meters_[i].load(std::memory_order_relaxed)))
            meters_[i].store(0.0f, std::memory_order_relaxed);
        for (float& s : dcState_[i])
            if (!std::isfinite(s))
                s = 0.0f;
    }
}

void SynthBase::freeRenderBuffers()
{
    // All the buffer pointers lead into this one allocation, so they are cleared together and none
    // is freed by itself. stride_ is left to the caller.
    std::free(buffer_);
    buffer_ = nullptr;
    bufferFloats_ = 0;
    for (int i = 0; i < kMaxOutputs; ++i)
        outputBuffers_[i] = nullptr;
    for (int i = 0; i < kBuffersPerSet; ++i)
        workBuffers_[i] = scratchBuffers_[i] = nullptr;
}

void SynthBase::setBlockSize(int32_t frames)
{
    // A block size below one frame is ignored: the last valid one stays.
    if (frames < 1)
        return;
    frames = std::min(frames, kMaxHostBlock);
    // Adds 16 to 31 spare frames and lands on a multiple of 16: 64 becomes 80, 65 to 80 become 96.
    // Such a step keeps each buffer after the first on a 16-byte boundary, and sizes that share a
    // stride need no new memory.
    const int32_t stride = ((frames + 31) & ~15) * description_.blockMultiplier;
    if (stride == stride_)
        return;
    const BlockGate::Hold hold(gate_); // no block renders while its buffers change
    freeRenderBuffers();
    // Stays zero if the allocation fails: the gate and the modules then get zero, and the next
    // call tries again even for the same size.
    stride_ = 0;
    const int32_t outputs = description_.numOutputs;
    const int32_t floats = (outputs + 2 * kBuffersPerSet) * stride;
    // Four spare floats to place the first buffer on a 16-byte boundary.
    buffer_ = static_cast<float*>(std::calloc(static_cast<size_t>(floats) + 4, sizeof(float)));
    if (buffer_) {
        bufferFloats_ = floats + 4;
        float* p = buffer_;
        while (reinterpret_cast<uintptr_t>(p) & 15)
            ++p;
        for (int i = 0; i < outputs; ++i, p += stride)
            outputBuffers_[i] = p;
        for (int i = 0; i < kBuffersPerSet; ++i, p += stride)
            workBuffers_[i] = p;
        for (int i = 0; i < kBuffersPerSet; ++i, p += stride)
            scratchBuffers_[i] = p;
        stride_ = stride;
    }
    gate_.setBlockSize(stride_);
    root_->setBlockSize(stride_);
    // The scratch buffers lie back to back, so the first pointer and the stride reach them all;
    // after a failed allocation it is null.
    root_->setScratchBuffers(scratchBuffers_[0], stride_);
}

void SynthBase::configureModules()
{
    root_->setTimeState(&timeState_);
    root_->setControlRate(tickRate_);
    // Zero means the host has not said yet; setSampleRate and setBlockSize reach the modules
    // later.
    if (sampleRate_ > 0.0f)
        root_->setSampleRate(sampleRate_);
    if (stride_ > 0)
        root_->setBlockSize(stride_);
}

// With notesOnly, modules, queued events, buffers and DC filter state survive; voices, channels
// and output gains start afresh either way.
void SynthBase::resetEngine(bool notesOnly)
{
    if (!notesOnly) {
        root_->reset();
        requestClearEvents();
        if (buffer_)
            std::memset(buffer_, 0, static_cast<size_t>(bufferFloats_) * sizeof(float));
        std::memset(dcState_, 0, sizeof dcState_);
    }
    resetVoices();
    for (ChannelState& c : channels_)
        c.reset();
    for (auto& gain : currentGain_)
        gain.store(0.0f, std::memory_order_relaxed);
}

// --- host queries ----------------------------------------------------------------------

bool SynthBase::getEffectName(char* text)
{
    std::snprintf(text, vst::kVstMaxEffectNameLen, "%s %s", description_.vendor, description_.product);
    return true;
}

bool SynthBase::getVendorString(char* text)
{
    copyText(text, description_.vendor, vst::kVstMaxVendorStrLen);
    return true;
}

bool SynthBase::getProductString(char* text)
{
    copyText(text, description_.product, vst::kVstMaxProductStrLen);
    return true;
}

int32_t SynthBase::getVendorVersion() { return vendorVersionOf(description_.version); }

// 1 is yes, -1 no, and 0 leaves the host without an answer.
int32_t SynthBase::canDo(char* text)
{
    static const char* const kYes[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                                       "sendVstMidiEvent"};
    for (const char* yes : kYes)
        if (std::strcmp(text, yes) == 0)
            return 1;
    if (std::strcmp(text, "midiProgramNames") == 0)
        return -1;
    return 0;
}

bool SynthBase::getOutputProperties(int32_t index, vst::VstPinProperties* pin)
{
    if (index < 0 || index >= description_.numOutputs)
        return false;
    std::memset(pin, 0, sizeof *pin);
    copyText(pin->label, description_.product, sizeof pin->label);
    copyText(pin->shortLabel, description_.shortProduct, sizeof pin->shortLabel);
    pin->flags = vst::kVstPinIsActive | vst::kVstPinIsStereo | vst::kVstPinUseSpeaker;
    pin->arrangementType = vst::kSpeakerArrStereo;
    return true;
}

intptr_t SynthBase::vendorSpecific(int32_t index, intptr_t value, void*, float opt)
{
    // Takes the host's wheel message, with the movement in opt; 0 tells the host that it was not
    // used.
    if (editor_ && index == vst::fourCharCode("stCA") && value == vst::fourCharCode("Whee"))
        return editor_->onWheel(opt) ? 1 : 0;
    return 0;
}

} // namespace orvan
