/*
 * Renders pitched voices block by block: each voice is one sub-voice, or several detuned ones in
 * unison, and every sub-voice passes through scratch, distortion and a pan mix into the voice's
 * output. A waveform is either a chain of segments, run by kernels that keep a ring of pending
 * corrections, or a simple generator such as noise or sine. selectWaveform comes first, then
 * resetVoice places the phases within that shape, and a voice sounds once its step is above zero.
 * process() takes one voice and processVoices() packs segment voices into SIMD lanes, so both
 * follow the same gain, pan and detune formulas.
 */
#include "engine/oscillator/VaOscillator.h"

#include "engine/core/CpuLanes.h"
#include "engine/core/Lanes.h"
#include "engine/core/SemitoneRatio.h"
#include "engine/core/SharedRandom.h"
#include "engine/core/Unison.h"
#include "engine/oscillator/SegmentKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <cstddef>

namespace orvan {

namespace {

// Written to pitchCache by setTuning and resetVoice to mark the cached pitch as stale.
constexpr float kPitchUnset = -50000.0f;
// Above one cycle per sample the corrections are meaningless and the wrap loop would not end.
constexpr float kMaxStep = 1.0f;

// Sine on -pi..pi: folded onto -pi/2..pi/2, then an odd polynomial (error below 1e-7).
float polySine(float x)
{
    // The fold uses sin(pi - x) = sin(x): 2.5 becomes about 0.6416, and both have a sine near
    // 0.598. Input beyond -pi..pi is not wrapped, so callers must stay in that range.
    constexpr float kPi = 3.14159265f;
    if (x > kPi * 0.5f)
        x = kPi - x;
    else if (x < -kPi * 0.5f)
        x = -kPi - x;
    // Horner form of the Taylor series of sine through x^11. It is accurate enough only because
    // the fold keeps x within a quarter turn of zero.
    const float x2 = x * x;
    return x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f +
                x2 * (2.7557319e-6f + x2 * -2.5052108e-8f)))));
}

// Works for negative input too, as -0.25 gives 0.75. A tiny negative input can round up to exactly
// 1, which renderGenerator allows for.
float fraction(float x) { return x - std::floor(x); }

} // namespace

static_assert(kBlepTaps <= VaOscillator::kRing, "a correction fits the pending window");

VaOscillator::VaOscillator()
{
    // The Module:: calls store plain values and bypass the override below, which differs only for
    // kDistortion. A gain of sqrt(0.5) is unity, since process() uses 2 * gain * gain.
    setName("vaosc");
    setParameterCount(kParameterCount);
    Module::setParameter(kGain, std::sqrt(0.5f));
    Module::setParameter(kPan, 0.5f);
    Module::setParameter(kMorph, 0.5f);
    Module::setParameter(kDetuneSpread, 0.2f);
    Module::setParameter(kPanSpread, 0.2f);
    distortion_.setParameter(VoiceDistortion::kBoost, 1.0f);
    distortion_.setParameter(VoiceDistortion::kDrive, 0.0f);
    for (Voice& v : voices_)
        clearVoice(v);
    setActiveFlag(true);
}

void VaOscillator::clearVoice(Voice& v)
{
    // Zeroes the ramps, the held noise and the start values from setVoicePair along with the rest.
    // A zero step keeps the voice silent, and voiceGain stays 0 until resetVoice sets it to 1.
    std::memset(static_cast<void*>(&v), 0, sizeof v);
}

void VaOscillator::reset()
{
    Module::reset();
    for (Voice& v : voices_)
        clearVoice(v);
}

void VaOscillator::setParameter(int32_t index, float value)
{
    // The drive goes to the distortion and is also stored below like the other parameters, so
    // value(kDistortion) still reads back what was set.
    if (index == kDistortion)
        distortion_.setParameter(VoiceDistortion::kDrive, value);
    Module::setParameter(index, value);
}

int32_t VaOscillator::unisonCount() const
{
    // The value arrives from a preset byte divided by 3, far outside 0..1 at its extremes.
    const float v = std::clamp(value(kUnisonVoices), 0.0f, 1.0f);
    // The factor 3.99 splits 0..1 into four nearly equal bands for 2 to 5 voices before the cap at
    // kSubVoices: 0.5 gives 1.995, cut to 1, so 3 voices, and 1.0 gives 5.
    return std::clamp(2 + static_cast<int32_t>(3.99f * v), 2, kSubVoices);
}

void VaOscillator::setTuning(float a4)
{
    // Only the caches are marked stale here. A voice keeps its present step until setVoiceStep
    // runs for it again. The store is relaxed because it publishes no data besides the one float.
    Module::setTuning(a4);
    for (Voice& v : voices_)
        std::atomic_ref<float>(v.pitchCache).store(kPitchUnset, std::memory_order_relaxed);
}

void VaOscillator::selectWaveform(int index)
{
    // An index outside the table lands on its nearest end, so a negative one selects the first
    // waveform. Playing sub-voices keep their segment state from the old chain until resetVoice
    // places them anew.
    index = std::clamp(index, 0, kWaveformCount - 1);
    const Waveform& w = waveformTable[index];
    std::snprintf(waveformName_, sizeof waveformName_, "%s", w.name);
    waveform_ = &w;
    generator_ = w.generator;
    // The table's parameter has two meanings: a start phase offset for a segment chain, a
    // frequency factor for a generator. The one not in use gets its neutral value, so a switch
    // leaves nothing behind from the earlier waveform.
    if (w.chain) {
        frequencyFactor_ = 1.0f;
        startOffset_ = w.parameter;
        for (int i = 0; i < kDcEntries; ++i) {
            // Sums 128 points over one cycle at morph i / 128. The stored entry is minus the
            // cycle's mean over 64: a mean of 0.5 sums to 64 and gives -64 / 8192 = -0.0078125.
            float sum = 0.0f;
            for (int j = 0; j < 128; ++j)
                sum += w.valueAt(j / 128.0f, i / 128.0f);
            dc_[i] = -sum / 8192.0f;
        }
    } else {
        frequencyFactor_ = w.parameter;
        startOffset_ = 0.0f;
        std::fill(std::begin(dc_), std::end(dc_), 0.0f);
    }
}

void VaOscillator::selectWaveformByName(const char* name) { selectWaveform(findWaveform(name)); }

void VaOscillator::setVoicePair(float startPhase, float phaseRange, int32_t voice)
{
    // Both values are read only by resetVoice, so they must be set before it to affect a note.
    if (!valid(voice))
        return;
    voices_[voice].startPhase = startPhase;
    voices_[voice].phaseRange = phaseRange;
}

void VaOscillator::setVoiceStep(Voice& v, float note) const
{
    // Written as a negated test so that a NaN rate is caught along with zero and negative ones,
    // before it can reach the division.
    if (!(sampleRate() > 0.0f)) {
        v.step = 0.0f;
        return;
    }
    // The step is in cycles per sample. It includes frequencyFactor_, so a voice needs a new step
    // after a change to a waveform with another factor.
    const float step = std::pow(semitoneRatio, note) * frequencyFactor_ * noteZeroFrequency() * 0.5f / sampleRate();
    v.step = step > 0.0f ? std::min(step, kMaxStep) : 0.0f; // NaN stays silent
}

void VaOscillator::initSubVoice(SubVoice& s, float x, float m) const
{
    // Sets the sub-voice as if it had already run from the cycle's start to phase x, which must
    // lie in 0..1. The chain must be the one the kernels will render with.
    s.phase = x;
    s.ring = 0;
    // Clears every slot, not just the pending window, because corrections left from the last note
    // would be added to the new one.
    std::fill(&s.corrections[0][0], &s.corrections[0][0] + 2 * kSlots, 0.0f);
    s.morph = m;
    const WaveSegment* chain = waveform_->chain;
    int index = 0;
    float previous = 0.0f;
    // Finds the segment that holds x and keeps the end of the one before as its start. The test is
    // strict, so an x exactly on a boundary stays in the earlier segment, and the last segment
    // takes whatever remains.
    while (!chain[index].last() && chain[index].endPhase(m) < x) {
        previous = chain[index].endPhase(m);
        ++index;
    }
    const WaveSegment& seg = chain[index];
    const float end = seg.endPhase(m);
    const float length = end - previous;
    s.segment = index;
    s.segmentEnd = std::min(end, 1.0f);
    // A segment of zero length gets slope 0 and its end value instead of a division by zero.
    // Otherwise y is interpolated back from the end: for phases 0 to 0.5, values -1 to 1 and x =
    // 0.125, the slope is 4 and y = 1 + 0.75 * -2 = -0.5.
    s.slope = length > 0.0f ? (seg.end(m) - seg.start(m)) / length : 0.0f;
    s.acc = s.slope;
    s.y = length > 0.0f ? seg.end(m) + (end - x) / length * (seg.start(m) - seg.end(m)) : seg.end(m);
}

void VaOscillator::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (!valid(voice))
        return;
    Voice& v = voices_[voice];
    // The step is not touched here. With started false, the next rendered block hands each pan
    // ramp an uninitialised flag, and a voicePan of 0.5 is neutral because 0.5 is subtracted again
    // when mixing.
    v.pitchCache = kPitchUnset;
    v.started = false;
    v.voiceGain = 1.0f;
    v.voicePan = 0.5f;
    v.pitchOffset = 0.0f;
    v.morphOffset = 0.0f;
    const bool random = value(kRandomStart) >= 0.5f;
    const int count = value(kUnisonOn) >= 0.5f ? unisonCount() : 1;
    const float morph = std::clamp(value(kMorph), 0.0f, 1.0f);
    // Only the sub-voices in use at this moment are placed; the others keep their old state if
    // unison is raised during the note.
    for (int j = 0; j < count; ++j) {
        SubVoice& s = v.sub[j];
        if (waveform_ && waveform_->chain) {
            // Without random start the sub-voices sit a tenth of a cycle apart, so that they do
            // not begin in step: number 3 starts 0.3 after number 0. With random start the spacing
            // comes from phaseRange alone, and a range of 0 puts them all at the same phase.
            const float c = random ? v.startPhase + startOffset_ + v.phaseRange * SharedRandom::nextInclusive()
                                   : 0.1f * j + startOffset_ + v.startPhase;
            initSubVoice(s, fraction(c), morph);
        } else {
            const float c = random ? v.startPhase + v.phaseRange * SharedRandom::nextInclusive()
                                   : 0.1f * j + v.startPhase;
            // A generator needs no segment state. The held noise value is left alone, so a note
            // starts on the last one drawn.
            s.phase = fraction(c);
        }
    }
}

// Moves the pending window (the current slot and those after it) to the front when a run of
// `run` samples (at most kRun) could reach past the last slot. The kernels leave the slots they
// consume as they are, so this clears them: those before the window's old place and the old
// place itself, but for the front, which the window overwrites. Past the window the slots are
// zero.
void VaOscillator::settleRing(SubVoice& s, int32_t run)
{
    static_assert(kSlots - kRing - kRun >= kRing, "the window's old place lies past its new one");
    if (s.ring <= kSlots - kRing - run)
        return;
    // The copy must come before the clear, which wipes the window's old place. If kRing were 8 and
    // ring 50, slots 50..57 would move to 0..7 and slots 8..57 would be zeroed. The assertion
    // above is what makes memcpy legal, as the two ranges cannot overlap.
    std::memcpy(s.corrections[0], s.corrections[s.ring], sizeof(float) * 2 * kRing);
    std::memset(s.corrections[kRing], 0, sizeof(float) * 2 * s.ring);
    s.ring = 0;
}

void VaOscillator::renderSegments(SubVoice& s, float step, float morph, float* out, int32_t frames) const
{
    const osc::SegmentShape shape{waveform_->chain, dc_};
    // The ring has room for one run past the window, so a long block is cut into runs of kRun with
    // the ring settled before each. The state in s carries over, so the cuts do not restart the
    // waveform.
    for (int32_t done = 0; done < frames; done += kRun) {
        const int32_t run = std::min(kRun, frames - done);
        settleRing(s, run);
#if ORVAN_HAVE_AVX2_DISPATCH
        // One run must go through exactly one kernel, since each kernel advances the sub-voice's
        // state; hence the continue.
        if (avx2LanesEnabled()) {
            renderSegmentRunAvx2(s, step, morph, out + done, run);
            continue;
        }
#endif
#if ORVAN_HAVE_SSE2_LANES
        osc::renderRun<Sse2Lanes>(shape, s, step, morph, out + done, run);
#else
        osc::renderRun<float>(shape, s, step, morph, out + done, run);
#endif
    }
}

#if ORVAN_HAVE_SSE2_LANES
// Four sub-voices' runs in the lanes of one vector, each lane rounding as renderSegments does.
// Lanes from count on run copies into outputs of their own, and their states are not kept.
void VaOscillator::renderSegmentLanes(SubVoice* const (&subs)[kLanes], const float (&steps)[kLanes],
                                      const float (&morphs)[kLanes], float* const (&outs)[kLanes], int32_t count,
                                      int32_t frames) const
{
    const osc::SegmentShape shape{waveform_->chain, dc_};
    for (int32_t done = 0; done < frames; done += kRun) {
        const int32_t run = std::min(kRun, frames - done);
        // Spare lanes are settled as well, because they step through the same run as the others.
        for (SubVoice* s : subs)
            settleRing(*s, run);
        float* const runOuts[kLanes] = {outs[0] + done, outs[1] + done, outs[2] + done, outs[3] + done};
#if ORVAN_HAVE_AVX2_DISPATCH
        if (avx2LanesEnabled()) {
            renderSegmentLaneRunAvx2(subs, steps, morphs, runOuts, count, run);
            continue;
        }
#endif
        osc::renderLaneRun<Sse2Lanes>(shape, subs, steps, morphs, runOuts, count, run);
    }
}
#endif

#if ORVAN_HAVE_SSE2_LANES
// Takes no lane count: the caller must fill every lane with a sub-voice of its own, using copies
// for those to spare.
void VaOscillator::renderSegmentWide(SubVoice* const (&subs)[kWideLanes], const float (&steps)[kWideLanes],
                                     const float (&morphs)[kWideLanes], float* const (&outs)[kWideLanes],
                                     int32_t frames) const
{
    const osc::SegmentShape shape{waveform_->chain, dc_};
    for (int32_t done = 0; done < frames; done += kRun) {
        const int32_t run = std::min(kRun, frames - done);
        for (SubVoice* s : subs)
            settleRing(*s, run);
        float* runOuts[kWideLanes];
        for (int k = 0; k < kWideLanes; ++k)
            runOuts[k] = outs[k] + done;
#if ORVAN_HAVE_AVX2_DISPATCH
        if (avx2LanesEnabled()) {
            renderSegmentWideRunAvx2(subs, steps, morphs, runOuts, run);
            continue;
        }
#endif
        osc::renderWideRun<Sse2Lanes, Sse2Pair>(shape, subs, steps, morphs, runOuts, run);
    }
}
#endif

void VaOscillator::renderSubVoices(const int32_t* voices, int32_t count, int sub, const float* steps,
                                   float* const* outs, int32_t frames)
{
    // The listed voices must be distinct, or two lanes would advance the same sub-voice. The steps
    // are used as given, so the caller applies any detune and keeps them at or below kMaxStep.
    if (!voices || !steps || !outs || count <= 0 || count > kWideLanes || sub < 0 || sub >= kSubVoices ||
        frames <= 0)
        return;
    // One unusable entry sends the whole list to the loop at the end, where renderSubVoice treats
    // each on its own: an invalid voice or null output is skipped, and a step not above zero gives
    // silence.
    bool wide = count > 1 && rendersSegments();
    for (int32_t k = 0; k < count; ++k)
        wide = wide && valid(voices[k]) && outs[k] && steps[k] > 0.0f;
#if ORVAN_HAVE_SSE2_LANES
    // Lanes from count on render copies of the first lane into its output, which they give
    // its bits.
    if (wide) {
        // Entries from count on stay null here; renderSegmentGroup never reads them and puts
        // copies of the first sub-voice in their place.
        SubVoice* subs[kWideLanes] = {};
        float laneSteps[kWideLanes] = {}, laneMorphs[kWideLanes] = {};
        float* laneOuts[kWideLanes];
        for (int32_t k = 0; k < kWideLanes; ++k) {
            if (k < count) {
                Voice& v = voices_[voices[k]];
                subs[k] = &v.sub[sub];
                laneSteps[k] = steps[k];
                laneMorphs[k] = std::clamp(value(kMorph) + v.morphOffset, 0.0f, 1.0f);
            }
            laneOuts[k] = outs[k < count ? k : 0];
        }
        renderSegmentGroup(subs, laneSteps, laneMorphs, laneOuts, count, frames);
        return;
    }
#endif
    for (int32_t k = 0; k < count; ++k)
        renderSubVoice(voices[k], sub, steps[k], outs[k], frames);
}

void VaOscillator::renderGenerator(Voice& v, int sub, float step, float* out, int32_t frames)
{
    SubVoice& s = v.sub[sub];
    int32_t done = 0;
    while (done < frames) {
        const int32_t left = frames - done;
        // Counts the samples up to the next wrap, so that no run crosses one. Phase 0.75 with step
        // 0.1 gives ceil(2.5) = 3 samples, at 0.75, 0.85 and 0.95. The step must be above zero,
        // which renderSubVoice checks.
        const float cycles = std::ceil((1.0f - s.phase) / step);
        // The comparison is made in float because a tiny step gives a count too large for int32_t.
        // The minimum of 1 keeps the loop moving when the phase has rounded to exactly 1 and the
        // count is 0.
        const int32_t run = cycles < static_cast<float>(left) ? std::max(1, static_cast<int32_t>(cycles)) : left;
        float* o = out + done;
        switch (generator_) {
        case WaveGenerator::kWhiteNoise:
            for (int32_t i = 0; i < run; ++i)
                o[i] = 2.0f * SharedRandom::nextInclusive() - 1.0f;
            break;
        case WaveGenerator::kHeldNoise:
            for (int32_t i = 0; i < run; ++i)
                o[i] = v.held[sub];
            // The draw comes after the run is written, so the new value starts with the next
            // cycle. A run cut short by the block's end does not reach 1 and keeps the value for
            // the next block. The sum matches the phase update below, so draw and wrap agree.
            if (s.phase + static_cast<float>(run) * step >= 1.0f)
                v.held[sub] = 2.0f * SharedRandom::nextInclusive() - 1.0f;
            break;
        case WaveGenerator::kSine: {
            constexpr float kTwoPi = 6.28318531f;
            // Phase 0 maps to -pi, so the cycle starts at zero and falls first: phase 0.25 gives
            // -1. Each angle is computed from i rather than accumulated, and the min stops
            // rounding from passing pi, the limit of polySine.
            const float start = kTwoPi * s.phase - 3.14159265f;
            for (int32_t i = 0; i < run; ++i)
                o[i] = polySine(std::min(start + kTwoPi * step * static_cast<float>(i), 3.14159265f));
            break;
        }
        case WaveGenerator::kNone:
            std::fill(o, o + run, 0.0f);
            break;
        }
        // Keeps the overshoot past the wrap, for example 1.05 becomes 0.05, so the pitch does not
        // drift over many cycles.
        s.phase = fraction(s.phase + step * static_cast<float>(run));
        done += run;
    }
}

void VaOscillator::renderSubVoice(int32_t voice, int sub, float step, float* out, int32_t frames)
{
    if (!valid(voice) || sub < 0 || sub >= kSubVoices || !out || frames <= 0)
        return;
    Voice& v = voices_[voice];
    // A step of zero, below zero or NaN writes silence and leaves the phase where it was. The
    // buffer is filled because callers go on to use it.
    if (!(step > 0.0f)) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    if (waveform_ && waveform_->chain)
        renderSegments(v.sub[sub], step, std::clamp(value(kMorph) + v.morphOffset, 0.0f, 1.0f), out, frames);
    else
        renderGenerator(v, sub, step, out, frames);
}

void VaOscillator::process(float** output, float**, int32_t frames, int32_t voice)
{
    if (!valid(voice) || !output || frames <= 0)
        return;
    Voice& v = voices_[voice];
    float* scratch = scratchBuffer(0);
    // A silent voice returns before anything is written, so the output is left as it was and
    // started does not change.
    if (v.step == 0.0f || !scratch)
        return;
    const float gainSetting = value(kGain);
    // The gain is squared and doubled: a setting of 0.5 gives 0.5 and 1.0 gives 2. Both pan values
    // are centred on 0.5, so a voicePan of 0.7 with kPan at 0.6 gives 0.8.
    const float g = 2.0f * gainSetting * gainSetting * v.voiceGain;
    const float p = std::clamp(v.voicePan - 0.5f + value(kPan), 0.0f, 1.0f);
    float* distortionBus[2] = {scratch, nullptr};

    auto renderAndMix = [&](int sub, float step, float pan) {
        // Each sub-voice goes through scratch alone, so it is distorted before the sum and not
        // together with the others. The null second channel marks the bus as mono.
        renderSubVoice(voice, sub, step, scratch, frames);
        distortion_.process(distortionBus, nullptr, frames, 0);
        PanRamp& ramp = v.sub[sub].ramp;
        ramp.initialised = v.started;
        ramp.mix(scratch, output[0], output[1], frames, g, pan, sampleRate());
    };

    if (value(kUnisonOn) < 0.5f) {
        renderAndMix(0, v.step, p);
    } else {
        forEachUnisonVoice(unisonCount(), value(kDetuneSpread), value(kPanSpread), [&](int i, float e, float q) {
            // A detune of 1 raises the step by 5 percent, so the default spread of 0.2 shifts it
            // by 1 percent. The cap is needed again because detune can lift a step that was
            // already at the limit.
            renderAndMix(i, std::min((1.0f + 0.05f * e) * v.step, kMaxStep), std::clamp(p + q, 0.0f, 1.0f));
            return true;
        });
    }
    // Set after the last sub-voice, so that every ramp of the note's first block still sees false.
    v.started = true;
}

void VaOscillator::processVoices(const VoiceBus* buses, int32_t count, int32_t frames)
{
    if (!buses || frames <= 0)
        return;
    int32_t done = 0;
#if ORVAN_HAVE_SSE2_LANES
    // A group needs one scratch buffer per wide lane. If one is missing, all voices go through
    // process(), which needs only the first.
    bool scratch = true;
    for (int k = 0; k < kWideLanes; ++k)
        scratch = scratch && scratchBuffer(k);
    if (rendersSegments() && scratch)
        while (count - done > 1) {
            const int32_t n = std::min(count - done, kWideLanes);
            processGroup(buses + done, n, frames);
            done += n;
        }
#endif
    for (; done < count; ++done) {
        float* bus[2] = {buses[done].channel[0], buses[done].channel[1]};
        process(bus, bus, frames, buses[done].voice);
    }
}

#if ORVAN_HAVE_SSE2_LANES
// Sub-voices of n (2 to kWideLanes) distinct voices side by side: four lanes for up to four,
// else eight.
void VaOscillator::renderSegmentGroup(SubVoice* const (&subs)[kWideLanes], const float (&steps)[kWideLanes],
                                      const float (&morphs)[kWideLanes], float* const (&outs)[kWideLanes],
                                      int32_t n, int32_t frames) const
{
    // A full group has no spare lanes, so it skips the copies.
    if (n == kWideLanes) {
        renderSegmentWide(subs, steps, morphs, outs, frames);
        return;
    }
    // A spare lane renders a copy of the first sub-voice, its state kept through the runs of a
    // call so that it gives the first lane's bits: its output may be the first lane's own.
    auto render = [&]<int32_t N>(std::integral_constant<int32_t, N>) ORVAN_ALWAYS_INLINE {
        // The lane count is a template parameter because the render functions take arrays of fixed
        // size. With n = 3, lane 3 is a copy of lane 0, and with n = 6 lanes 6 and 7 are. The
        // copies are dropped on return, so only the real sub-voices move on.
        SubVoice spare[N];
        SubVoice* lanes[N];
        float laneSteps[N], laneMorphs[N];
        float* laneOuts[N];
        for (int32_t k = 0; k < N; ++k) {
            if (k < n) {
                lanes[k] = subs[k];
            } else {
                spare[k] = *subs[0];
                lanes[k] = &spare[k];
            }
            laneSteps[k] = steps[k < n ? k : 0];
            laneMorphs[k] = morphs[k < n ? k : 0];
            // Spare lanes write here too, so outs needs a valid pointer for every lane, not just
            // the first n.
            laneOuts[k] = outs[k];
        }
        // Passes kLanes and not n, so that the spare copies keep their state between runs.
        // Otherwise they would repeat the first run and could overwrite the first lane's output
        // with it.
        if constexpr (N == kLanes)
            renderSegmentLanes(lanes, laneSteps, laneMorphs, laneOuts, kLanes, frames);
        else
            renderSegmentWide(lanes, laneSteps, laneMorphs, laneOuts, frames);
    };
    if (n <= kLanes)
        render(std::integral_constant<int32_t, kLanes>{});
    else
        render(std::integral_constant<int32_t, kWideLanes>{});
}
#endif

// Up to eight voices, each sub-voice of all of them rendered side by side, then distorted and
// mixed one voice after the other in the order of process().
void VaOscillator::processGroup(const VoiceBus* buses, int32_t count, int32_t frames)
{
#if ORVAN_HAVE_SSE2_LANES
    // Filled up to n, and without an initialiser: zeroing them (a string store) would cost more
    // than the rest of the set-up.
    Voice* voices[kWideLanes];
    float* outs[kWideLanes][2];
    int32_t n = 0;
    // Packs the voices that sound to the front. From here on k counts packed entries and no longer
    // matches the index in buses, which is why the outputs are copied along.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t voice = buses[k].voice;
        if (!valid(voice) || voices_[voice].step == 0.0f)
            continue;
        voices[n] = &voices_[voice];
        outs[n][0] = buses[k].channel[0];
        outs[n][1] = buses[k].channel[1];
        ++n;
    }
    if (n == 0)
        return;
    const float gainSetting = value(kGain);
    const float morphSetting = value(kMorph);
    const float panSetting = value(kPan);
    float gains[kWideLanes], pans[kWideLanes], morphs[kWideLanes];
    for (int32_t k = 0; k < n; ++k) {
        const Voice& v = *voices[k];
        gains[k] = 2.0f * gainSetting * gainSetting * v.voiceGain;
        pans[k] = std::clamp(v.voicePan - 0.5f + panSetting, 0.0f, 1.0f);
        morphs[k] = std::clamp(morphSetting + v.morphOffset, 0.0f, 1.0f);
    }
    float* scratch[kWideLanes];
    float* distortionBus[kWideLanes][2];
    for (int k = 0; k < kWideLanes; ++k) {
        scratch[k] = scratchBuffer(k);
        distortionBus[k][0] = scratch[k];
        distortionBus[k][1] = nullptr;
    }
    // Every voice's distortion runs at voice 0's drive.
    const bool distorted = distortion_.drive(0) != 0.0f;
    const float rate = sampleRate();
    static_assert(kWideLanes <= PanRamp::kGroupVoices, "a group's ramps fit one group mix");

    // One sub-voice of every voice: rendered side by side where every step is usable, then each
    // voice's distortion and pan mix.
    auto renderAndMix = [&](int sub, float detune, float panOffset, bool unison) ORVAN_ALWAYS_INLINE {
        float steps[kWideLanes];
        bool usable = true;
        for (int32_t k = 0; k < n; ++k) {
            steps[k] = unison ? std::min((1.0f + 0.05f * detune) * voices[k]->step, kMaxStep) : voices[k]->step;
            // The voices were chosen for a non-zero step, but detune can still spoil one: at -20
            // the factor 1 + 0.05 * detune is 0. The whole group then renders one by one, and that
            // voice gets silence.
            usable = usable && steps[k] > 0.0f;
        }
        if (usable && n > 1) {
            SubVoice* subs[kWideLanes];
            for (int32_t k = 0; k < n; ++k)
                subs[k] = &voices[k]->sub[sub];
            renderSegmentGroup(subs, steps, morphs, scratch, n, frames);
        } else {
            // The distance from the start of voices_ gives back the voice number that
            // renderSubVoice expects.
            for (int32_t k = 0; k < n; ++k)
                renderSubVoice(static_cast<int32_t>(voices[k] - voices_), sub, steps[k], scratch[k], frames);
        }
        PanRamp::GroupVoice mixes[kWideLanes];
        for (int32_t k = 0; k < n; ++k) {
            if (distorted)
                distortion_.process(distortionBus[k], nullptr, frames, 0);
            PanRamp& ramp = voices[k]->sub[sub].ramp;
            // The flag is refreshed for every sub-voice on every block, so resetting started is
            // enough to restart all of a voice's ramps.
            ramp.initialised = voices[k]->started;
            mixes[k] = {&ramp, scratch[k], {outs[k][0], outs[k][1]}, gains[k],
                        unison ? std::clamp(pans[k] + panOffset, 0.0f, 1.0f) : pans[k]};
        }
        PanRamp::mixGroup(mixes, n, frames, rate);
    };

    if (value(kUnisonOn) < 0.5f) {
        renderAndMix(0, 0.0f, 0.0f, false);
    } else {
        const int subs = unisonCount();
        const float detuneSpread = value(kDetuneSpread);
        const float panSpread = value(kPanSpread);
        float e = -detuneSpread;
        float q = -panSpread;
        // Offsets run outwards in pairs from the highest sub-voice down, and an odd count leaves
        // sub-voice 0 in the centre. With a spread of 0.2, five voices get -0.2, 0.2, -0.4, 0.4
        // and 0. These must match what forEachUnisonVoice gives process(), since a voice may take
        // either path from block to block.
        for (int i = subs - 1; i >= 0; --i) {
            if (i == 0 && (subs & 1)) {
                e = 0.0f;
                q = 0.0f;
            }
            renderAndMix(i, e, q, true);
            e = -e;
            q = -q;
            // The pair widens after its positive half. The test looks at e alone, so with a detune
            // spread of 0 the pan offset only changes sign and does not widen.
            if (e < 0.0f) {
                e -= detuneSpread;
                q -= panSpread;
            }
        }
    }
    // Only voices that rendered are marked, and only after all their sub-voices, as in process().
    for (int32_t k = 0; k < n; ++k)
        voices[k]->started = true;
#else
    for (int32_t k = 0; k < count; ++k) {
        float* bus[2] = {buses[k].channel[0], buses[k].channel[1]};
        process(bus, bus, frames, buses[k].voice);
    }
#endif
}

} // namespace orvan
