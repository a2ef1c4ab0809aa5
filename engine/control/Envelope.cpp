/*
 * Runs one delay-to-release state machine per voice. noteOn enters the first stage with a nonzero
 * time, noteOff moves the voice to its release, and advance adds to a phase that runs from 0 to 1
 * over the current stage, then picks the next one. Times and levels are read again at each tick,
 * so a parameter change bends a stage already under way.
 */
#include "engine/control/Envelope.h"

#include <cmath>

namespace orvan {

namespace {

// A decay that ends below this level switches the voice off instead of holding it silently. As
// sustain is squared, that means a parameter under about 0.0055.
constexpr float kEndThreshold = 1.0f / 32768.0f;

} // namespace

Envelope::Envelope()
{
    setName("dAHDSR");
    setParameterCount(kParameterCount);
    setParameter(kSustain, 1.0f);
    setParameter(kRelease, 0.5f);
    setParameter(kTimeScale, 15.0f);
    setParameter(kAttackCurve, 0.7f);
}

void Envelope::reset()
{
    Module::reset();
    for (VoiceState& v : voices_)
        v = VoiceState{};
}

float Envelope::segmentTicks(State state) const
{
    float x;
    switch (state) {
    case kDelaying: x = value(kDelay); break;
    case kAttacking: x = value(kAttack); break;
    case kHolding: x = value(kHold); break;
    case kDecaying: x = value(kDecay); break;
    case kReleasing: x = value(kRelease) + 0.001f; break;
    default: return 0.0f;
    }
    // The cube gives fine control over short times. A parameter of 0.5 with a scale of 15 lasts
    // 0.125 * 15 = 1.875 seconds, and the control rate turns that into ticks.
    return x * x * x * value(kTimeScale) * controlRate();
}

void Envelope::noteOn(int32_t voice)
{
    if (!valid(voice))
        return;
    VoiceState& v = voices_[voice];
    v.phase = 0.0f;
    if (value(kDelay) != 0.0f) {
        v.state = kDelaying;
        v.level = 0.0f;
    } else if (value(kAttack) != 0.0f) {
        v.state = kAttacking;
        v.level = 0.0f;
    } else if (value(kHold) != 0.0f) {
        v.state = kHolding;
        v.level = 1.0f;
    } else if (value(kDecay) != 0.0f && sustainLevel() != 1.0f) {
        v.state = kDecaying;
        v.level = 1.0f;
    } else {
        // The level is 1 only until the next tick, which sets it to the sustain level.
        v.state = kSustaining;
        v.level = 1.0f;
    }
}

void Envelope::noteOff(int32_t voice)
{
    // A voice that is off stays off, while a second note-off during a release starts the release
    // over from the level reached so far.
    if (!valid(voice) || voices_[voice].state == kOff)
        return;
    VoiceState& v = voices_[voice];
    if (value(kRelease) == 0.0f) {
        v.level = 0.0f;
        v.state = kOff;
        return;
    }
    v.state = kReleasing;
    // The release can start in the middle of any stage, so it falls from the level of that moment
    // and not from the sustain level.
    v.releaseStart = v.level;
    v.phase = 0.0f;
}

bool Envelope::isVoiceActive(int32_t voice) const { return valid(voice) && voices_[voice].state != kOff; }

void Envelope::advance(VoiceState& v)
{
    // An unconfigured control rate or a zero segment ends the segment at this tick.
    const float ticks = segmentTicks(v.state);
    v.phase = ticks > 0.0f ? v.phase + 1.0f / ticks : 1.0f;
    const float p = v.phase;
    const float s = sustainLevel();
    const bool exponential = value(kExponentialTail) >= 0.5f;

    switch (v.state) {
    case kDelaying:
        if (p >= 1.0f) {
            v.phase = 0.0f;
            if (value(kAttack) != 0.0f) {
                v.state = kAttacking;
            } else if (value(kHold) != 0.0f) {
                v.state = kHolding;
                v.level = 1.0f;
            } else if (value(kDecay) != 0.0f) {
                v.state = kDecaying;
            } else {
                v.state = kSustaining;
            }
        }
        break;
    case kAttacking:
        if (value(kCurvedAttack) >= 0.5f) {
            const float c = value(kAttackCurve);
            // The curve meets 0 at phase 0 and 1 at phase 1. With c = 0.7 it is at about 0.37
            // halfway, below the straight line's 0.5, and c = 0 gives that line.
            v.level = 1.0f + (p - 1.0f) * (c + 1.0f) / (c * (1.0f - p) + 1.0f);
        } else {
            v.level = p;
        }
        // The phase can step past 1, so each branch sets the level itself and no overshoot gets
        // out.
        if (p >= 1.0f) {
            v.phase = 0.0f;
            if (value(kHold) != 0.0f) {
                v.state = kHolding;
                v.level = 1.0f;
            } else if (value(kDecay) == 0.0f) {
                v.state = kSustaining;
                v.level = s;
            } else {
                v.state = kDecaying;
                v.level = 1.0f;
            }
        }
        break;
    case kHolding:
        if (p >= 1.0f) {
            v.phase = 0.0f;
            if (value(kDecay) != 0.0f && s != 1.0f) {
                v.state = kDecaying;
                v.level = 1.0f;
            } else {
                v.state = kSustaining;
                v.level = s;
            }
        }
        break;
    case kDecaying:
        // With s = 0.25 at half phase, the exponential form gives about 0.29 and the linear one
        // 0.625. The exponential still has about 0.25% of the drop left at phase 1, so the end of
        // the stage sets s exactly.
        v.level = exponential ? s + std::exp(-6.0f * p) * (1.0f - s) : 1.0f + (s - 1.0f) * p;
        if (p >= 1.0f) {
            v.phase = 0.0f;
            v.level = s;
            v.state = s < kEndThreshold ? kOff : kSustaining;
        }
        break;
    case kReleasing:
        if (p >= 1.0f) {
            v.state = kOff;
            v.level = 0.0f;
        } else {
            v.level = exponential ? v.releaseStart * std::exp(-6.0f * p) : v.releaseStart * (1.0f - p);
        }
        break;
    case kSustaining:
    case kOff:
        break;
    }
}

} // namespace orvan
