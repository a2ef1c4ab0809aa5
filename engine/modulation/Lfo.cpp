/*
 * Produces one control value per voice and tick. noteOn places the voice's phase, and tick
 * advances it, then either reads the 16-entry table or glides towards a target drawn when the
 * phase wraps. setWaveform fills the table as bytes and as floats; the table and the parameters
 * are shared by all voices, while phase, target and output belong to one voice. value returns what
 * the last tick stored.
 */
#include "engine/modulation/Lfo.h"

#include "engine/core/SharedRandom.h"
#include "engine/modulation/HostTempo.h"
#include "plugin/model/TimeState.h"

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

double fraction(double x) { return x - std::floor(x); }

float catmullRom(float p0, float p1, float p2, float p3, float f)
{
    return 0.5f * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f * f +
                   (3.0f * (p1 - p2) + p3 - p0) * f * f * f);
}

} // namespace

Lfo::Lfo()
{
    setName("lfo");
    setParameterCount(kParameterCount);
    setParameter(kRate, 0.1f);
    setParameter(kTrigger, 1.0f);
    setParameter(kBipolar, 1.0f);
    setParameter(kSmoothing, 1.0f);
    setWaveform(kSine);
    Lfo::reset();
}

// Leaves output and generator alone, so value still returns the last result until the next tick. A
// previousPhase of 1 lies above any wrapped phase, which makes that tick draw a new random target.
void Lfo::reset()
{
    Module::reset();
    for (VoiceState& v : voices_) {
        v.phase = 0.0;
        v.previousPhase = 1.0;
        v.smoothed = 0.0f;
        v.target = 0.0f;
    }
}

float Lfo::freeFrequency(float rate) { return 0.025f + 99.975f * rate * rate; }

float Lfo::syncPeriodBars(float rate)
{
    // Scaling by 23.99 rather than 24 keeps rate 1 on the last entry, 23; rate 0.5 gives 11.995,
    // so entry 11, a period of 2/3 bar.
    const int index = static_cast<int>(std::clamp(rate, 0.0f, 1.0f) * 23.99f);
    return lfoSyncBars[std::clamp(index, 0, kSyncPeriods - 1)];
}

float Lfo::quantiseLevels() const
{
    const float v = 1.0f - Module::value(kQuantise);
    // The curve runs from exactly kQuantiseOff at 0, which tableValue compares for equality, down
    // to 6 at 1; a setting of 0.5 gives 256 - 0.75 * 250 = 68.5 levels.
    return kQuantiseOff - (1.0f - v * v) * 250.0f;
}

double Lfo::tempo() const
{
    const TimeState* t = timeState();
    return usableTempo(t ? t->tempo : 0.0);
}

double Lfo::barPosition() const
{
    const TimeState* t = timeState();
    return t ? t->barPosition : 0.0;
}

void Lfo::storeTable(const int8_t* bytes)
{
    for (int i = 0; i < kTableSize; ++i) {
        bytes_[i].store(bytes[i], std::memory_order_relaxed);
        table_[i].store(static_cast<float>(bytes[i]) / 127.0f, std::memory_order_relaxed);
    }
}

void Lfo::setWaveform(int32_t type, const int8_t* custom)
{
    type_.store(type, std::memory_order_relaxed);
    int8_t t[kTableSize];
    // Starting from the current bytes is what lets the random types, an unknown type and a null
    // custom table keep the old contents.
    for (int i = 0; i < kTableSize; ++i)
        t[i] = tableEntry(i);
    switch (type) {
    case kSine:
        for (int i = 0; i < kTableSize; ++i)
            t[i] = static_cast<int8_t>(std::sin(i * M_PI / 8.0) * 127.0);
        break;
    case kTriangle:
        for (int i = 0; i < kTableSize; ++i) {
            const double a = i < 8 ? i / 8.0 : 2.0 - i / 8.0;
            // The quarter-cycle shift starts the wave at its rising zero crossing: i = 4 gives 0
            // at entry 0, and the peak at i = 8 lands on entry 4.
            t[(i + kTableSize - 4) % kTableSize] = static_cast<int8_t>(a * 254.0 - 127.0);
        }
        break;
    case kSawDown:
        for (int k = 0; k < kTableSize; ++k)
            t[kTableSize - 1 - k] = static_cast<int8_t>(k * 271 / 16 - 127);
        break;
    case kSawUp:
        for (int k = 0; k < kTableSize; ++k)
            t[k] = static_cast<int8_t>(k * 271 / 16 - 127);
        break;
    case kSquare:
        for (int i = 0; i < kTableSize; ++i)
            t[i] = i < 8 ? -128 : 127;
        break;
    case kConstant:
        std::fill(t, t + kTableSize, int8_t{127});
        break;
    case kCustom:
        if (custom)
            std::copy(custom, custom + kTableSize, t);
        break;
    default:
        break;
    }
    storeTable(t);
}

void Lfo::noteOn(int32_t voice)
{
    if (!valid(voice))
        return;
    VoiceState& v = voices_[voice];
    const int32_t type = waveform();
    const float rate = Module::value(kRate);
    if (on(kTrigger)) {
        // The random types start at 0 because sample and hold uses kStartPhase as its period
        // instead.
        v.phase = type == kRandom || type == kSampleAndHold ? 0.0 : Module::value(kStartPhase);
    } else if (on(kSync)) {
        // The phase the synced rate would have reached had it run from the song's start.
        v.phase = fraction(barPosition() / syncPeriodBars(rate));
    } else {
        const float rateHz = sampleRate() > 0.0f ? freeFrequency(rate) / sampleRate() : 0.0f;
        v.phase = fraction(static_cast<double>(rateHz) * elapsedSamples_);
    }
    // One above the new phase, so the next tick sees a wrap and draws a target at once instead of
    // finishing a cycle first.
    v.previousPhase = v.phase + 1.0;
}

float Lfo::tableValue(double phase) const
{
    const float q = quantiseLevels();
    // Phase snaps down to a multiple of 1 / q: with q = 6, 0.4 becomes 2 / 6, which reads entry 5
    // a third of the way to entry 6.
    if (q != kQuantiseOff)
        phase = std::trunc(phase * q) / q;
    const double l = phase * kTableSize;
    const int i = std::clamp(static_cast<int>(l), 0, kTableSize - 1);
    const float f = static_cast<float>(l - i);
    // The mask makes the table circular, so at(-1) is entry 15 and the curve joins across the
    // cycle's end.
    auto at = [&](int k) { return table_[k & (kTableSize - 1)].load(std::memory_order_relaxed); };
    const float stepped = at(i);
    const float curve = catmullRom(at(i - 1), stepped, at(i + 1), at(i + 2), f);
    return stepped + (curve - stepped) * Module::value(kSmoothing);
}

float Lfo::randomTarget(VoiceState& v) const
{
    if (waveform() == kRandom)
        return SharedRandom::nextUnit() * 2.0f - 1.0f;
    // Sample and hold: the target follows from the song position alone, so a playback
    // repeats the same values at the same positions.
    const double period = (Module::value(kStartPhase) + 1.0) * 1000.0;
    const uint32_t n = static_cast<uint32_t>(fraction(barPosition() / period) * 4294967295.0);
    v.generator = n * 1664525u + 1013904223u;
    return static_cast<float>(v.generator >> 16) / 65535.0f;
}

void Lfo::tick(int32_t voice)
{
    if (!valid(voice))
        return;
    VoiceState& v = voices_[voice];
    const float tps = controlRate();
    const float rate = Module::value(kRate);
    double increment = 0.0;
    // A bar is four beats, hence 240 / tempo seconds: one bar at 120 bpm is 2 s, which at 1000
    // ticks per second gives an increment of 1 / 2000.
    if (tps > 0.0f)
        increment = on(kSync) ? 1.0 / (syncPeriodBars(rate) * tps * 240.0 / tempo()) : freeFrequency(rate) / tps;
    v.phase = fraction(v.phase + increment);

    const int32_t type = waveform();
    float x;
    if (type != kRandom && type != kSampleAndHold) {
        x = tableValue(v.phase);
    } else {
        if (v.phase < v.previousPhase)
            v.target = randomTarget(v);
        v.previousPhase = v.phase;
        const float s = 1.0f - Module::value(kSmoothing);
        // Closes a share of the remaining distance per tick: all of it at smoothing 0, about 0.126
        // at 0.5 and 0.001 at 1. The glide time therefore depends on the control rate.
        v.smoothed += (s * s * s * 0.999f + 0.001f) * (v.target - v.smoothed);
        x = v.smoothed;
    }
    v.output = on(kBipolar) ? x : (x + 1.0f) * 0.5f;
}

} // namespace orvan
