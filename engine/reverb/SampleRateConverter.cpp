/*
 * Resamples a channel block by block, carrying a fractional read position and the last few source
 * samples over to the next block so that the output runs on across the border. Each block is
 * filtered or copied into the history, interpolated there, and then the position and kept samples
 * move back by the block length. convert() writes straight to its destination, while convertAdd()
 * passes through a ring so that its caller can take a fixed number of samples. Set the rates
 * first, then call allocate() and enable(). The pair forms share work between two channels whose
 * states agree.
 */
#include "engine/reverb/SampleRateConverter.h"

#include "engine/core/CpuLanes.h"
#include "engine/reverb/SampleRateKernels.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvan {

void SampleRateConverter::setSourceRate(float rate)
{
    // Written as a negated test so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0.0f))
        return;
    sourceRate_ = rate;
    // A new rate puts the converter into pass-through until enable() is called again.
    enabled_ = false;
    configure();
}

void SampleRateConverter::setTargetRate(float rate)
{
    if (!(rate > 0.0f))
        return;
    // The latency follows from this rate and enters the ring size, so allocate() has to come after
    // it.
    targetRate_ = rate;
    enabled_ = false;
    configure();
}

void SampleRateConverter::configure()
{
    // The filter runs on source samples and only when the rate goes down, where the larger rate is
    // the source's. From 96000 to 48000 it is designed at 96000 with a cutoff of 24000, and the
    // step is 2.
    filter_.setSampleRate(std::max(sourceRate_, targetRate_));
    filter_.designLowpass(std::min(sourceRate_, targetRate_) * 0.5f, 0.8f);
    step_ = static_cast<double>(sourceRate_) / targetRate_;
    position_ = kStartPosition;
    // In target samples, rounded and then one more: 44100 / 12000 = 3.675 rounds to 4 and gives 5.
    latency_ = static_cast<int32_t>(targetRate_ / 12000.0f + 0.5f) + 1;
}

bool SampleRateConverter::allocate(int32_t largestSource, int32_t largestTarget)
{
    largestSource = std::max(largestSource, 0);
    largestTarget = std::max(largestTarget, 0);
    // Room for the kept samples, one block of new ones and some spare.
    const int32_t historySize = largestSource + 10;
    // One block plus the write position's head start of latency_, and as much again for blocks
    // that give more samples than are taken.
    const int32_t ringSize = largestTarget + 2 * latency_;
    // Storage is only replaced when it grows, so a rebuild at an equal size allocates nothing.
    if (historySize > historyCapacity_) {
        history_.reset(new (std::nothrow) float[static_cast<size_t>(historySize)]);
        // A capacity of zero after a failure makes the next call try again.
        historyCapacity_ = history_ ? historySize : 0;
    }
    if (ringSize > ringCapacity_) {
        ring_.reset(new (std::nothrow) float[static_cast<size_t>(ringSize)]);
        ringCapacity_ = ring_ ? ringSize : 0;
    }
    if (!history_ || !ring_) {
        // With zero sizes convert() clamps every block to nothing, even if one of the two buffers
        // exists.
        largestSource_ = largestTarget_ = ringSize_ = 0;
        return false;
    }
    largestSource_ = largestSource;
    largestTarget_ = largestTarget;
    ringSize_ = ringSize;
    clear();
    return true;
}

void SampleRateConverter::resetRing()
{
    readPosition_ = 0;
    // Writing starts latency_ samples ahead of reading. Those zeros are taken first and cover
    // blocks that give fewer samples than the caller takes. The remainder keeps the index inside
    // the ring if the latency has changed since allocate().
    writePosition_ = ringSize_ > 0 ? latency_ % ringSize_ : 0;
}

void SampleRateConverter::clear()
{
    filter_.clear();
    if (history_)
        std::memset(history_.get(), 0, sizeof(float) * static_cast<size_t>(historyCapacity_));
    if (ring_)
        std::memset(ring_.get(), 0, sizeof(float) * static_cast<size_t>(ringCapacity_));
    // New samples start at index kKept = 4, so starting at 2 puts the first output two source
    // samples before them.
    position_ = kStartPosition;
    resetRing();
}

int32_t SampleRateConverter::fill(const float* source, int32_t n, int32_t limit)
{
    float* h = history_.get();
    if (sourceRate_ > targetRate_)
        filter_.process(source, h + kKept, n);
    else
        std::memcpy(h + kKept, source, sizeof(float) * static_cast<size_t>(n));
    return outputCount(n, limit);
}

int32_t SampleRateConverter::outputCount(int32_t n, int32_t limit) const
{
    // Counts the positions up to n + 1, which leaves two samples after the last one, as the newest
    // is at n + 3. With n = 4, position 2 and step 0.5 this is 3 / 0.5 + 1 = 7 outputs, at 2 to 5.
    // A position already past n + 1 gives none.
    const int32_t count = static_cast<int32_t>((n + 1 - position_) / step_ + 1.0);
    return std::clamp(count, 0, limit);
}

namespace {
// count outputs of C histories on one course of positions, eight at a time where the CPU has
// AVX2, else four.
template <int C>
void interpolateRows(const float* const (&h)[C], double step, double& position, int32_t count, float* const (&out)[C])
{
#if ORVAN_HAVE_AVX2_DISPATCH
    if (avx2LanesEnabled()) {
        if constexpr (C == 1)
            src::interpolateOneAvx2(h, step, position, count, out);
        else
            src::interpolateTwoAvx2(h, step, position, count, out);
        return;
    }
#endif
#if ORVAN_HAVE_SSE2_LANES
    src::interpolateRows<Sse2Lanes, C>(h, step, position, count, out);
#else
    src::interpolateRows<float, C>(h, step, position, count, out);
#endif
}
} // namespace

void SampleRateConverter::interpolate(double& position, int32_t count, float* out) const
{
    interpolateRows<1>({history_.get()}, step_, position, count, {out});
}

bool SampleRateConverter::sameCourse(const SampleRateConverter& o) const
{
    // Exact comparison is intended: one shared run of positions gives both channels their own bits
    // only if the starting values are identical. Filter and history contents may differ.
    return enabled_ == o.enabled_ && sourceRate_ == o.sourceRate_ && targetRate_ == o.targetRate_ &&
           step_ == o.step_ && position_ == o.position_ && largestSource_ == o.largestSource_ &&
           largestTarget_ == o.largestTarget_ && ringSize_ == o.ringSize_ && writePosition_ == o.writePosition_ &&
           readPosition_ == o.readPosition_ && history_ && o.history_;
}

void SampleRateConverter::finish(double start, int32_t count, int32_t n)
{
    // Computed from the start and the count, not from the position the kernel advanced. With start
    // 2, step 0.5, 7 outputs and n = 4 the next block starts at 5.5 - 4 = 1.5.
    position_ = start + count * step_ - n;
    if (position_ < 1.0) // only after a clamped count: the oldest kept sample is index 0
        position_ = 1.0;
    float* h = history_.get();
    // The newest samples, at n to n + 3, become indices 0 to 3, matching the position's shift by
    // n. The ranges overlap when n is below 4, hence memmove.
    std::memmove(h, h + n, sizeof(float) * kKept);
}

int32_t SampleRateConverter::convert(const float* source, float* destination, int32_t n)
{
    if (passThrough()) {
        // Pass-through is also held to the allocated target size, so it copies nothing before
        // allocate().
        n = std::clamp(n, 0, largestTarget_);
        std::memmove(destination, source, sizeof(float) * static_cast<size_t>(n));
        return n;
    }
    if (!history_)
        return 0;
    n = std::clamp(n, 0, largestSource_);
    fill(source, n, largestTarget_);
    return convertFilled(n, destination);
}

int32_t SampleRateConverter::convertFilled(int32_t n, float* destination)
{
    const int32_t count = outputCount(n, largestTarget_);
    const double start = position_;
    double p = start;
    interpolate(p, count, destination);
    finish(start, count, n);
    return count;
}

int32_t SampleRateConverter::convertPair(SampleRateConverter& a, SampleRateConverter& b, const float* sourceA,
                                         const float* sourceB, float* destinationA, float* destinationB, int32_t n)
{
    // The shared filter pass skips the clamping in convert(), so n must already be in range for
    // both converters; otherwise each goes its own way.
    const auto filters = [n](const SampleRateConverter& c) {
        return !c.passThrough() && c.history_ && c.sourceRate_ > c.targetRate_ && n >= 0 && n <= c.largestSource_;
    };
    if (!filters(a) || !filters(b)) {
        const int32_t count = a.convert(sourceA, destinationA, n);
        b.convert(sourceB, destinationB, n);
        return count;
    }
    CrossfadeBiquad::processPair(a.filter_, b.filter_, sourceA, sourceB, a.history_.get() + kKept,
                                 b.history_.get() + kKept, n);
    // The filters have already run here, so converters at different positions continue from their
    // filled histories and must not go through convert() again.
    if (!a.sameCourse(b)) {
        const int32_t count = a.convertFilled(n, destinationA);
        b.convertFilled(n, destinationB);
        return count;
    }
    const int32_t count = a.outputCount(n, a.largestTarget_);
    const double start = a.position_;
    double p = start;
    interpolateRows<2>({a.history_.get(), b.history_.get()}, a.step_, p, count, {destinationA, destinationB});
    a.finish(start, count, n);
    b.finish(start, count, n);
    return count;
}

void SampleRateConverter::convertAdd(const float* source, int32_t n, float* destination, int32_t m)
{
    if (passThrough()) {
        // Without conversion the ring and its latency are bypassed, and samples beyond the shorter
        // length are dropped.
        const int32_t count = std::min(n, m);
        for (int32_t i = 0; i < count; ++i)
            destination[i] += source[i];
        return;
    }
    if (!history_ || !ring_ || ringSize_ <= 0)
        return;
    n = std::clamp(n, 0, largestSource_);
    const int32_t count = fill(source, n, ringSize_);
    const double start = position_;
    double p = start;
    // Up to the ring's end, then on from its start.
    const int32_t first = std::min(count, ringSize_ - writePosition_);
    float* ring = ring_.get();
    // p carries over, so the second call continues where the first stopped.
    interpolate(p, first, ring + writePosition_);
    interpolate(p, count - first, ring);
    advanceWrite(count, first);
    finish(start, count, n);
    // Taken after the write, so this block's own output is available if the latency runs short.
    take(destination, m);
}

void SampleRateConverter::convertAddPair(SampleRateConverter& a, SampleRateConverter& b, const float* sourceA,
                                         const float* sourceB, int32_t n, float* destinationA, float* destinationB,
                                         int32_t m)
{
    // Checking a is enough for most conditions because sameCourse() makes b's rates, sizes and
    // indices equal. It does not compare the ring pointers, so b's is tested separately.
    if (a.passThrough() || !a.ring_ || a.ringSize_ <= 0 || !a.sameCourse(b) || !b.ring_ || n < 0 ||
        n > a.largestSource_) {
        a.convertAdd(sourceA, n, destinationA, m);
        b.convertAdd(sourceB, n, destinationB, m);
        return;
    }
    if (a.sourceRate_ > a.targetRate_) {
        CrossfadeBiquad::processPair(a.filter_, b.filter_, sourceA, sourceB, a.history_.get() + kKept,
                                     b.history_.get() + kKept, n);
    } else {
        std::memcpy(a.history_.get() + kKept, sourceA, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(b.history_.get() + kKept, sourceB, sizeof(float) * static_cast<size_t>(n));
    }
    const int32_t count = a.outputCount(n, a.ringSize_);
    const double start = a.position_;
    double p = start;
    const int32_t first = std::min(count, a.ringSize_ - a.writePosition_);
    float* const ringA = a.ring_.get();
    float* const ringB = b.ring_.get();
    interpolateRows<2>({a.history_.get(), b.history_.get()}, a.step_, p, first,
                       {ringA + a.writePosition_, ringB + b.writePosition_});
    interpolateRows<2>({a.history_.get(), b.history_.get()}, a.step_, p, count - first, {ringA, ringB});
    for (SampleRateConverter* c : {&a, &b}) {
        c->advanceWrite(count, first);
        c->finish(start, count, n);
    }
    a.take(destinationA, m);
    b.take(destinationB, m);
}

// After count outputs written, first of them up to the ring's end.
void SampleRateConverter::advanceWrite(int32_t count, int32_t first)
{
    // In a ring of 10 with the write position at 8, 5 outputs split into 2 and 3 and leave it at
    // 3; just 2 outputs reach 10, which becomes 0.
    writePosition_ = count - first > 0 ? count - first : writePosition_ + first;
    if (writePosition_ >= ringSize_)
        writePosition_ = 0;
}

// Adds m ring samples into destination, up to the ring's end, then on from its start; each
// sample taken is cleared.
void SampleRateConverter::take(float* destination, int32_t m)
{
    float* const ring = ring_.get();
    // A request larger than the ring leaves the rest of the destination unchanged.
    m = std::clamp(m, 0, ringSize_);
    const auto add = [ring, destination](int32_t from, int32_t to, int32_t length) {
        int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
        for (; i + 4 <= length; i += 4) {
            (Sse2Lanes::load(destination + to + i) + Sse2Lanes::load(ring + from + i)).store(destination + to + i);
            // Clearing means that reading past the written samples adds silence, not old output a
            // second time.
            Sse2Lanes::zero().store(ring + from + i);
        }
#endif
        for (; i < length; ++i) {
            destination[to + i] += ring[from + i];
            ring[from + i] = 0.0f;
        }
    };
    const int32_t before = std::min(m, ringSize_ - readPosition_);
    add(readPosition_, 0, before);
    add(0, before, m - before);
    readPosition_ = m - before > 0 ? m - before : readPosition_ + before;
    if (readPosition_ >= ringSize_)
        readPosition_ = 0;
}

} // namespace orvan
