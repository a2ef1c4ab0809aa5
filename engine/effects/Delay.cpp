/*
 * Runs stereo echoes through two long delay lines, with two short swept lines that can detune
 * them. Setters for times and coefficients store values or mark bits in pendingTimes_, and
 * process() takes these over at the start of a block, so they do not change within one. activate()
 * must first have allocated the lines for a valid sample rate, and a change of rate or line length
 * goes through it again. lineDelay() turns the time settings into samples, and process() runs one
 * loop for the routing in use.
 */
#include "engine/effects/Delay.h"

#include "engine/effects/UnitMath.h"

#include <cmath>

namespace orvan {

namespace {

constexpr float kDenormalGuard = 1e-18f;
constexpr int32_t kMaxDelaySamples = 1 << 30;
// 10 s at 1.6 MHz; a larger line comes only from a nonsensical sample rate.
constexpr float kMaxLineSamples = 1 << 24;
constexpr float kDefaultTempo = 120.0f;

// Synced times in whole notes, selected by the time value scaled to the table's size.
constexpr float kSyncNotes5s[] = {
    1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f,
    1.0f / 48, 1.0f / 24, 1.0f / 12, 1.0f / 6, 1.0f / 3, 2.0f / 3,
    3.0f / 64, 3.0f / 32, 3.0f / 16, 3.0f / 8, 3.0f / 4, 3.0f / 2,
};
// Nine plain notes, then two thirds of each (triplets), then one and a half times each (dotted).
constexpr float kSyncNotes10s[] = {
    1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f, 2.0f, 3.0f, 4.0f,
    1.0f / 48, 1.0f / 24, 1.0f / 12, 1.0f / 6, 1.0f / 3, 2.0f / 3, 4.0f / 3, 2.0f, 8.0f / 3,
    3.0f / 64, 3.0f / 32, 3.0f / 16, 3.0f / 8, 3.0f / 4, 3.0f / 2, 3.0f, 4.5f, 6.0f,
};
constexpr int32_t kSyncCount5s = sizeof(kSyncNotes5s) / sizeof(float);
constexpr int32_t kSyncCount10s = sizeof(kSyncNotes10s) / sizeof(float);

constexpr float kFeedbackScale = 0.95f;
constexpr float kModulatedLineSeconds = 0.015f;
constexpr float kModulationRate = 4.0f; // Hz
constexpr float kModulatedDepthShare = 0.33f;
constexpr float kRightOutputGain = 1.3f; // routing 4

} // namespace

Delay::Delay()
{
    setName("delay");
    setParameterCount(kParameterCount);
    setParameter(kMode, 1.0f);
    setParameter(kBothTimes, 0.5f);
    setParameter(kBothFeedbacks, 0.3f);
    setParameter(kBothDampings, 1.0f);
    setParameter(kBothLowCuts, 0.0f);
    setParameter(kLineLength, 1.0f);
    setMix(0.3f);
}

Delay::~Delay() { deactivate(); }

bool Delay::activate()
{
    // Set before the checks below, so that an attempt without a valid rate is repeated by
    // setSampleRate().
    wanted_.store(true, std::memory_order_relaxed);
    if (isActive())
        return true;
    const float rate = sampleRate();
    const float seconds = fiveSecondLines() ? 5.0f : 10.0f;
    if (!(rate > 0.0f) || rate * seconds > kMaxLineSamples)
        return false;
    const int32_t length = static_cast<int32_t>(rate * seconds);
    const int32_t shortLength = static_cast<int32_t>(kModulatedLineSeconds * rate);
    const bool allocated = long_[0].allocate(length) && long_[1].allocate(length)
        && mod_[0].line.allocate(shortLength) && mod_[1].line.allocate(shortLength);
    if (!allocated) {
        freeLines();
        return false;
    }
    // A changed time closes 255/256 of the distance in one second.
    const float glide = 1.0f - static_cast<float>(std::pow(1.0 / 256.0, 1.0 / rate));
    for (DelayLine& line : long_)
        line.setGlideCoefficient(glide);
    for (ModulatedLine& m : mod_)
        m.phase = 0.0f;
    // lineDelay() returns 0 while inactive and fits times to this length, so both length and flag
    // must be set before the times are computed.
    lineLength_.store(length, std::memory_order_relaxed);
    setActiveFlag(true);

    // Times set while inactive were not computed; the fresh lines take them now.
    pendingTimes_.store(0, std::memory_order_relaxed);
    for (int32_t c = 0; c < 2; ++c)
        long_[c].setDelay(static_cast<float>(lineDelay(c)), true);
    applyCoefficients();
    return true;
}

void Delay::deactivate()
{
    wanted_.store(false, std::memory_order_relaxed);
    freeLines();
    setActiveFlag(false);
}

void Delay::freeLines()
{
    for (DelayLine& line : long_)
        line.free();
    for (ModulatedLine& m : mod_)
        m.line.free();
}

void Delay::reset()
{
    for (DelayLine& line : long_)
        line.clear();
    for (ModulatedLine& m : mod_) {
        m.line.clear();
        m.phase = 0.0f;
    }
}

bool Delay::setSampleRate(float rate)
{
    if (rate == sampleRate())
        return true;
    Module::setSampleRate(rate);
    if (isActive() || wanted_.load(std::memory_order_relaxed)) {
        // activate() returns at once while the flag is set, so it is cleared first. allocate()
        // keeps a buffer whose length is unchanged and replaces the others with zeroed ones.
        setActiveFlag(false);
        activate();
    }
    for (int32_t c = 0; c < 2; ++c) {
        setDampingCoefficient(c, value(kLeftDamping + c));
        setLowCutCoefficient(c, value(kLeftLowCut + c));
    }
    return true;
}

void Delay::setTempo(float bpm)
{
    Module::setTempo(bpm);
    requestTimes(3);
}

void Delay::setTempoFree(bool flag)
{
    Module::setTempoFree(flag);
    // A true flag makes lineDelay() use the note tables, whatever the method's name suggests.
    synced_.store(flag, std::memory_order_relaxed);
    requestTimes(3);
}

void Delay::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameterCount)
        return;
    Module::setParameter(index, value);
    switch (index) {
    case kLeftTime:
        requestTimes(1);
        break;
    case kRightTime:
        requestTimes(2);
        break;
    case kBothTimes:
        Module::setParameter(kLeftTime, value);
        Module::setParameter(kRightTime, value);
        requestTimes(3);
        break;
    case kBothFeedbacks:
        Module::setParameter(kLeftFeedback, value);
        Module::setParameter(kRightFeedback, value);
        for (std::atomic<float>& f : feedback_)
            f.store(kFeedbackScale * value, std::memory_order_relaxed);
        break;
    case kBothDampings:
        Module::setParameter(kLeftDamping, value);
        Module::setParameter(kRightDamping, value);
        setDampingCoefficient(0, value);
        setDampingCoefficient(1, value);
        break;
    case kBothLowCuts:
        Module::setParameter(kLeftLowCut, value);
        Module::setParameter(kRightLowCut, value);
        setLowCutCoefficient(0, value);
        setLowCutCoefficient(1, value);
        break;
    case kLineLength:
        // The lines are freed first because activate() does nothing while active. A write to this
        // parameter therefore drops the sounding echoes, even if the length stays the same. While
        // inactive, the next activation reads it.
        if (isActive()) {
            deactivate();
            activate();
        }
        break;
    default:
        break;
    }
}

float Delay::effectiveTempo() const
{
    const float bpm = tempo();
    return bpm > 0.0f ? bpm : kDefaultTempo;
}

int32_t Delay::lineDelay(int32_t c) const
{
    if (!isActive())
        return 0;
    const int32_t length = lineLength();
    const float rate = sampleRate();
    const float v = value(kLeftTime + c);
    const int32_t mode = truncToRange(value(kMode), -1, 6);
    const bool offsetRouting = c == 1 && (mode == 4 || mode == 5);
    const bool five = fiveSecondLines();

    int32_t delay;
    if (synced_.load(std::memory_order_relaxed)) {
        const float* table = five ? kSyncNotes5s : kSyncNotes10s;
        const int32_t count = five ? kSyncCount5s : kSyncCount10s;
        const float scale = five ? 17.99f : 26.99f;
        const float wholeNotes = table[truncToRange(scale * v, 0, count - 1)];
        // 240 / tempo is the length of a whole note in seconds. With five-second lines v = 0.5
        // selects entry 8, 1/12: at 120 bpm and 44100 Hz that is 7350 samples.
        delay = truncToRange(wholeNotes * 240.0f * rate / effectiveTempo(), 0, kMaxDelaySamples);
        if (delay == 0)
            delay = length / 2;
    } else {
        // From 1 ms up to the length of the line. In routing 3 the right time is halved; in 4 and
        // 5 it is a hundredth, so at most 50 or 100 ms before the offset is added.
        float seconds = five ? 4.999f * v + 0.001f : 9.999f * v + 0.001f;
        if (c == 1 && mode == 3)
            seconds *= 0.5f;
        else if (offsetRouting)
            seconds *= 0.01f;
        delay = truncToRange(seconds * rate, 0, kMaxDelaySamples);
        if (delay == 0)
            delay = static_cast<int32_t>(0.001f * rate);
    }
    if (offsetRouting) {
        const float d = static_cast<float>(delay);
        delay = truncToRange(d + std::trunc(d * value(kRightOffset)), 0, kMaxDelaySamples);
    }
    // Halving keeps a synced time on the note grid instead of cutting it to an odd length: 1.5
    // whole notes at 60 bpm are 264600 samples at 44100 Hz, too long for a line of 220500, and
    // become 132300.
    while (delay > length)
        delay >>= 1;
    // A delay of 0 would read the oldest slot, a whole line late.
    return delay > 0 ? delay : 1;
}

void Delay::requestTimes(int32_t lines)
{
    // The argument is a mask, 1 left and 2 right. Without auxFlag() the same bits two places up
    // ask for a jump, so 3 becomes 15. Requests accumulate until the next block, and a later one
    // for a glide does not cancel an earlier jump. The release order pairs with the acquire in
    // applyPendingTimes(), which then sees the values stored before the request.
    const int32_t jump = auxFlag() ? 0 : lines << 2;
    pendingTimes_.fetch_or(lines | jump, std::memory_order_release);
}

void Delay::applyPendingTimes()
{
    // Read and cleared in one step, so a request that arrives while the times are computed waits
    // for the next block and is not lost.
    const int32_t bits = pendingTimes_.exchange(0, std::memory_order_acquire);
    for (int32_t c = 0; c < 2; ++c)
        if (bits & (1 << c))
            long_[c].setDelay(static_cast<float>(lineDelay(c)), (bits & (4 << c)) != 0);
}

void Delay::applyCoefficients()
{
    for (int32_t c = 0; c < 2; ++c) {
        long_[c].setFeedback(feedback_[c].load(std::memory_order_relaxed));
        long_[c].setDampingCoefficient(damping_[c].load(std::memory_order_relaxed));
        long_[c].setLowCutCoefficient(lowCut_[c].load(std::memory_order_relaxed));
    }
}

void Delay::setDampingCoefficient(int32_t c, float v)
{
    const float rate = sampleRate();
    const float ratio = rate > 0.0f ? 44100.0f / rate : 1.0f;
    // v = 1 gives 0, which lets the echo through undamped; v = 0.5 gives 0.75 at 44100 Hz. The cap
    // matters because at 1 the filter in DelayLine::echo() would hold its state and ignore the
    // line.
    damping_[c].store(clampToRange((1.0f - v * v) * ratio, 0.0f, 0.99f), std::memory_order_relaxed);
}

void Delay::setLowCutCoefficient(int32_t c, float v)
{
    const float rate = sampleRate();
    const float ratio = rate > 0.0f ? 44100.0f / rate : 1.0f;
    lowCut_[c].store(clampToRange(v * v * ratio, 0.0f, 0.99f), std::memory_order_relaxed);
}

float Delay::modulate(ModulatedLine& m, float x, float phaseStep)
{
    if (m.depth < 0.01f)
        return x;
    const float f = m.phase;
    const float g = f - 0.5f;
    // Two parabolas that approximate a sine between -0.5 and 0.5: f = 0.25 gives 0.5, f = 0.75
    // gives -0.5.
    const float q = f < 0.5f ? f * (4.0f - 8.0f * f) : 8.0f * g * g - 4.0f * g;
    m.phase += phaseStep;
    if (m.phase >= 1.0f)
        m.phase -= 1.0f;
    const float length = static_cast<float>(m.line.length());
    // At depth 1 the delay swings between 0.49 and 0.84 of the line, about 324 to 555 of 661
    // samples at 44100 Hz, so it stays inside. No glide is needed, as the sweep is already smooth.
    m.line.setDelay(m.depth * length * 0.35f * (q + 0.5f) + length * 0.49f, true);
    const float y = m.line.readCurrent();
    m.line.write(x);
    return y;
}

void Delay::process(float** output, float** input, int32_t frames, int32_t)
{
    if (!isActive() || frames <= 0 || !output || !input || !output[0] || !output[1] || !input[0]
        || !input[1])
        return;
    applyPendingTimes();
    applyCoefficients();

    const int32_t mode = truncToRange(value(kMode), -1, 6);
    const float depth = value(kModDepth);
    mod_[0].depth = depth * (mode == 3 ? 1.0f : kModulatedDepthShare);
    mod_[1].depth = depth * kModulatedDepthShare;

    const float t = wet();
    // In place the destination already holds the input, so only the missing part is added.
    const float u = input[0] == output[0] ? -(1.0f - dry()) : dry();
    const float* inL = input[0];
    const float* inR = input[1];
    float* outL = output[0];
    float* outR = output[1];
    DelayLine& left = long_[0];
    DelayLine& right = long_[1];
    const float fbL = left.feedback();
    const float fbR = right.feedback();
    const float cross = value(kCrossGain);
    const float step = kModulationRate / sampleRate();

    switch (mode) {
    case 0:
        for (int32_t i = 0; i < frames; ++i) {
            const float l = inL[i], r = inR[i];
            // echo() advances the line's filter states, so it is called once a frame and its
            // result reused. The feedback takes the echo before modulation, which keeps the wobble
            // from building up with each repeat.
            const float eL = left.echo();
            left.write((l + r) * 0.5f + fbL * eL + kDenormalGuard);
            const float m = t * modulate(mod_[0], eL, step);
            outL[i] += m + u * l;
            outR[i] += m + u * r;
        }
        break;
    case 1:
        for (int32_t i = 0; i < frames; ++i) {
            const float l = inL[i], r = inR[i];
            const float eL = left.echo();
            const float eR = right.echo();
            left.write(l + fbL * eL + kDenormalGuard);
            right.write(r + fbR * eR + kDenormalGuard);
            outL[i] += t * modulate(mod_[0], eL, step) + u * l;
            outR[i] += t * modulate(mod_[1], eR, step) + u * r;
        }
        break;
    // Ping-pong: each line is fed back into the other and heard on the opposite side. The
    // modulators cross over too, so mod_[0] still follows the left line.
    case 2:
        for (int32_t i = 0; i < frames; ++i) {
            const float l = inL[i], r = inR[i];
            const float eL = left.echo();
            const float eR = right.echo();
            left.write(l + fbL * eR + kDenormalGuard);
            right.write(r + fbR * eL + kDenormalGuard);
            outL[i] += t * modulate(mod_[1], eR, step) + u * l;
            outR[i] += t * modulate(mod_[0], eL, step) + u * r;
        }
        break;
    // The lines form one loop: the mono sum enters the left, its echo goes through mod_[0] into
    // the right, and the right's echo returns by fbL; fbR is not used. With times of 0.5 and 0.25
    // s and no modulation, echoes come at 0.5 s left, 0.75 s right and 1.25 s left.
    case 3:
        for (int32_t i = 0; i < frames; ++i) {
            const float l = inL[i], r = inR[i];
            const float eL = left.echo();
            const float eR = right.echo();
            left.write((l + r) * 0.5f + fbL * eR + kDenormalGuard);
            right.write(modulate(mod_[0], eL, step) + kDenormalGuard);
            outL[i] += t * eL + u * l;
            outR[i] += t * eR + u * r;
        }
        break;
    // Overwrites the right output with the scaled echo alone and leaves the left output untouched;
    // wet and dry have no effect.
    case 4:
        for (int32_t i = 0; i < frames; ++i) {
            const float r = inR[i];
            const float eL = left.echo();
            const float eR = right.echo();
            left.write(fbL * eL + kDenormalGuard);
            right.write(r + fbR * eR + kDenormalGuard);
            outR[i] = kRightOutputGain * eR;
        }
        break;
    case 5:
        for (int32_t i = 0; i < frames; ++i) {
            // Both inputs are read before the outputs are overwritten, as they may share buffers.
            // Each side gets its own input unscaled plus the other side's echo.
            const float l = inL[i], r = inR[i];
            const float eR = right.echo();
            right.write(r + fbR * eR + kDenormalGuard);
            const float eL = left.echo();
            left.write(l + fbL * eL + kDenormalGuard);
            outL[i] = l + cross * eR;
            outR[i] = r + cross * eL;
        }
        break;
    default:
        break;
    }
}

} // namespace orvan
