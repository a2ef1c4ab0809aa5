/*
 * Connects a module's stored parameters to a reverb engine behind an adapter that exists only
 * while active. A change is stored, marked as a bit in pending_ and sent by whichever thread gets
 * the engine lock: a caller in flushPending or the audio block in process. The value is read and
 * mapped at sending time, so several waiting changes to one parameter collapse into the latest.
 * Dry and wet skip this path and are sent with each block the engine processes.
 */
#include "engine/reverb/Reverb.h"

#include "engine/reverb/RecursiveLockGuard.h"
#include "platform/FloatingPointGuard.h"


namespace orvan {

namespace {
// The processor's default state: SSE exceptions masked, rounding to nearest, denormals neither
// flushed nor read as zero.
constexpr uint32_t kEngineMxcsr = 0x1F80;
// Indexed by room type; with the 0.2 added in mappedValue, a decay parameter of 1 gives 4.5, 14 or
// 18.
constexpr float kDecayFactor[3] = {4.3f, 13.8f, 17.8f};
} // namespace

Reverb::Reverb()
{
    setName("aareverb");
    setParameterCount(kParameterCount);
    for (int32_t i = 0; i < kParameterCount; ++i)
        Module::setParameter(i, kDefaults[i]);
    setMix(0.5f);
}

Reverb::~Reverb() = default;

bool Reverb::activate()
{
    if (!adapter_) {
        MxcsrGuard mxcsr(kEngineMxcsr);
        adapter_ = ReverbAdapter::create(sampleRate(), blockSize());
        setActiveFlag(adapter_ != nullptr);
        pending_.store(0);
        if (adapter_)
            for (int32_t i = 0; i < kParameterCount; ++i) {
                const float saved = value(i);
                // setParameter drops a value equal to the stored one, so -1, outside the 0..1
                // range, is stored first to force the saved value through to the new engine.
                Module::setParameter(i, -1.0f);
                setParameter(i, saved);
            }
    }
    return isActive();
}

void Reverb::deactivate()
{
    if (!adapter_)
        return;
    adapter_.reset();
    setActiveFlag(false);
}

bool Reverb::setSampleRate(float rate)
{
    if (rate != sampleRate()) {
        Module::setSampleRate(rate);
        if (adapter_) {
            MxcsrGuard mxcsr(kEngineMxcsr);
            adapter_->setSampleRate(rate);
        }
    }
    return isActive();
}

void Reverb::setBlockSize(int32_t frames)
{
    if (frames == blockSize())
        return;
    Module::setBlockSize(frames);
    if (adapter_) {
        MxcsrGuard mxcsr(kEngineMxcsr);
        adapter_->setBlockSize(frames);
    }
}

void Reverb::reset()
{
    if (!adapter_)
        return;
    pending_.fetch_or(kClearRequest);
    flushPending();
}

void Reverb::setParameter(int32_t index, float v)
{
    if (index < 0 || index >= kParameterCount || v == value(index))
        return;
    // Stored before the bit is set, so whoever takes the bit reads the new value.
    Module::setParameter(index, v);
    if (!adapter_)
        return;
    pending_.fetch_or(1u << index);
    flushPending();
}

float Reverb::mappedValue(int32_t index, float p) const
{
    switch (index) {
    case kRoomType: return p;
    case kDecay: {
        // Mapped at extended precision and rounded once to single precision.
        X87ControlGuard x87(X87Precision::Extended, false);
        // The factor follows the type the engine already has, so in a batch the room type, index
        // 0, must go before the decay. With type 1 the default 0.0832 gives 0.0832 x 13.8 + 0.2,
        // about 1.35.
        const int32_t type = adapter_ ? static_cast<int32_t>(adapter_->getParameter(ReverbAdapter::kRoomType) + 0.5f) : 1;
        const long double factor = kDecayFactor[type < 0 ? 0 : type > 2 ? 2 : type];
        return static_cast<float>(static_cast<long double>(p) * factor + static_cast<long double>(0.2f));
    }
    case kPreDelay: return p * 1000.0f;
    case kDamping: return p * 16000.0f;
    case kSize: return p * 41.0f + 2.0f;
    case kModulation: return p;
    case kLowCut: return p * 10000.0f;
    case kHighCut: return p * 20000.0f;
    case kEconomy: return p;
    default: return p;
    }
}

void Reverb::send(int32_t index, float v)
{
    static constexpr int32_t kAdapterIndex[kParameterCount] = {
        ReverbAdapter::kRoomType, ReverbAdapter::kDecay,      ReverbAdapter::kPreDelay,
        ReverbAdapter::kDamping,  ReverbAdapter::kSize,       ReverbAdapter::kModulation,
        ReverbAdapter::kLowCut,   ReverbAdapter::kHighCut,    ReverbAdapter::kQuality,
    };
    adapter_->setParameter(kAdapterIndex[index], mappedValue(index, v));
}

void Reverb::applyPending()
{
    // Taken in one exchange, so a bit set during the sends stays for the next round. The caller
    // must hold the engine lock.
    const uint32_t mask = pending_.exchange(0);
    if (mask & kClearRequest) {
        adapter_->suspend();
        adapter_->resume();
    }
    for (int32_t i = 0; i < kParameterCount; ++i)
        if (mask & (1u << i))
            send(i, value(i));
}

void Reverb::flushPending()
{
    MxcsrGuard mxcsr(kEngineMxcsr);
    // Each pass releases the lock before pending_ is read again, which catches a change whose own
    // try failed in the meantime.
    while (pending_.load() != 0) {
        RecursiveLockGuard lock(adapter_->engine().lock(), RecursiveLockGuard::TryOnly{});
        if (!lock.owns())
            return; // the holder, or the next block, applies it
        applyPending();
    }
}

void Reverb::passInput(float** output, float** input, int32_t frames)
{
    for (int32_t side = 0; side < 2; ++side) {
        // A missing second input is fed from the first. A side whose output already is its input
        // is skipped, as adding would double it.
        const float* in = input[side] ? input[side] : input[0];
        if (output[side] == in)
            continue;
        for (int32_t i = 0; i < frames; ++i)
            output[side][i] += in[i];
    }
}

void Reverb::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!adapter_ || frames <= 0)
        return;
    MxcsrGuard mxcsr(kEngineMxcsr);
    RecursiveLockGuard lock(adapter_->engine().lock(), RecursiveLockGuard::TryOnly{});
    if (!lock.owns() || frames > adapter_->getBlockSize()) {
        passInput(output, input, frames);
        return;
    }
    applyPending();
    adapter_->setParameter(ReverbAdapter::kDry, dry());
    adapter_->setParameter(ReverbAdapter::kWet, wet());
    // One shared side is enough to make both sides replace instead of add.
    const bool inPlace = output[0] == input[0] || (input[1] && output[1] == input[1]);
    if (inPlace)
        adapter_->processReplacing(input, output, frames);
    else
        adapter_->process(input, output, frames);
}

} // namespace orvan
