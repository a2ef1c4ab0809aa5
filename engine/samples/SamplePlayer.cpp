/*
 * Turns decoded sample zones into sound, one voice and block at a time. A new note needs
 * resetVoice, setVoiceValue, startZone and setVoicePitch, in that order, before process: the pitch
 * depends on the zone's root key and the stored offset, and resetVoice unsets the pitch cache.
 * process renders a sub-voice into the shared scratch buffers, distorts it there and mixes it
 * before the next one overwrites them. Position and fraction belong to the sub-voice, but
 * direction and the active flag to the voice, so a turn or end met by one applies to those
 * rendered after it.
 */
#include "engine/samples/SamplePlayer.h"

#include "engine/core/SemitoneRatio.h"
#include "engine/core/SharedRandom.h"
#include "engine/core/Unison.h"
#include "engine/samples/SampleFileFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace orvan {

namespace {

constexpr float kPitchUnset = -50000.0f;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kStartGapSeconds = 0.003f;

// The stretch of a zone a voice moves through: [start, end) with a loop, or the whole zone.
// Loop bounds are shifted by one (the guard at frames copies the loop's first sample), so a
// forward loop wraps from end to start; a ping-pong loop turns on the loop's own first and
// last samples instead, start - 1 and end - 2. Loop bounds that describe no loop play once.
struct Span {
    int32_t start;
    int32_t end;
    bool loops;
    int32_t length() const { return end - start; }
};

// A file loop starting at 100 in 1000 frames is stored as 101 and 1001. Forward play gives [101,
// 1001), 900 samples long, where position 1000 reads the guard copy of sample 100; ping-pong gives
// [100, 1000) and turns on samples 100 and 999.
Span spanOf(const SampleZone& z, int32_t mode)
{
    const bool loops = (z.flags & kZoneLoops) && mode != SamplePlayer::kBackwardOnce && z.loopStart >= 1 &&
                       z.loopStart < z.loopEnd && z.loopEnd <= z.frames + 1;
    if (!loops)
        return Span{0, z.frames, false};
    if (mode == SamplePlayer::kPingPong)
        return Span{z.loopStart - 1, z.loopEnd - 1, true};
    return Span{z.loopStart, z.loopEnd, true};
}

bool playable(const SampleZone& z) { return z.data && z.frames > 0 && z.sampleRate > 0; }

// A setting held to 0..1; not-a-number reads as 0.
float unit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

// Interpolation at x[0] with fraction d (negative while moving backwards: it extrapolates);
// x[-1] and x[2] are readable thanks to the guard samples.
template <int Quality>
inline float interpolate(const int16_t* x, float d)
{
    const float xm1 = x[-1], x0 = x[0], x1 = x[1], x2 = x[2];
    if constexpr (Quality == SamplePlayer::kNearest) {
        return x0;
    } else if constexpr (Quality == SamplePlayer::kLinear) {
        return x0 + d * (x1 - x0);
    } else if constexpr (Quality == SamplePlayer::kCubic) {
        // A cubic through x0 and x1 whose slope at each is half the difference of its neighbours.
        // For samples 0, 0, 100, 100 and d = 0.5, a is 50 and c is -100, which gives 50.
        const float a = (x1 - xm1) * 0.5f;
        const float c = (x2 - xm1) * 0.5f + 1.5f * (x0 - x1);
        return x0 + d * (a + d * ((xm1 - x0) + a - c + d * c));
    } else {
        // A fifth-degree curve that also matches the second difference at both samples, so slope
        // and curvature carry on smoothly into the next interval. At d = 1 the terms of c cancel
        // and the result is x1.
        const float c = 9.0f * (x1 - x0) + 3.0f * (xm1 - x2) +
                        d * (15.0f * (x0 - x1) + 5.0f * (x2 - xm1) + d * (6.0f * (x1 - x0) + 2.0f * (xm1 - x2)));
        return x0 + 0.5f * d * ((x1 - xm1) + d * ((xm1 - 2.0f * x0 + x1) + d * c));
    }
}

// n output samples read from x (the sample at the integer position) at offsets g, g + t, ...
template <int Quality>
void renderRun(const int16_t* x, float* out, int32_t n, double g, double t)
{
    for (int32_t k = 0; k < n; ++k) {
        const auto h = static_cast<int32_t>(g);
        out[k] = interpolate<Quality>(x + h, static_cast<float>(g - h)) * kSampleScale;
        g += t;
    }
}

void renderRunAt(int quality, const int16_t* x, float* out, int32_t n, double g, double t)
{
    switch (quality) {
    case SamplePlayer::kNearest: renderRun<SamplePlayer::kNearest>(x, out, n, g, t); break;
    case SamplePlayer::kLinear: renderRun<SamplePlayer::kLinear>(x, out, n, g, t); break;
    case SamplePlayer::kCubic: renderRun<SamplePlayer::kCubic>(x, out, n, g, t); break;
    default: renderRun<SamplePlayer::kQuintic>(x, out, n, g, t); break;
    }
}

void copyRun(const int16_t* x, float* out, int32_t n, bool backward)
{
    if (backward) {
        for (int32_t k = 0; k < n; ++k)
            out[k] = x[-k] * kSampleScale;
    } else {
        for (int32_t k = 0; k < n; ++k)
            out[k] = x[k] * kSampleScale;
    }
}

// Brings a position that reached a boundary back into the span: wraps, turns round or ends
// the voice. Wraps use a modulo, so a step longer than the loop still lands inside it; a
// ping-pong turn mirrors the position about the loop's first or last sample.
void applyBoundary(int32_t& position, double& fraction, bool& reversed, bool& active, const Span& s, int32_t mode)
{
    if (reversed) {
        if (position > s.start)
            return;
        if (!s.loops) {
            active = false;
        } else if (mode == SamplePlayer::kBackwardLoop) {
            // With a span of [101, 1001), position 98 becomes 1001 - 3 = 998, one loop length
            // higher; reaching 101 itself gives 1001.
            position = s.end - static_cast<int32_t>((int64_t(s.start) - position) % s.length());
        } else if (mode == SamplePlayer::kPingPong) {
            // About a start of 100, position 98 with fraction -0.25 (97.75) becomes 102 with 0.25.
            // The bound keeps a step longer than the loop from leaving the span.
            position = static_cast<int32_t>(std::min<int64_t>(2 * int64_t(s.start) - position, s.end - 1));
            fraction = -fraction;
            reversed = false;
        } else {
            // Reached when the play mode was switched to forward while the voice ran backwards.
            position = s.start;
            reversed = false;
        }
    } else {
        if (position < s.end)
            return;
        if (!s.loops) {
            active = false;
        } else if (mode == SamplePlayer::kForward) {
            position = s.start + static_cast<int32_t>((int64_t(position) - s.end) % s.length());
        } else if (mode == SamplePlayer::kPingPong) {
            // The last sample, end - 1, has had its turn: with an end of 1000, position 1000
            // becomes 998, so at step 1 sample 999 is not heard twice.
            position = static_cast<int32_t>(std::max<int64_t>(2 * (int64_t(s.end) - 1) - position, s.start));
            fraction = -fraction;
            reversed = true;
        } else {
            position = s.end;
            reversed = true;
        }
    }
}

// p moved into [low, low + length) by whole lengths.
int64_t wrapInto(int64_t p, int64_t low, int64_t length)
{
    const int64_t r = (p - low) % length;
    return low + (r < 0 ? r + length : r);
}

} // namespace

SamplePlayer::SamplePlayer()
{
    setName("splay");
    setParameterCount(kParameterCount);
    Module::setParameter(kGain, std::sqrt(0.5f));
    Module::setParameter(kPan, 0.5f);
    Module::setParameter(kDetuneSpread, 0.2f);
    Module::setParameter(kPanSpread, 0.2f);
    distortion_.setParameter(VoiceDistortion::kBoost, 1.0f);
    distortion_.setParameter(VoiceDistortion::kDrive, 0.0f);
    for (SampleVoice& v : voices_)
        clearVoice(v);
    distortion_.reset();
    setActiveFlag(true);
}

SamplePlayer::~SamplePlayer() = default;

// A cleared record has no zone and the per-voice values of a fresh note.
void SamplePlayer::clearVoice(SampleVoice& v)
{
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.voiceGain = 1.0f;
    v.voicePan = 0.5f;
    v.step = 1.0f;
    v.pitchCache = kPitchUnset;
}

void SamplePlayer::reset()
{
    Module::reset();
    for (SampleVoice& v : voices_)
        clearVoice(v);
    distortion_.reset();
}

// Restores the per-note values but leaves zone, position and active flag alone, so it does not
// stop a sounding voice. Clearing started makes the next process call hand its ramps initialised =
// false.
void SamplePlayer::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (!valid(voice))
        return;
    SampleVoice& v = voices_[voice];
    v.voiceGain = 1.0f;
    v.voicePan = 0.5f;
    v.pitchOffset = 0.0f;
    v.pitchCache = kPitchUnset;
    v.step = 1.0f;
    v.started = false;
}

void SamplePlayer::setTuning(float a4)
{
    Module::setTuning(a4 > 0.0f && std::isfinite(a4) ? a4 : 440.0f);
    // step depends on a4 but the cache key does not, so the key is unset. A sounding voice takes
    // up the new tuning only at its next setVoicePitch call.
    for (SampleVoice& v : voices_)
        std::atomic_ref<float>(v.pitchCache).store(kPitchUnset, std::memory_order_relaxed);
}

void SamplePlayer::setParameter(int32_t index, float value)
{
    if (index == kDistortion)
        distortion_.setParameter(VoiceDistortion::kDrive, value);
    Module::setParameter(index, value);
}

bool SamplePlayer::isVoiceActive(int32_t voice) const { return valid(voice) && voices_[voice].active; }

void SamplePlayer::setQuality(int32_t quality)
{
    quality_.store(std::clamp<int32_t>(quality, 0, kQualityCount - 1), std::memory_order_relaxed);
}

void SamplePlayer::setPlayMode(int32_t mode)
{
    playMode_.store(std::clamp<int32_t>(mode, 0, kPlayModeCount - 1), std::memory_order_relaxed);
}

int32_t SamplePlayer::unisonCount() const
{
    // The factor 3.99 keeps a full setting at 2 + 3 = 5; a setting of 0.5 gives 2 + trunc(1.995) =
    // 3.
    return std::clamp(2 + static_cast<int32_t>(3.99f * unit(value(kUnisonVoices))), 2, kSubVoices);
}

// Places all five sub-voices, including those unison leaves out at the moment, so the count can
// grow during a note. The zone is kept by pointer and must stay valid while the voice uses it.
void SamplePlayer::startZone(const SampleZone* zone, float start, float range, int32_t voice)
{
    if (!valid(voice))
        return;
    SampleVoice& v = voices_[voice];
    v.zone = zone && playable(*zone) ? zone : nullptr;
    v.active = v.zone != nullptr;
    v.reversed = false;
    std::fill(std::begin(v.fraction), std::end(v.fraction), 0.0);
    std::fill(std::begin(v.position), std::end(v.position), 0);
    if (!v.zone)
        return;

    const int32_t mode = playMode();
    const Span span = spanOf(*zone, mode);
    const double frames = zone->frames;
    // Without random start the sub-voices begin 3 ms apart, in a 44100 Hz zone on samples 0, 132,
    // 264, 396 and 529. Starting together, undetuned copies would just add up to one louder voice.
    const double gap = kStartGapSeconds * static_cast<double>(zone->sampleRate);
    const bool random = value(kRandomStart) >= 0.5f;
    const double s = start >= 0.0f ? std::min(start, 2.0f) : 0.0f;
    const double r = range >= 0.0f ? std::min(range, 2.0f) : 0.0f;
    for (int i = 0; i < kSubVoices; ++i) {
        const double spread = random ? s + r * SharedRandom::nextInclusive() : 0.0;
        int64_t p = 0;
        switch (mode) {
        case kBackwardOnce:
            p = static_cast<int64_t>(random ? spread * frames : i * gap + s * frames);
            p = zone->frames - wrapInto(p, 0, zone->frames);
            v.reversed = true;
            break;
        case kBackwardLoop: {
            const double length = span.length();
            p = random ? zone->frames - static_cast<int64_t>(spread * length)
                       : static_cast<int64_t>(frames - (i * gap + s * length));
            // Starts at or below the span's start come up by whole loop lengths. With a span of
            // [101, 1001) and 1000 frames, a start of 1.5 gives 1000 - 1350 = -350, which becomes
            // 1001 - 451 = 550.
            if (p <= span.start)
                p = span.start + span.length() - wrapInto(span.start - p, 0, span.length());
            p = std::min<int64_t>(p, span.end);
            v.reversed = true;
            break;
        }
        default:
            p = static_cast<int64_t>(random ? spread * frames : i * gap + s * frames);
            // A position ahead of the span is left as it is, so the part before the loop is heard
            // once before looping begins.
            if (p >= span.end)
                p = wrapInto(p, span.start, span.length());
            break;
        }
        v.position[i] = static_cast<int32_t>(p);
    }
}

void SamplePlayer::setVoicePitch(float note, int32_t voice)
{
    if (!valid(voice))
        return;
    SampleVoice& v = voices_[voice];
    if (!v.zone)
        return;
    const float d = note - static_cast<float>(v.zone->rootKey) + v.pitchOffset;
    std::atomic_ref<float> cache(v.pitchCache); // a retune on another thread unsets it
    if (100.0f * d == cache.load(std::memory_order_relaxed))
        return;
    // The key goes in before a4() is read; stored afterwards, it could overwrite the unset value
    // of a retune that this step had missed.
    cache.store(100.0f * d, std::memory_order_relaxed);
    const float rate = sampleRate();
    if (!(rate > 0.0f)) {
        v.step = 0.0f;
        return;
    }
    // a4 / 440 rather than a4 times a rounded 1/440, so that the root key at equal rates and
    // A4 = 440 steps by exactly 1 and copies the recording.
    const float step = std::pow(semitoneRatio, d) * (static_cast<float>(v.zone->sampleRate) / rate) * (a4() / 440.0f);
    v.step = step > 0.0f ? std::min(step, kMaxStep) : 0.0f; // not a number: silence
}

void SamplePlayer::setVoiceValue(int32_t index, float value, int32_t voice)
{
    if (!valid(voice))
        return;
    SampleVoice& v = voices_[voice];
    switch (index) {
    case kVoiceGain: v.voiceGain = value; break;
    case kVoicePan: v.voicePan = value; break;
    case kPitchOffset: v.pitchOffset = value; break;
    default: break;
    }
}

// Cuts the block into runs that stop at the span's boundary, so the inner loops need no boundary
// test.
int SamplePlayer::renderSubVoice(int32_t voice, int sub, float step, int32_t frames)
{
    if (!valid(voice) || sub < 0 || sub >= kSubVoices || frames <= 0)
        return 0;
    SampleVoice& v = voices_[voice];
    const SampleZone* zone = v.zone;
    float* out[2] = {scratchBuffer(0), scratchBuffer(1)};
    if (!zone || !out[0])
        return 0;
    const int channels = (zone->flags & kZoneStereo) && out[1] ? 2 : 1;
    if (!(step > 0.0f)) { // an unusable step plays silence and keeps the voice where it is
        for (int c = 0; c < channels; ++c)
            std::fill(out[c], out[c] + frames, 0.0f);
        return channels;
    }
    step = std::min(step, kMaxStep);

    const int32_t mode = playMode();
    int32_t q = quality();
    if (q == kAdaptive)
        q = std::fabs(1.0f - step) < 0.1f ? kCubic : kLinear;
    const Span span = spanOf(*zone, mode);
    const int64_t stride = channelStride(zone->frames);
    int32_t& position = v.position[sub];
    double& fraction = v.fraction[sub];

    int32_t done = 0;
    // The play mode, and with it the span, may have changed since the last block, so the position
    // is checked before anything is read.
    applyBoundary(position, fraction, v.reversed, v.active, span, mode);
    while (v.active && done < frames) {
        const double t = v.reversed ? -static_cast<double>(step) : static_cast<double>(step);
        // Steps to the boundary: from 990 to an end of 1000 at step 1.5 this is 6.67, so n becomes
        // 7 and the position reaches 1000.5. fraction is left out, so the last read can lie up to
        // one sample past the boundary, which the guard and slack samples allow for.
        const double distance = v.reversed ? (position - span.start) / -t : (span.end - position) / t;
        const int32_t left = frames - done;
        // Comparing before the cast keeps a huge distance out of int32_t. The minimum of 1 keeps
        // the loop moving when a ping-pong turn was held at the far end and distance is 0.
        const int32_t n = distance >= left ? left : std::max(1, static_cast<int32_t>(std::ceil(distance)));
        const int16_t* x = zone->data + position;
        if ((t == 1.0 || t == -1.0) && fraction == 0.0) {
            for (int c = 0; c < channels; ++c)
                copyRun(x + c * stride, out[c] + done, n, v.reversed);
            position += v.reversed ? -n : n;
        } else {
            for (int c = 0; c < channels; ++c)
                renderRunAt(q, x + c * stride, out[c] + done, n, fraction, t);
            const double g = fraction + n * t;
            const auto h = static_cast<int32_t>(g);
            position += h;
            fraction = g - h;
        }
        done += n;
        applyBoundary(position, fraction, v.reversed, v.active, span, mode);
    }
    // The voice ended inside the block; without the fill, the rest of the scratch buffers would be
    // mixed with whatever they held before.
    if (done < frames)
        for (int c = 0; c < channels; ++c)
            std::fill(out[c] + done, out[c] + frames, 0.0f);
    return channels;
}

void SamplePlayer::mixSubVoice(PanRamp& ramp, int channels, float* left, float* right, int32_t frames, float gain,
                               float pan) const
{
    const float* sourceLeft = scratchBuffer(0);
    const float* sourceRight = channels == 2 ? scratchBuffer(1) : sourceLeft;
    ramp.mix(sourceLeft, sourceRight, left, right, frames, gain, pan, sampleRate());
}

void SamplePlayer::process(float** output, float**, int32_t frames, int32_t voice)
{
    if (!valid(voice) || !output || frames <= 0)
        return;
    SampleVoice& v = voices_[voice];
    if (!v.zone || !v.active)
        return;
    const float gainSetting = unit(value(kGain));
    const float g = 2.0f * gainSetting * gainSetting * v.voiceGain;
    // Both pans centre on 0.5, so two centred settings give 0.5. The sum is clamped only once the
    // unison offset has been added.
    const float p = v.voicePan - 0.5f + value(kPan);

    auto renderAndMix = [&](int sub, float step, float pan) {
        const int channels = renderSubVoice(voice, sub, step, frames);
        if (channels == 0)
            return false;
        float* bus[2] = {scratchBuffer(0), channels == 2 ? scratchBuffer(1) : nullptr};
        // Distortion comes before gain and pan, so neither changes the level it works on.
        distortion_.process(bus, nullptr, frames, 0);
        // started stays false until the whole first block is mixed, so the sub-voices of that
        // block all begin their ramps alike.
        v.ramps[sub].initialised = v.started;
        mixSubVoice(v.ramps[sub], channels, output[0], output[1], frames, g, std::clamp(pan, 0.0f, 1.0f));
        return true;
    };

    if (value(kUnisonOn) < 0.5f) {
        renderAndMix(0, v.step, p);
    } else {
        forEachUnisonVoice(unisonCount(), unit(value(kDetuneSpread)), unit(value(kPanSpread)),
                           [&](int i, float e, float q) { return renderAndMix(i, (1.0f + 0.05f * e) * v.step, p + q); });
    }
    v.started = true;
}

} // namespace orvan
