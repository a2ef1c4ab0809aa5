/*
 * Keeps each parameter's normalized value in step with the engine variable bound to it. Reading
 * pulls the variable into the record first, while writing clamps the value, stores it and pushes
 * it out to the variable. While the parameter gate is closed, writes are parked in heldParameters_
 * and reopenParameters replays them. Set-up code addresses parameters by printf-formatted name,
 * and a range has to be set before an integer variable is bound, because binding converts with the
 * range in force at that moment.
 */
#include "plugin/ParameterTable.h"
#include "plugin/SynthBase.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

// Host parameters. The records are built from the description's table at construction
// (SynthBase.cpp). A parameter's value and its bound variable are written by whichever thread
// the host or a controller uses and read by others without a lock, so both go through relaxed
// atomic accesses; that changes no value.

namespace orvan {

namespace {

// Top bit of the index passed to getParameterDisplay: the text buffer then holds a float to format
// in place of the current value.
constexpr int32_t kDisplayIndexFlag = int32_t(0x80000000u);
constexpr int kNameFormatCapacity = 64;

// atomic_ref needs a non-const object, hence the cast; the load itself writes nothing.
float loadValue(const Parameter& p) { return std::atomic_ref<float>(const_cast<float&>(p.value)).load(std::memory_order_relaxed); }
void storeValue(Parameter& p, float v) { std::atomic_ref<float>(p.value).store(v, std::memory_order_relaxed); }

// T must match the variable's real type, and the variable must be aligned as atomic_ref requires
// for T.
template <typename T>
T loadVariable(void* variable)
{
    return std::atomic_ref<T>(*static_cast<T*>(variable)).load(std::memory_order_relaxed);
}

template <typename T>
void storeVariable(void* variable, T v)
{
    std::atomic_ref<T>(*static_cast<T*>(variable)).store(v, std::memory_order_relaxed);
}

template <typename T>
T loadBinding(T& field)
{
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

// Clears the whole capacity and copies at most capacity - 1 characters, so the result is always
// terminated; a null text gives an empty string.
void copyBounded(char* out, size_t capacity, const char* text)
{
    std::memset(out, 0, capacity);
    if (text)
        std::memcpy(out, text, strnlen(text, capacity - 1));
}

} // namespace

// The bounds check for the host-facing methods: null before the records exist and for an index
// outside the table.
const Parameter* SynthBase::parameterRecord(int32_t index) const
{
    return parameters_ && index >= 0 && index < parameterCount_ ? &parameters_[index] : nullptr;
}

float SynthBase::getParameter(int32_t index)
{
    const Parameter* p = parameterRecord(index);
    if (!p)
        return 0.0f;
    // While the record is being replaced the last value stands.
    if (parameterGate_.tryEnter()) {
        // The engine may have changed the variable directly, so the record is refreshed before it
        // is returned.
        readBoundVariable(index);
        parameterGate_.leave();
    }
    return loadValue(*p);
}

void SynthBase::setParameter(int32_t index, float value)
{
    if (!parameterRecord(index))
        return;
    if (!parameterGate_.tryEnter()) {
        // One slot per parameter: of several writes while the gate is closed, the last one counts.
        heldParameters_[index].store(clampParameterValue(value), std::memory_order_relaxed);
        return;
    }
    // The record comes first, because writeBoundVariable derives what it writes from the stored
    // value.
    storeValue(parameters_[index], clampParameterValue(value));
    writeBoundVariable(index);
    parameterGate_.leave();
}

void SynthBase::reopenParameters()
{
    // The gate must open before the replay; otherwise setParameter would find it closed and park
    // each value again.
    parameterGate_.open();
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (int32_t i = 0; i < parameterCount_; ++i) {
        // The exchange takes the value and marks the slot empty in one step, so a write arriving
        // from another thread is not lost between the two.
        const float held = heldParameters_[i].exchange(none, std::memory_order_relaxed);
        if (!std::isnan(held))
            setParameter(i, held);
    }
}

void SynthBase::setParameterAutomated(int32_t index, float value)
{
    value = clampParameterValue(value);
    AudioEffectX::setParameterAutomated(index, value);
    const Parameter* p = parameterRecord(index);
    // Only a running plug-in echoes the change to the host as MIDI, and only for a parameter that
    // has a controller number.
    if (!running_ || !p || p->controller < 0)
        return;
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof(event) - 8; // 24: the record without its type and size fields
    event.midiData[0] = char(0xB0);
    event.midiData[1] = char(p->controller);
    // Scales to the 7-bit data range: 0.5 gives 63 and 1.0 gives 127.
    event.midiData[2] = char(int32_t(value * 127.99f));
    vst::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    sendVstEventsToHost(&events);
}

void SynthBase::getParameterDisplay(int32_t index, char* text)
{
    float value = 0.0f;
    const bool valueGiven = (index & kDisplayIndexFlag) != 0;
    index &= ~kDisplayIndexFlag;
    const Parameter* p = parameterRecord(index);
    // The buffer carries the value in and the text out, so the float is copied before the first
    // character is cleared; memcpy also copes with an unaligned buffer.
    if (valueGiven)
        std::memcpy(&value, text, sizeof(value));
    else if (p)
        value = loadValue(*p);
    text[0] = 0;
    if (p)
        formatValue(index, text, value);
}

void SynthBase::getParameterName(int32_t index, char* text)
{
    text[0] = 0;
    // Fills all kVstMaxParamStrLen bytes, so the caller's buffer must be at least that long.
    if (parameterRecord(index))
        copyBounded(text, vst::kVstMaxParamStrLen, parameterTable_[index].shortName);
}

bool SynthBase::getParameterProperties(int32_t index, vst::VstParameterProperties* properties)
{
    if (!parameterRecord(index) || !properties)
        return false;
    std::memset(properties, 0, sizeof(*properties));
    copyBounded(properties->label, sizeof(properties->label), parameterTable_[index].name);
    copyBounded(properties->shortLabel, sizeof(properties->shortLabel), parameterTable_[index].shortName);
    if (isSwitchKind(parameters_[index].displayKind))
        properties->flags = vst::kVstParameterIsSwitch;
    return true;
}

// The integer shown is the one the bound variable receives, so a switch never reads "bypass"
// while its byte says on.
void SynthBase::formatValue(int32_t index, char* text, float value)
{
    text[0] = 0;
    const Parameter* p = parameterRecord(index);
    if (!p)
        return;
    formatParameterValue(p->displayKind, quantizeParameter(value, p->range, p->minimum), value, text,
                         vst::kVstMaxParamStrLen);
}

int32_t SynthBase::findParameter(const char* nameFormat, ...)
{
    char name[kNameFormatCapacity];
    va_list args;
    va_start(args, nameFormat);
    std::vsnprintf(name, sizeof(name), nameFormat, args);
    va_end(args);
    // Case is ignored and the first match wins; -1 means no such name.
    for (int32_t i = 0; i < parameterCount_; ++i)
        if (strcasecmp(parameterTable_[i].name, name) == 0)
            return i;
    return -1;
}

void SynthBase::setParameterRange(const char* nameFormat, int32_t minimum, int32_t maximum, ...)
{
    char name[kNameFormatCapacity];
    va_list args;
    va_start(args, maximum);
    std::vsnprintf(name, sizeof(name), nameFormat, args);
    va_end(args);
    // The name is already formatted, so it goes through "%s" to keep a percent sign in it from
    // being read as a format again.
    const int32_t index = findParameter("%s", name);
    if (index < 0)
        return;
    parameters_[index].minimum = minimum;
    // The range is the span, not the upper end: -24 to 24 is stored as minimum -24 and range 48.
    parameters_[index].range = float(maximum - minimum);
}

// Sets the record only and leaves the bound variable alone. The index is not checked here or in
// the three methods below, so callers must pass a valid one.
void SynthBase::valueFromInteger(int32_t index, int32_t integer)
{
    Parameter& p = parameters_[index];
    storeValue(p, clampParameterValue(normalizeParameter(integer, p.range, p.minimum)));
}

int32_t SynthBase::integerFromValue(int32_t index) const
{
    const Parameter& p = parameters_[index];
    return quantizeParameter(loadValue(p), p.range, p.minimum);
}

void SynthBase::readBoundVariable(int32_t index)
{
    Parameter& p = parameters_[index];
    void* variable = loadBinding(p.variable);
    if (!variable)
        return;
    // A float is taken over as it is; integers are normalized through the parameter's minimum and
    // range.
    switch (loadBinding(p.storage)) {
    case ParameterStorage::Float: storeValue(p, loadVariable<float>(variable)); break;
    case ParameterStorage::Int8: valueFromInteger(index, loadVariable<int8_t>(variable)); break;
    case ParameterStorage::Int16: valueFromInteger(index, loadVariable<int16_t>(variable)); break;
    case ParameterStorage::Int32: valueFromInteger(index, loadVariable<int32_t>(variable)); break;
    }
}

void SynthBase::writeBoundVariable(int32_t index)
{
    Parameter& p = parameters_[index];
    void* variable = loadBinding(p.variable);
    if (!variable)
        return;
    const int32_t integer = integerFromValue(index);
    switch (loadBinding(p.storage)) {
    case ParameterStorage::Float: storeVariable<float>(variable, loadValue(p)); break;
    // The cast keeps only the low bits, so the parameter's range must fit its storage: 300 would
    // arrive as 44 in an int8_t.
    case ParameterStorage::Int8: storeVariable<int8_t>(variable, int8_t(integer)); break;
    case ParameterStorage::Int16: storeVariable<int16_t>(variable, int16_t(integer)); break;
    case ParameterStorage::Int32: storeVariable<int32_t>(variable, integer); break;
    }
}

void SynthBase::bindParameter(const char* nameFormat, void* variable, ParameterStorage storage, ...)
{
    char name[kNameFormatCapacity];
    va_list args;
    va_start(args, storage);
    std::vsnprintf(name, sizeof(name), nameFormat, args);
    va_end(args);
    const int32_t index = findParameter("%s", name);
    if (index < 0)
        return;
    // The binding is rewritten on every preset load while the audio thread's controllers
    // read it.
    std::atomic_ref<ParameterStorage>(parameters_[index].storage).store(storage, std::memory_order_relaxed);
    std::atomic_ref<void*>(parameters_[index].variable).store(variable, std::memory_order_relaxed);
    // The variable is the source here: its value replaces the record's, and only then is the
    // result announced through setParameterAutomated.
    readBoundVariable(index);
    setParameterAutomated(index, loadValue(parameters_[index]));
}

// Every controller maps to none, then each parameter with a controller claims its number;
// a later parameter with the same number wins.
void SynthBase::buildControllerMap()
{
    // Entries are single bytes, so filling with -1 makes each one read as -1, which controller
    // takes as unmapped.
    std::memset(controllerMap_, -1, sizeof controllerMap_);
    for (int32_t i = 0; i < parameterCount_; ++i)
        if (parameters_[i].controller >= 0)
            controllerMap_[parameters_[i].controller] = static_cast<int8_t>(i);
}

} // namespace orvan
