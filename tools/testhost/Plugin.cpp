/*
 * Loads a VST plug-in from a shared library, drives it the way a host would and records where it
 * breaks the rules. Plugin::load creates the effect and opens it; processBlock then refreshes the
 * time info, delivers due MIDI events, runs the audio function and checks the buffers. Calls into
 * event and audio processing go through audioCall, which watches floating-point state and heap
 * use. Calls back from the plug-in arrive at hostCallback, which finds the instance and passes
 * them to answer. Position, block number and the two flags for processing and audio calls tie the
 * records to the moment they were made.
 */
#include "tools/testhost/Plugin.h"

#include "platform/FloatingPointGuard.h"

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvan::testhost {
namespace {

using namespace orvan::vst;

constexpr int32_t kCanaryFrames = 64;     // guarded floats after every buffer
constexpr uint32_t kCanaryBits = 0x7FE5C0DE; // a quiet NaN no plug-in computes
constexpr size_t kTextBuffer = 512;
constexpr char kTextFill = static_cast<char>(0xA5);
constexpr size_t kErrorTextLimit = 256; // effGetErrorText's buffer by convention
constexpr size_t kKeptMessages = 16;
constexpr int32_t kMaxChannels = 256;
constexpr uint32_t kMxcsrFlags = 0x3F;   // sticky exception flags, not state
constexpr uint16_t kX87ControlBits = 0x1F3F;

// The instance whose entry or close is running on this thread: its AEffect's user field
// does not point at us yet (or any more).
thread_local Plugin* tlCurrent = nullptr;

float canary() { return std::bit_cast<float>(kCanaryBits); }
// Compares bits, because a NaN is unequal to itself as a float.
bool isCanary(float f) { return std::bit_cast<uint32_t>(f) == kCanaryBits; }

// Text beyond 511 characters is cut off, which bounds messages that quote a plug-in's own text.
std::string format(const char* fmt, auto... args)
{
    char text[512];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// The capacity includes the terminator and must be at least 1: with 64, at most 63 characters are
// copied. A null target is ignored.
void copyText(void* ptr, const std::string& text, size_t capacity)
{
    if (!ptr)
        return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
}

} // namespace

const char* violationKindName(ViolationKind kind)
{
    switch (kind) {
    case ViolationKind::OutputOverrun: return "output overrun";
    case ViolationKind::OutputNotWritten: return "output not written";
    case ViolationKind::MxcsrChanged: return "MXCSR changed";
    case ViolationKind::X87Changed: return "x87 control word changed";
    case ViolationKind::AudioAllocation: return "heap call on the audio thread";
    case ViolationKind::BadString: return "unterminated text";
    case ViolationKind::BadEvent: return "malformed event";
    }
    return "?";
}

// Channels grow but do not shrink, so after a large block a small one has more than kCanaryFrames
// guarded floats behind it. The pointers are fetched again each time because growing may move the
// memory.
void Plugin::Buffers::resize(int32_t channels, int32_t frames)
{
    const size_t length = static_cast<size_t>(frames) + kCanaryFrames;
    storage.resize(static_cast<size_t>(std::max(channels, 0)));
    for (auto& channel : storage)
        if (channel.size() < length)
            channel.resize(length);
    pointers.resize(storage.size());
    for (size_t c = 0; c < storage.size(); ++c)
        pointers[c] = storage[c].data();
}

// Returns null on failure, with the reason in error if one was given. An early return destroys the
// half-built Plugin, whose destructor skips effClose while effect_ is null and closes the library
// if library_ has been set.
std::unique_ptr<Plugin> Plugin::load(const std::string& path, const HostConfig& config, std::string* error)
{
    auto fail = [&](std::string why) -> std::unique_ptr<Plugin> {
        if (error)
            *error = path + ": " + why;
        return nullptr;
    };
    std::unique_ptr<Plugin> plugin(new Plugin());
    plugin->config_ = config;
    plugin->path_ = path;

    // RTLD_NOW makes an unresolved symbol fail here with a message and not in the middle of a
    // later call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        return fail(why ? why : "cannot be loaded");
    }
    using Entry = AEffect* (*)(HostCallback);
    const char* name = "VSTPluginMain";
    void* symbol = dlsym(library, name);
    if (!symbol) {
        // Older VST 2 plug-ins export their entry under this name.
        name = "main";
        symbol = dlsym(library, name);
    }
    if (!symbol) {
        dlclose(library);
        return fail("exports neither VSTPluginMain nor main");
    }
    plugin->library_ = library;
    plugin->entryName_ = name;
    // The entry may already ask for the time, so the record has to be filled before the call. This
    // also runs config_.editTime once before any block.
    plugin->updateTimeInfo();

    tlCurrent = plugin.get();
    AEffect* effect = reinterpret_cast<Entry>(symbol)(&Plugin::hostCallback);
    tlCurrent = nullptr;
    if (!effect)
        return fail(std::string(name) + " returned no effect");
    // The magic is tested first: without it the other fields mean nothing. The channel limits keep
    // a corrupt record from causing huge buffer allocations later.
    const char* broken = effect->magic != kEffectMagic ? "the effect record lacks the 'VstP' magic"
                         : !effect->dispatcher || !effect->setParameter || !effect->getParameter
                             ? "the effect record lacks a dispatcher or parameter function"
                         : effect->numInputs < 0 || effect->numInputs > kMaxChannels || effect->numOutputs < 0 ||
                                 effect->numOutputs > kMaxChannels
                             ? "the effect record has implausible channel counts"
                             : nullptr;
    if (broken) {
        // Such a record cannot be closed safely: leave the instance and its library alone.
        plugin->library_ = nullptr;
        return fail(broken);
    }
    // Must precede effOpen: tlCurrent is null again, so callbacks made while opening find their
    // instance through this field.
    effect->user = plugin.get();
    plugin->effect_ = effect;
    plugin->dispatch(effOpen);
    return plugin;
}

// Tears down in reverse order: suspend if still running, close the effect, then unload the
// library. The library goes last because the dispatcher's code lives in it.
Plugin::~Plugin()
{
    if (effect_) {
        if (resumed_)
            suspend();
        // The plug-in may give up its effect record while closing, so callbacks in that phase must
        // not depend on the user field.
        tlCurrent = this;
        effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
        tlCurrent = nullptr;
    }
#ifndef ORVAN_SANITIZED
    if (library_)
        dlclose(library_);
#endif
    // Sanitizer builds keep the library mapped, so that a leak report can name its module.
}

intptr_t Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void Plugin::setSampleRate(float rate)
{
    // Stored before the dispatch, so a plug-in that asks for the rate from inside the call gets
    // the new one. setBlockSize keeps the same order.
    sampleRate_ = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Plugin::setBlockSize(int32_t frames)
{
    blockSize_ = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void Plugin::resume()
{
    dispatch(effMainsChanged, 0, 1);
    resumed_ = true;
}

void Plugin::suspend()
{
    dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

// Offers a buffer larger than the interface's limit, so an overlong text can be captured whole and
// reported. With a limit of 8, a 9-character text is returned unchanged with a warning that 7 are
// allowed. The limit counts the terminator.
std::string Plugin::queryText(int32_t opcode, int32_t index, size_t limit)
{
    // The non-zero fill means a terminator found after written text came from the plug-in. The
    // zero in the first byte makes an opcode that writes nothing read as empty text.
    std::vector<char> buffer(kTextBuffer, kTextFill);
    buffer[0] = 0;
    dispatch(opcode, index, 0, buffer.data());
    const void* end = std::memchr(buffer.data(), 0, buffer.size());
    if (!end) {
        addViolation(ViolationKind::BadString,
                     format("opcode %d (index %d) wrote no terminator within %zu bytes", opcode, index, kTextBuffer));
        // Without a terminator the length has to be given explicitly.
        return std::string(buffer.data(), buffer.size());
    }
    std::string text(buffer.data());
    if (text.size() >= limit)
        addWarning(format("opcode %d (index %d) gave %zu characters, the interface allows %zu: \"%s\"", opcode,
                          index, text.size(), limit - 1, text.c_str()));
    return text;
}

std::string Plugin::effectName() { return queryText(effGetEffectName, 0, kVstMaxEffectNameLen); }
std::string Plugin::vendorString() { return queryText(effGetVendorString, 0, kVstMaxVendorStrLen); }
std::string Plugin::productString() { return queryText(effGetProductString, 0, kVstMaxProductStrLen); }
std::string Plugin::errorText() { return queryText(effGetErrorText, 0, kErrorTextLimit); }
int32_t Plugin::vendorVersion() { return static_cast<int32_t>(dispatch(effGetVendorVersion)); }
int32_t Plugin::vstVersion() { return static_cast<int32_t>(dispatch(effGetVstVersion)); }
int32_t Plugin::plugCategory() { return static_cast<int32_t>(dispatch(effGetPlugCategory)); }
int32_t Plugin::tailSize() { return static_cast<int32_t>(dispatch(effGetTailSize)); }

intptr_t Plugin::canDo(const std::string& what)
{
    // The dispatcher takes a non-const pointer, so the plug-in gets a terminated copy of its own
    // and not the caller's string.
    std::vector<char> text(what.begin(), what.end());
    text.push_back(0);
    return dispatch(effCanDo, 0, 0, text.data());
}

std::string Plugin::parameterName(int32_t index) { return queryText(effGetParamName, index, kVstMaxParamStrLen); }
std::string Plugin::parameterDisplay(int32_t index) { return queryText(effGetParamDisplay, index, kVstMaxParamStrLen); }
std::string Plugin::parameterLabel(int32_t index) { return queryText(effGetParamLabel, index, kVstMaxParamStrLen); }

bool Plugin::parameterProperties(int32_t index, VstParameterProperties& out)
{
    // Cleared first, so fields the plug-in leaves alone read as zero.
    out = {};
    return dispatch(effGetParameterProperties, index, 0, &out) != 0;
}

bool Plugin::canBeAutomated(int32_t index) { return dispatch(effCanBeAutomated, index) != 0; }
float Plugin::getParameter(int32_t index) { return effect_->getParameter(effect_, index); }
void Plugin::setParameter(int32_t index, float value) { effect_->setParameter(effect_, index, value); }
std::string Plugin::programName() { return queryText(effGetProgramName, 0, kVstMaxProgNameLen); }

void Plugin::setProgramName(const std::string& name)
{
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    dispatch(effSetProgramName, 0, 0, text.data());
}

bool Plugin::outputProperties(int32_t index, VstPinProperties& out)
{
    out = {};
    return dispatch(effGetOutputProperties, index, 0, &out) != 0;
}

bool Plugin::inputProperties(int32_t index, VstPinProperties& out)
{
    out = {};
    return dispatch(effGetInputProperties, index, 0, &out) != 0;
}

// Index 1 asks for the current program and 0 for the whole bank. The plug-in keeps ownership of
// the memory it points to, so the bytes are copied out at once; a size of zero or less, or a null
// pointer, gives an empty result.
std::vector<uint8_t> Plugin::getChunk(bool preset)
{
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t Plugin::setChunk(const std::vector<uint8_t>& data, bool preset)
{
    std::vector<uint8_t> copy = data; // the plug-in may read it until the call returns only
    return dispatch(effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(copy.size()), copy.data());
}

// Keeps timeline_ sorted by position, which deliverEvents relies on. upper_bound inserts behind
// entries of equal position, so simultaneous events go out in the order they were scheduled.
void Plugin::scheduleMidi(int64_t samplePosition, uint8_t status, uint8_t data1, uint8_t data2)
{
    TimedMidi event{samplePosition, {status, data1, data2, 0}};
    auto at = std::upper_bound(timeline_.begin(), timeline_.end(), samplePosition,
                               [](int64_t p, const TimedMidi& e) { return p < e.position; });
    timeline_.insert(at, event);
}

// The offset counts from the start of the next block to be processed; a negative one is treated as
// 0.
void Plugin::sendMidi(int64_t offset, uint8_t status, uint8_t data1, uint8_t data2)
{
    scheduleMidi(position_ + std::max<int64_t>(offset, 0), status, data1, data2);
}

// Values are masked and not clamped: key 128 becomes 0 and channel 16 becomes 0. A resulting
// velocity of 0 means note-off in MIDI.
void Plugin::noteOn(int64_t offset, int key, int velocity, int channel)
{
    sendMidi(offset, static_cast<uint8_t>(0x90 | (channel & 15)), static_cast<uint8_t>(key & 127),
             static_cast<uint8_t>(velocity & 127));
}

void Plugin::noteOff(int64_t offset, int key, int velocity, int channel)
{
    sendMidi(offset, static_cast<uint8_t>(0x80 | (channel & 15)), static_cast<uint8_t>(key & 127),
             static_cast<uint8_t>(velocity & 127));
}

void Plugin::controlChange(int64_t offset, int number, int value, int channel)
{
    sendMidi(offset, static_cast<uint8_t>(0xB0 | (channel & 15)), static_cast<uint8_t>(number & 127),
             static_cast<uint8_t>(value & 127));
}

void Plugin::pitchBend(int64_t offset, int value, int channel)
{
    // Centres the signed value on 8192 and splits it into 7-bit halves, low one first: 0 is sent
    // as 0, 64 and 8191 as 127, 127.
    const int raw = std::clamp(value, -8192, 8191) + 8192;
    sendMidi(offset, static_cast<uint8_t>(0xE0 | (channel & 15)), static_cast<uint8_t>(raw & 127),
             static_cast<uint8_t>(raw >> 7));
}

// The accumulating process is used on request, and also when the plug-in lacks either the
// replacing flag or the function itself.
bool Plugin::accumulating() const
{
    return accumulating_ || !(effect_->flags & effFlagsCanReplacing) || !effect_->processReplacing;
}

// Derives the record from position_, the sample the next block starts at. At 44100 Hz and 120 bpm,
// position 44100 is 1 s and thus 2 quarter notes after startPpq. Position arithmetic uses the
// host's rate even if timeInfoSampleRate puts another one into the record.
void Plugin::updateTimeInfo()
{
    VstTimeInfo t{};
    const double seconds = sampleRate_ > 0 ? static_cast<double>(position_) / sampleRate_ : 0.0;
    t.samplePos = static_cast<double>(position_);
    t.sampleRate = config_.timeInfoSampleRate.value_or(sampleRate_);
    t.nanoSeconds = seconds * 1e9;
    t.tempo = config_.tempo;
    t.ppqPos = config_.startPpq + seconds * config_.tempo / 60.0;
    t.timeSigNumerator = config_.timeSigNumerator;
    t.timeSigDenominator = config_.timeSigDenominator;
    // Bar length in quarter notes: 6/8 gives 4 * 6 / 8 = 3, so ppqPos 7 lies in the bar starting
    // at 6.
    const double bar = config_.timeSigDenominator > 0 ? 4.0 * config_.timeSigNumerator / config_.timeSigDenominator : 4.0;
    t.barStartPos = bar > 0 ? std::floor(t.ppqPos / bar) * bar : 0.0;
    t.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (config_.playing)
        t.flags |= kVstTransportPlaying;
    if (block_ == 0)
        t.flags |= kVstTransportChanged;
    // Runs last, so a script can override any field computed above.
    if (config_.editTime)
        config_.editTime(t);
    timeInfo_ = t;
}

// Hands over events that start before the end of this block. With position 512 and 256 frames, an
// event at 700 goes out with deltaFrames 188, while one at 768 waits for the next block. Events
// whose position has already passed are sent with delta 0.
void Plugin::deliverEvents(int32_t frames)
{
    const int64_t end = position_ + frames;
    size_t count = 0;
    while (count < timeline_.size() && timeline_[count].position < end)
        ++count;
    // The events and the list are members because the plug-in may keep the pointers until the
    // audio call that follows. Both are sized before addresses are taken, and outside audioCall so
    // that their allocations are not counted.
    blockEvents_.assign(count, VstMidiEvent{});
    // Two pointer-sized slots hold the fields ahead of the event pointers; using pointers as
    // elements also gives the record its alignment.
    eventList_.assign(2 + count, nullptr);
    auto* list = reinterpret_cast<VstEvents*>(eventList_.data());
    list->numEvents = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        VstMidiEvent& e = blockEvents_[i];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = static_cast<int32_t>(std::max<int64_t>(timeline_[i].position - position_, 0));
        e.flags = kVstMidiEventIsRealtime;
        std::memcpy(e.midiData, timeline_[i].bytes.data(), 3);
        list->events[i] = reinterpret_cast<VstEvent*>(&e);
    }
    // The entries have been copied into blockEvents_, so they can be removed before the plug-in
    // sees the list.
    timeline_.erase(timeline_.begin(), timeline_.begin() + static_cast<std::ptrdiff_t>(count));
    if (count > 0)
        audioCall("processEvents", [&] { effect_->dispatcher(effect_, effProcessEvents, 0, 0, list, 0.0f); });
}

// Runs one call into the plug-in under the configured floating-point state and compares that state
// and the heap counts afterwards. The host's own state is saved first and restored before anything
// is reported. The name in what appears in the messages.
template <class Call> void Plugin::audioCall(const char* what, Call&& call)
{
    const uint32_t hostMxcsr = readMxcsr();
    const uint16_t hostX87 = readX87ControlWord();
    if (config_.mxcsr)
        loadMxcsr(*config_.mxcsr);
    if (config_.x87ControlWord)
        loadX87ControlWord(*config_.x87ControlWord);
    // Read back after loading, so the comparison also works when config_ sets neither value and
    // the thread's own state applies.
    const uint32_t mxcsrBefore = readMxcsr();
    const uint16_t x87Before = readX87ControlWord();
    AllocationCounts counts;
    inAudioCall_ = true;
    {
        // The scope encloses the call and nothing else: building the messages below allocates and
        // must not be charged to the plug-in.
        AllocationScope scope;
        call();
        counts = scope.counts();
    }
    inAudioCall_ = false;
    const uint32_t mxcsrAfter = readMxcsr();
    const uint16_t x87After = readX87ControlWord();
    loadMxcsr(hostMxcsr);
    loadX87ControlWord(hostX87);

    // Arithmetic sets the sticky exception flags as a matter of course, so they are masked out of
    // the comparison.
    if ((mxcsrBefore & ~kMxcsrFlags) != (mxcsrAfter & ~kMxcsrFlags))
        addViolation(ViolationKind::MxcsrChanged,
                     format("%s returned with MXCSR 0x%04X, called with 0x%04X", what, mxcsrAfter, mxcsrBefore));
    if ((x87Before & kX87ControlBits) != (x87After & kX87ControlBits))
        addViolation(ViolationKind::X87Changed, format("%s returned with x87 control word 0x%04X, called with 0x%04X",
                                                       what, unsigned(x87After), unsigned(x87Before)));
    if (counts.allocations || counts.frees)
        addViolation(ViolationKind::AudioAllocation,
                     format("%s made %llu allocations and %llu frees", what,
                            static_cast<unsigned long long>(counts.allocations),
                            static_cast<unsigned long long>(counts.frees)));
    audioAllocations_.allocations += counts.allocations;
    audioAllocations_.frees += counts.frees;
}

// Processes one block and moves the song position on by its length. The returned reference is to
// result_, which the next call overwrites. A negative frame count is treated as 0.
const Plugin::Channels& Plugin::processBlock(int32_t frames)
{
    frames = std::max(frames, 0);
    const int32_t numInputs = std::max(effect_->numInputs, 0);
    const int32_t numOutputs = std::max(effect_->numOutputs, 0);
    // At least two silent inputs so that a careless read of inputs[0] finds memory.
    inputs_.resize(std::max(numInputs, 2), frames);
    outputs_.resize(numOutputs, frames);
    for (auto& channel : inputs_.storage)
        std::fill(channel.begin(), channel.end(), 0.0f);
    const bool accumulate = accumulating();
    for (auto& channel : outputs_.storage) {
        // Replacing output starts as canaries, so frames the plug-in skips can be recognised.
        // Accumulating output needs a real number to add to. The tail behind the block is guarded
        // in both modes.
        std::fill(channel.begin(), channel.begin() + frames, accumulate ? config_.accumulateBase : canary());
        std::fill(channel.begin() + frames, channel.end(), canary());
    }

    processing_ = true;
    // The time record must be current before the events go out, since the plug-in may query it
    // from processEvents too.
    updateTimeInfo();
    deliverEvents(frames);
    ProcessProc proc = accumulate ? effect_->process : effect_->processReplacing;
    if (proc) {
        float** in = inputs_.pointers.data();
        float** out = outputs_.pointers.data();
        audioCall(accumulate ? "process" : "processReplacing", [&] { proc(effect_, in, out, frames); });
    } else {
        addWarning("the plug-in has no accumulating process entry");
    }
    // Has to run while processing_ is still set, because addViolation then stores this block's
    // number and not -1.
    checkOutputs(frames);
    processing_ = false;

    // Copies just the block's frames, leaving the guard values behind.
    result_.resize(static_cast<size_t>(numOutputs));
    for (size_t c = 0; c < result_.size(); ++c)
        result_[c].assign(outputs_.storage[c].begin(), outputs_.storage[c].begin() + frames);
    position_ += frames;
    ++block_;
    return result_;
}

// Looks for damaged canaries behind the block and, in replacing mode, for surviving ones inside
// it. Accumulating mode skips the second check because its buffers began with accumulateBase.
void Plugin::checkOutputs(int32_t frames)
{
    const bool replacing = !accumulating();
    for (size_t c = 0; c < outputs_.storage.size(); ++c) {
        const auto& channel = outputs_.storage[c];
        for (size_t i = static_cast<size_t>(frames); i < channel.size(); ++i)
            if (!isCanary(channel[i])) {
                addViolation(ViolationKind::OutputOverrun,
                             format("output %zu written at frame %zu of a %d-frame call", c, i, frames));
                // One report per channel is enough; an overrun usually spans many frames.
                break;
            }
        if (!replacing)
            continue;
        size_t unwritten = 0, first = 0;
        // The increment takes place just for frames still holding the canary, so first keeps the
        // index of the earliest one.
        for (size_t i = 0; i < static_cast<size_t>(frames); ++i)
            if (isCanary(channel[i]) && unwritten++ == 0)
                first = i;
        if (unwritten)
            addViolation(ViolationKind::OutputNotWritten,
                         format("output %zu: %zu of %d frames left unwritten, the first at %zu", c, unwritten, frames, first));
    }
}

// Splits the request into blocks of the configured size, or 512 if none is set, with a shorter one
// at the end: 1000 frames become 512 and 488. Each block's result is appended at once, before the
// next call overwrites it. A count of zero or less yields empty channels.
Plugin::Channels Plugin::renderFrames(int64_t frames)
{
    Channels all(static_cast<size_t>(std::max(effect_->numOutputs, 0)));
    for (auto& channel : all)
        channel.reserve(static_cast<size_t>(std::max<int64_t>(frames, 0)));
    const int32_t block = blockSize_ > 0 ? blockSize_ : 512;
    for (int64_t done = 0; done < frames;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(block, frames - done));
        const Channels& out = processBlock(n);
        for (size_t c = 0; c < all.size(); ++c)
            all[c].insert(all[c].end(), out[c].begin(), out[c].end());
        done += n;
    }
    return all;
}

Plugin::Channels Plugin::renderSeconds(double seconds)
{
    // Rounds to the nearest frame, so 0.5 s at 44100 Hz is 22050 frames; negative durations count
    // as 0.
    return renderFrames(std::llround(std::max(seconds, 0.0) * sampleRate_));
}

// Sums the counters and not the list, so violations whose messages were dropped are included.
size_t Plugin::violationTotal() const
{
    size_t total = 0;
    for (size_t n : kindCounts_)
        total += n;
    return total;
}

void Plugin::clearViolations()
{
    violations_.clear();
    // Resetting the counters also lets addViolation keep messages for each kind again.
    kindCounts_.fill(0);
    warnings_.clear();
    audioAllocations_ = {};
}

// Counts every violation but keeps the text of the first kKeptMessages of each kind, so a fault
// repeated in each block cannot crowd out the others. The block number is -1 outside processBlock.
void Plugin::addViolation(ViolationKind kind, std::string message)
{
    if (kindCounts_[static_cast<size_t>(kind)]++ < kKeptMessages)
        violations_.push_back({kind, processing_ ? block_.load() : -1, std::move(message)});
}

void Plugin::addWarning(std::string message)
{
    // Repeated texts are dropped, and the list stops at 64 entries.
    if (warnings_.size() < 64 && std::find(warnings_.begin(), warnings_.end(), message) == warnings_.end())
        warnings_.push_back(std::move(message));
}

std::vector<AutomationRecord> Plugin::automation() const
{
    // Callbacks may come from other threads, so the reader gets a copy made under the lock, as in
    // edits and outputEvents.
    std::lock_guard lock(recordMutex_);
    return automation_;
}

std::vector<EditRecord> Plugin::edits() const
{
    std::lock_guard lock(recordMutex_);
    return edits_;
}

std::vector<OutputEvent> Plugin::outputEvents() const
{
    std::lock_guard lock(recordMutex_);
    return outputEvents_;
}

int64_t Plugin::callbackCount(int32_t opcode) const
{
    // An opcode outside the table reads as 0, matching answer, which does not count such calls.
    return opcode >= 0 && opcode < static_cast<int32_t>(callbackCounts_.size()) ? callbackCounts_[opcode].load() : 0;
}

void Plugin::clearRecords()
{
    std::lock_guard lock(recordMutex_);
    automation_.clear();
    edits_.clear();
    outputEvents_.clear();
    for (auto& n : callbackCounts_)
        n = 0;
}

// Finds the instance a callback belongs to. The thread's tlCurrent comes first, because the user
// field cannot be relied on while the entry or effClose is running; at other times the effect
// record leads back to the Plugin.
intptr_t Plugin::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    Plugin* plugin = tlCurrent;
    if (!plugin && effect)
        plugin = static_cast<Plugin*>(effect->user);
    if (!plugin) {
        // A call without its instance (another thread before the entry returned): the
        // answers any host gives.
        if (opcode == audioMasterVersion)
            return kVstVersion;
        return 0;
    }
    return plugin->answer(opcode, index, value, ptr, opt);
}

// Answers one request from config_ and the current playback state, and records what tests want to
// look at. Opcodes without a case give 0.
intptr_t Plugin::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    AllocationPause pause; // the host's own bookkeeping is not the plug-in's
    (void)value;
    if (opcode >= 0 && opcode < static_cast<int32_t>(callbackCounts_.size()))
        ++callbackCounts_[opcode];
    switch (opcode) {
    case audioMasterAutomate: {
        std::lock_guard lock(recordMutex_);
        // Stores whether the change came during an audio call, which separates automation made
        // while rendering from the rest.
        automation_.push_back({index, opt, inAudioCall_.load()});
        return 0;
    }
    case audioMasterVersion: return config_.vstVersion;
    case audioMasterCurrentId: return 0;
    case audioMasterIdle: return 0;
    case audioMasterWantMidi: wantMidi_ = true; return 1;
    // Hands out the address of the member, so its contents change when the next block updates the
    // time info.
    case audioMasterGetTime: return config_.provideTime ? reinterpret_cast<intptr_t>(&timeInfo_) : 0;
    case audioMasterProcessEvents: {
        const auto* list = static_cast<const VstEvents*>(ptr);
        if (!list)
            return 0;
        std::lock_guard lock(recordMutex_);
        for (int32_t i = 0; i < list->numEvents; ++i) {
            const VstEvent* e = list->events[i];
            if (!e) {
                addViolation(ViolationKind::BadEvent, format("event %d of %d sent to the host is null", i, list->numEvents));
                // A null entry is reported and passed over, and the rest of the list is still
                // recorded.
                continue;
            }
            // Events of other types are recorded with their MIDI bytes left at zero.
            OutputEvent out{processing_ ? block_.load() : -1, e->type, e->deltaFrames, {}};
            // With the standard 32-byte MIDI record, a byteSize below 24 is reported; the event is
            // recorded all the same.
            if (e->type == kVstMidiType) {
                const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
                std::memcpy(out.midi.data(), m->midiData, 4);
                // Senders give either the whole record or the record without its type and
                // size fields.
                if (e->byteSize < static_cast<int32_t>(sizeof(VstMidiEvent) - 8))
                    addViolation(ViolationKind::BadEvent, format("MIDI event sent with byteSize %d", e->byteSize));
            }
            outputEvents_.push_back(out);
        }
        return 1;
    }
    case audioMasterIOChanged: return 0;
    case audioMasterSizeWindow: return 0;
    // The answer is an integer, so a fractional rate is truncated.
    case audioMasterGetSampleRate: return static_cast<intptr_t>(sampleRate_);
    case audioMasterGetBlockSize: return blockSize_;
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency: return 0;
    case audioMasterGetCurrentProcessLevel: return config_.processLevel;
    case audioMasterGetAutomationState: return 1; // automation off
    case audioMasterGetVendorString: copyText(ptr, config_.vendor, kVstMaxVendorStrLen); return 1;
    case audioMasterGetProductString: copyText(ptr, config_.product, kVstMaxProductStrLen); return 1;
    case audioMasterGetVendorVersion: return config_.vendorVersion;
    case audioMasterCanDo: {
        if (!ptr)
            return 0;
        // The text must be terminated, as the lookup builds a std::string from it; the match is
        // exact, including case.
        auto it = config_.canDo.find(static_cast<const char*>(ptr));
        return it == config_.canDo.end() ? 0 : it->second;
    }
    case audioMasterGetLanguage: return 1; // English
    case audioMasterUpdateDisplay: return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        std::lock_guard lock(recordMutex_);
        // The flag is true for the start of an edit and false for its end, so both share one list
        // in the order they arrived.
        edits_.push_back({index, opcode == audioMasterBeginEdit});
        return 1;
    }
    default: return 0;
    }
}

} // namespace orvan::testhost
