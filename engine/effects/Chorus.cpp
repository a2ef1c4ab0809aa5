#include "engine/effects/Chorus.h"

#include "engine/effects/InsertMix.h"
#include "engine/effects/UnitMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace orvan {

namespace {

constexpr float kLineSeconds = 0.03f;
constexpr float kGlideSeconds = 0.1f; // a changed delay closes 255/256 of the distance
constexpr float kRampRate = 330.0f;   // wet and dry gains move at 330 / sample rate per sample
constexpr float kRampArrived = 1e-6f;
constexpr int32_t kDefaultWorkFrames = 512;
constexpr float kFlangerFeedback = -0.9f;

struct Defaults {
    Chorus::Parameter index;
    float value;
};
constexpr Defaults kDefaults[] = {
    {Chorus::kLeftDelay, 1.0f},  {Chorus::kLeftRate, 0.1f},   {Chorus::kLeftDepth, 0.9f},
    {Chorus::kLeftFeedback, 0.0f}, {Chorus::kRightDelay, 0.8f}, {Chorus::kRightRate, 0.12f},
    {Chorus::kRightDepth, 1.0f}, {Chorus::kRightFeedback, 0.0f}, {Chorus::kBothDelays, 1.0f},
    {Chorus::kBothRates, 0.1f},  {Chorus::kBothDepths, 0.9f},  {Chorus::kBothFeedbacks, 0.0f},
};

// How a mode shapes a line from the side's parameters (delay p, rate r, depth d):
// rate = rateScale (r^2 + 0.01) / sample rate, depth = L d depthShare,
// offset = L (delayShare p + delayBase), feedback = feedbackScale x feedback.
struct LineShape {
    float rateScale, depthShare, delayShare, delayBase, feedbackScale;
};
constexpr LineShape kChorusShape{3.0f, 0.5f, 0.49f, 0.01f, 1.0f};
constexpr LineShape kFlangerShape{1.0f, 0.05f, 0.045f, 0.005f, kFlangerFeedback};

struct Routing {
    int32_t lines; // lines 0 .. lines - 1 run
    bool mono;     // they take (L + R) / 2, else the left lines L and the right lines R
};
// Indexed by mode; mode 2 runs nothing.
constexpr Routing kRoutings[] = {
    {4, true}, {4, false}, {0, false}, {6, true}, {2, true}, {2, false},
};

// Phases in 0..1 as 32-bit fractions of a cycle and back (to the 24 bits a float holds).
inline uint32_t phaseWord(float x) { return static_cast<uint32_t>(static_cast<double>(x) * 4294967296.0); }
inline float phaseValue(uint32_t w) { return static_cast<float>(static_cast<int32_t>(w >> 8)) * (1.0f / 16777216.0f); }

bool isFlanger(int32_t mode) { return mode == Chorus::kMonoFlanger || mode == Chorus::kStereoFlanger; }

} // namespace

Chorus::Chorus(Mode mode)
{
    setName("chorus");
    setParameterCount(kParameterCount);
    setMix(0.3f);
    Module::setParameter(kPhaseOffset, 1.0f);
    setParameter(kMode, static_cast<float>(mode));
    for (const Defaults& d : kDefaults)
        Module::setParameter(d.index, d.value);
    work_ = new (std::nothrow) float[2 * kDefaultWorkFrames]();
    workFrames_ = work_ ? kDefaultWorkFrames : 0;
}

Chorus::~Chorus()
{
    freeLines();
    delete[] work_;
}

bool Chorus::activate()
{
    wanted_.store(true, std::memory_order_relaxed);
    if (isActive())
        return true;
    const float rate = sampleRate();
    const int32_t length = truncToRange(kLineSeconds * rate, 0, 1 << 24);
    if (length < 2)
        return false;
    bool allocated = true;
    for (Line& l : lines_)
        allocated = allocated && l.delay.allocate(length);
    if (!allocated) {
        freeLines();
        return false;
    }
    const float glide = 1.0f - static_cast<float>(std::pow(1.0 / 256.0, 1.0 / (kGlideSeconds * rate)));
    for (Line& l : lines_)
        l.delay.setGlideCoefficient(glide);
    if (spreadPending_.exchange(false, std::memory_order_acquire))
        spreadPhases(truncToRange(value(kMode), 0, kStereoFlanger), value(kPhaseOffset));
    setActiveFlag(true);
    return true;
}

void Chorus::deactivate()
{
    wanted_.store(false, std::memory_order_relaxed);
    freeLines();
    setActiveFlag(false);
}

void Chorus::freeLines()
{
    for (Line& l : lines_)
        l.delay.free();
}

void Chorus::reset()
{
    for (Line& l : lines_) {
        l.delay.clear();
        l.phase = 0;
    }
    rampsInitialised_ = false;
    if (!isActive())
        return;
    const int32_t mode = truncToRange(value(kMode), 0, kStereoFlanger);
    spreadPhases(mode, mode > kOff ? 0.0f : value(kPhaseOffset));
}

void Chorus::spreadPhases(int32_t mode, float offset)
{
    const int32_t voices = voicesOf(mode);
    for (int32_t pair = 0; pair < voices; ++pair) {
        const float first = wrapPhase(static_cast<float>(pair) / static_cast<float>(2 * voices));
        lines_[2 * pair].phase = phaseWord(first);
        lines_[2 * pair + 1].phase = phaseWord(wrapPhase(first * (offset + 1.0f)));
    }
}

bool Chorus::setSampleRate(float rate)
{
    if (rate == sampleRate())
        return true;
    Module::setSampleRate(rate);
    if (isActive() || wanted_.load(std::memory_order_relaxed)) {
        setActiveFlag(false);
        activate();
    }
    return true;
}

void Chorus::setBlockSize(int32_t frames)
{
    Module::setBlockSize(frames);
    if (frames <= 0 || frames == workFrames_)
        return;
    // A failed allocation keeps the old buffer: process() then works in pieces of its size.
    float* fresh = new (std::nothrow) float[2 * static_cast<size_t>(frames)]();
    if (!fresh)
        return;
    delete[] work_;
    work_ = fresh;
    workFrames_ = frames;
}

void Chorus::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    const bool both = index >= kBothDelays && index <= kBothFeedbacks;
    const int32_t left = kLeftDelay + (index - kBothDelays), right = kRightDelay + (index - kBothDelays);
    // Unchanged only when what the value sets already holds it: a "both" value may equal its
    // own slot while the sides it sets differ.
    const bool unchanged = Module::value(index) == value
        && (!both || (Module::value(left) == value && Module::value(right) == value));
    if (isActive() && unchanged)
        return;
    Module::setParameter(index, value);
    if (both) {
        Module::setParameter(left, value);
        Module::setParameter(right, value);
    }
    if (index == kMode)
        spreadPending_.store(true, std::memory_order_release);
}

void Chorus::configureLines(int32_t mode)
{
    const LineShape& shape = isFlanger(mode) ? kFlangerShape : kChorusShape;
    const float rate = sampleRate();
    const float stepRatio = mode == kEnsemble ? 1.0f - value(kPhaseOffset) * 0.5f : 1.0f;
    float pairScale = 1.0f;
    for (int32_t i = 0; i < kLines; ++i) {
        Line& l = lines_[i];
        const int32_t side = (i & 1) * (kRightDelay - kLeftDelay);
        const float length = static_cast<float>(l.delay.length());
        const float r = value(kLeftRate + side);
        l.step = phaseWord(clampToRange(shape.rateScale * (r * r + 0.01f) / rate * pairScale, 0.0f, 0.5f));
        l.depth = length * value(kLeftDepth + side) * shape.depthShare;
        l.offset = length * (shape.delayShare * value(kLeftDelay + side) + shape.delayBase);
        l.delay.setFeedback(shape.feedbackScale * value(kLeftFeedback + side));
        if (i & 1)
            pairScale *= stepRatio;
    }
}

// In pieces of kPiece frames: the mono sum once, then per line the sweep's targets
// (q = |2 phase - 1| from the phase before the step, target = q (2 - q) depth + offset), over
// which the line runs.
void Chorus::runLines(int32_t mode, float** input, float** echoes, int32_t frames)
{
    constexpr int32_t kPiece = 64;
    float targets[kPiece], mono[kPiece];
    const Routing& routing = kRoutings[mode];
    for (int32_t start = 0; start < frames; start += kPiece) {
        const int32_t n = std::min(kPiece, frames - start);
        if (routing.mono)
            for (int32_t i = 0; i < n; ++i)
                mono[i] = 0.5f * (input[0][start + i] + input[1][start + i]);
        for (int32_t k = 0; k < routing.lines; ++k) {
            Line& line = lines_[k];
            const float depth = line.depth, offset = line.offset;
            // The phase is a 32-bit fraction of a cycle, which wraps by itself: each sample's
            // phase comes from the piece's start without waiting on the one before, and where
            // the host splits its blocks changes nothing.
            const uint32_t phase = line.phase, step = line.step;
            for (int32_t i = 0; i < n; ++i) {
                const float before = phaseValue(phase + static_cast<uint32_t>(i) * step);
                const float q = std::fabs(2.0f * before - 1.0f);
                targets[i] = q * (2.0f - q) * depth + offset;
            }
            line.phase = phase + static_cast<uint32_t>(n) * step;
            const float* x = routing.mono ? mono : input[k & 1] + start;
            line.delay.sweep(targets, x, echoes[k & 1] + start, n);
        }
    }
}

void Chorus::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!isActive() || insertChannels(output, input) < 2 || frames <= 0 || workFrames_ <= 0)
        return;
    if (spreadPending_.exchange(false, std::memory_order_acquire))
        spreadPhases(truncToRange(value(kMode), 0, kStereoFlanger), value(kPhaseOffset));
    const int32_t mode = truncToRange(value(kMode), -1, kStereoFlanger + 1);
    if (mode < kMonoChorus || mode > kStereoFlanger || kRoutings[mode].lines == 0)
        return;
    configureLines(mode);

    const float wetTarget = wet();
    const float dryTarget = dryTerm(output, input, dry());
    if (!rampsInitialised_) {
        currentWet_ = wetTarget;
        currentDry_ = dryTarget;
        rampsInitialised_ = true;
    }
    const float ramp = std::min(kRampRate / sampleRate(), 1.0f);

    for (int32_t start = 0; start < frames; start += workFrames_) {
        const int32_t n = std::min(frames - start, workFrames_);
        float* echoes[2] = {work_, work_ + workFrames_};
        std::fill(echoes[0], echoes[0] + n, 0.0f);
        std::fill(echoes[1], echoes[1] + n, 0.0f);
        float* in[2] = {input[0] + start, input[1] + start};
        // The lines read the input before any output is written, so in place works too.
        runLines(mode, in, echoes, n);

        float* outL = output[0] + start;
        float* outR = output[1] + start;
        // Gains within a millionth of their targets have arrived.
        if (std::fabs(wetTarget - currentWet_) < kRampArrived && std::fabs(dryTarget - currentDry_) < kRampArrived) {
            currentWet_ = wetTarget;
            currentDry_ = dryTarget;
            for (int32_t i = 0; i < n; ++i) {
                outL[i] += wetTarget * echoes[0][i] + dryTarget * in[0][i];
                outR[i] += wetTarget * echoes[1][i] + dryTarget * in[1][i];
            }
            continue;
        }
        float w = currentWet_, d = currentDry_;
        for (int32_t i = 0; i < n; ++i) {
            w += (wetTarget - w) * ramp;
            d += (dryTarget - d) * ramp;
            const float l = in[0][i], r = in[1][i];
            outL[i] += w * echoes[0][i] + d * l;
            outR[i] += w * echoes[1][i] + d * r;
        }
        currentWet_ = w;
        currentDry_ = d;
    }
}

} // namespace orvan
