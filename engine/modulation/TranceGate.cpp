/*
 * Chops a stereo signal with a step pattern read from a preset record. start places a voice's
 * state near the pattern's beginning, advance moves it by one control tick, and apply works out a
 * target gain per side and moves the running gains towards it sample by sample. The record is read
 * afresh on each call, so edits act on a running gate. Position, ramps and gains live in the
 * caller's TranceGateState, which must persist between calls.
 */
#include "engine/modulation/TranceGate.h"

#include "engine/core/TempoTables.h"
#include "engine/modulation/HostTempo.h"
#include "engine/preset/PresetBytes.h"
#include "engine/preset/PresetScaling.h"
#include "engine/synth/BoundBytes.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

using namespace preset;

// Control ticks a tempo-table length lasts; 0 for a zero length or an unusable tick rate.
double lengthTicks(double secondsAtOneBpm, double tempo, double ticksPerSecond)
{
    // Written as a negated comparison so that a NaN rate also yields 0.
    if (!(ticksPerSecond > 0.0))
        return 0.0;
    return secondsAtOneBpm / usableTempo(tempo) * ticksPerSecond;
}

// Control ticks the fade a delay or fade-in byte names lasts.
double fadeTicks(const int8_t& byte, double tempo, double ticksPerSecond)
{
    return lengthTicks(TempoTables::gateFade(boundByte(byte)), tempo, ticksPerSecond);
}

// One tick of a linear fall from 1 to 0: with a fade of 200 ticks each call takes off 0.005. A
// zero length ends the ramp at once.
float fall(float ramp, double ticks)
{
    if (ramp <= 0.0f)
        return ramp;
    return ticks > 0.0 ? std::max(0.0f, static_cast<float>(ramp - 1.0 / ticks)) : 0.0f;
}

bool patternBit(const int8_t* bytes, int step)
{
    step &= TranceGate::kMaxSteps - 1;
    // Eight steps per byte, lowest bit first: step 10 is bit 2 of byte 1.
    return (static_cast<uint8_t>(boundByte(bytes[step >> 3])) >> (step & 7)) & 1u;
}

void gateChannel(float* samples, float& current, float target, float slope, int32_t frames)
{
    if (!samples)
        return;
    float c = current;
    // Once the gain has arrived, the block takes one constant factor: silence near 0, untouched
    // samples near 1.
    if (std::fabs(target - c) < TranceGate::kSnap) {
        if (target < TranceGate::kSnap)
            std::fill(samples, samples + frames, 0.0f);
        else if (std::fabs(1.0f - target) >= TranceGate::kSnap)
            for (int32_t i = 0; i < frames; ++i)
                samples[i] *= target;
        current = target;
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        samples[i] *= c;
        // min and max stop the ramp on the target, so a large slope cannot overshoot it.
        c = c < target ? std::min(target, c + slope) : std::max(target, c - slope);
    }
    current = c;
}

} // namespace

// A length of at least 1 keeps loopStart below it, so the loop advance folds into is never empty.
int TranceGate::length(const int8_t* record) { return std::clamp<int>(boundByte(record[kGateLength]), 1, kMaxSteps); }

int TranceGate::loopStart(const int8_t* record)
{
    return std::clamp<int>(boundByte(record[kGateLoopStart]), 0, length(record) - 1);
}

double TranceGate::stepIncrement(const int8_t* record, double tempo, double ticksPerSecond)
{
    const double ticks = lengthTicks(TempoTables::syncRate(boundByte(record[kGateStepLength])), tempo, ticksPerSecond);
    return ticks > 0.0 ? 1.0 / ticks : 0.0;
}

bool TranceGate::leftBit(const int8_t* record, int step) { return patternBit(record + kGateLeftPattern, step); }

bool TranceGate::rightBit(const int8_t* record, int step)
{
    // With the stereo byte at 0 both sides share the left pattern, so their bits never differ and
    // the width setting has no effect.
    return boundByte(record[kGateStereo]) != 0 ? patternBit(record + kGateRightPattern, step) : leftBit(record, step);
}

void TranceGate::start(TranceGateState& state, const int8_t* record, double tempo, double ticksPerSecond)
{
    // Begins four ticks in, with both positions equal so that targets can be read before the first
    // advance. The gains are not reset, so they ramp on from where they stood.
    state.position = state.previousPosition = static_cast<float>(4.0 * stepIncrement(record, tempo, ticksPerSecond));
    state.delayRamp = boundByte(record[kGateDelay]) != 0 ? 1.0f : 0.0f;
    state.fadeInRamp = boundByte(record[kGateFadeIn]) != 0 ? 1.0f : 0.0f;
}

void TranceGate::advance(TranceGateState& state, const int8_t* record, double tempo, double ticksPerSecond)
{
    state.previousPosition = state.position;
    float position = state.position + static_cast<float>(stepIncrement(record, tempo, ticksPerSecond));
    const int len = length(record);
    // The negated test also catches NaN, which then restarts at the loop start.
    if (!(position < len)) {
        // A pattern shortened under a running gate may leave the position several loops
        // past the end; fold it back into the loop in one go.
        const int loop = loopStart(record);
        // With length 16 and loop start 4, position 41.5 becomes 4 + fmod(37.5, 12) = 5.5.
        position = std::isfinite(position) ? loop + std::fmod(position - loop, static_cast<float>(len - loop)) : loop;
    }
    state.position = position;

    // The fade-in waits until the delay ramp has reached 0; the two never fall in the same tick.
    if (state.delayRamp > 0.0f)
        state.delayRamp = fall(state.delayRamp, fadeTicks(record[kGateDelay], tempo, ticksPerSecond));
    else if (state.delayRamp == 0.0f && state.fadeInRamp > 0.0f)
        state.fadeInRamp = fall(state.fadeInRamp, fadeTicks(record[kGateFadeIn], tempo, ticksPerSecond));
}

void TranceGate::targets(const TranceGateState& state, const int8_t* record, const TranceGateInputs& inputs,
                         float& left, float& right)
{
    const float previous = std::max(0.0f, state.previousPosition);
    int step = static_cast<int>(previous);
    bool l = leftBit(record, step);
    bool r = rightBit(record, step);

    const float t = clamp01(byteUnit(inputs.globalShuffle) + inputs.shuffleMod);
    const int u = TempoTables::swingDivisor(boundByte(record[kGateStepLength]));
    if (t >= 0.001f && u != 0 && step % u == u / 2) {
        // Shuffle delays the off-beat step by reading an earlier position: with u = 4 and t = 0.5
        // the shift is half a step, so 2.3 still reads step 1 and step 2 sounds from 2.5.
        float p = previous - t * static_cast<float>(u / 2) * 0.5f;
        if (p < 0.0f)
            p += static_cast<float>(length(record));
        step = static_cast<int>(std::max(0.0f, p));
        l = leftBit(record, step);
        r = rightBit(record, step);
    }

    const float closed = 1.0f - clamp01(byteUnit(boundByte(record[kGateMix])) + inputs.mixMod);
    const float h = 1.0f - clamp01(byteUnit(boundByte(record[kGateWidth])) + inputs.widthMod);
    left = right = closed;
    if (l != r) {
        float& clearSide = l ? right : left;
        // When one side alone is open, low width lifts the closed one: at full mix and width 0.25
        // its gain is 0.75 instead of 0.
        clearSide = closed + (1.0f - closed) * h;
    }
    if (state.delayRamp > 0.0f) {
        // The delay holds the gate fully open; the fade-in then lowers closed steps from 1 to
        // their gated level, so f = 0.5 turns 0.2 into 0.6.
        left = right = 1.0f;
    } else if (state.fadeInRamp > 0.0f) {
        const float f = state.fadeInRamp;
        left += f * (1.0f - left);
        right += f * (1.0f - right);
    }
    // Set last, so a set bit opens its side fully whatever mix, width or fade gave.
    if (l)
        left = 1.0f;
    if (r)
        right = 1.0f;
}

void TranceGate::apply(float* const* stereo, TranceGateState& state, const int8_t* record,
                       const TranceGateInputs& inputs, int32_t frames)
{
    if (frames <= 0)
        return;
    float left, right;
    targets(state, record, inputs, left, right);
    const float m = clamp01(byteUnit(boundByte(record[kGateContour])) + inputs.contourMod);
    // Squaring gives finer control of slow edges: contour 0 keeps 0.5% of the full slope, 0.5
    // about 25% and 1 all of it.
    const float slope = kRampPerSample * inputs.rampFactor * (0.005f + 0.995f * m * m);
    gateChannel(stereo[0], state.gainLeft, left, slope, frames);
    gateChannel(stereo[1], state.gainRight, right, slope, frames);
}

} // namespace orvan
