/*
 * Turns a host block into reverberated output and keeps the derived coefficients in step with the
 * settings. Setters clamp and store a value, then recompute the groups that depend on it under a
 * lock that must be recursive, since setters call one another. process copies the dry input,
 * converts it to the internal rate, makes early reflections, feeds two rings read by the comb
 * bank, diffuses and mixes the result, then adds it back at the host rate. capacity_ gates all of
 * this: it is zero while buffers are rebuilt or after a failed allocation, and process then
 * returns at once.
 */
#include "engine/reverb/ReverbEngine.h"
#include "engine/core/Lanes.h"
#include "engine/core/SampleRateRange.h"

#include "engine/reverb/RecursiveLockGuard.h"
#include "engine/reverb/ReverbRoomTypes.h"
#include "engine/reverb/RuntimeRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orvan {

namespace {
// A fixed seed makes each rebuild draw the same sequence, so the same settings give the same comb
// and allpass lengths. Adding, dropping or reordering a draw changes the lengths that follow it.
constexpr uint32_t kLengthSeed = 34;
constexpr float kPi = 3.1415927f;
constexpr float kDenormalOffset = 1e-18f;
// Share of the remaining distance a gain covers per sample. After 1000 samples 0.999^1000, about
// 37% of a change, is still to go. Wet steps at the internal rate, dry at the host rate.
constexpr float kGlide = 0.001f;

// Pole a of the one-pole lowpass y = (1 - a) x + a y' whose power is halved at omega, in radians
// per second. It is 1 at omega 0 and falls to 3 - sqrt(8), about 0.17, at half the rate, so the
// formula itself cannot give 0.
float damping(float omega, float rate)
{
    const float c = std::cos(omega / rate);
    return 2.0f - c - std::sqrt((3.0f - c) * (1.0f - c));
}

// Frames at the internal rate for a host block, with one spare for the fraction cut off: 512
// frames at 48000 Hz give 470.4 at 44100 Hz, hence 471.
int32_t workFramesFor(float internalRate, float hostRate, int32_t frames)
{
    return static_cast<int32_t>(internalRate / hostRate * static_cast<float>(frames)) + 1;
}
} // namespace

ReverbEngine::ReverbEngine()
    : combMemory_(new (std::nothrow) float[static_cast<size_t>(2 * kPairs) * kCombCapacity])
{
    // The allocations do not throw, so failure is gathered here. An invalid engine keeps capacity_
    // at 0 and its combs get no memory; callers are told through isValid.
    valid_ = combMemory_ && preDelay_[0].valid() && preDelay_[1].valid() && early_.valid() &&
             inputModulator_.valid() && lateFeeder_.valid();
    if (!valid_)
        return;
    // Each comb owns one slice of the shared block for its lifetime: 15000 samples, about 340 ms
    // at 44100 Hz.
    for (int32_t i = 0; i < 2 * kPairs; ++i)
        combs_[i].attachBuffer(combMemory_.get() + static_cast<size_t>(i) * kCombCapacity, kCombCapacity);

    RecursiveLockGuard guard(lock_);
    earlyLevelConstant_ = 0.3f;
    runGroups({Group::kCounts, Group::kCombTaps, Group::kAllpassDelays});
    density_ = 1.0f;
    runGroups({Group::kCounts, Group::kCombLengths, Group::kDecay, Group::kCombTaps, Group::kAllpassDelays});
    early_.setStages();
    early_.setDirect(0.0f);
    runGroups({Group::kCombTaps});
    early_.setDiffusion(0.07f);
    setPreDelay(0.0f);
    setModulation(0.1f);
    setSpread(0.0f);
    setSize(0.5f);
    lateDelayMs_ = 400.0f;
    lateFeeder_.setDelays(360.0f, 440.0f);
    runGroups({Group::kDecay});
    setDamping(10000.0f);
    decay_ = 1.8f;
    early_.setDecayShape(1.8f);
    runGroups({Group::kDecay});
    // The members start at room type 1 and quality -1, so neither this call nor the next meets its
    // early return for an unchanged value. Between them they run all the groups.
    setRoomType(0);
    setQuality(1);
}

ReverbEngine::~ReverbEngine() = default;

// ---- parameters -------------------------------------------------------------------------

void ReverbEngine::setDecay(float seconds)
{
    RecursiveLockGuard guard(lock_);
    decay_ = std::clamp(seconds, 0.01f, 45.0f);
    early_.setDecayShape(decay_);
    runGroups({Group::kDecay});
}

void ReverbEngine::setDamping(float hz)
{
    RecursiveLockGuard guard(lock_);
    // Near the top of the range comb damping is switched off outright, because the formula would
    // still leave a pole of at least 0.17.
    if (hz > 15999.0f) {
        combDamping_ = 0.0f;
        dampingHz_ = 16000.0f;
    } else {
        const float f = std::max(hz, 5.0f);
        // The cap keeps the comb's angle 2w / rate at 0.98 pi or less; past pi the cosine turns
        // back and a higher frequency would damp more. At 44100 Hz it takes hold once 1.38 f
        // exceeds 21609 Hz, at 22050 Hz already at 10804.5.
        const float w = kPi * std::min(1.38f * f, 0.49f * rate_);
        combDamping_ = damping(2.0f * w, rate_);
        delayDamping_ = damping(1.6f * w, rate_);
        dampingHz_ = f;
    }
    runGroups({Group::kDecay});
}

void ReverbEngine::setSize(float x)
{
    RecursiveLockGuard guard(lock_);
    // size_ holds the square root, which getSize squares again: 0.5 is kept as 0.707. The inner
    // max keeps negative input from the root, and the cap of 0.99 means getSize reports at most
    // 0.9801.
    size_ = std::clamp(std::sqrt(std::max(x, 0.0f)), 0.0f, 0.99f);
    early_.setSize(size_);
    runGroups({Group::kCounts, Group::kCombLengths, Group::kDecay, Group::kCombTaps, Group::kAllpassDelays, Group::kModulation});
}

void ReverbEngine::setRoomType(int32_t type)
{
    type = std::clamp(type, 0, kReverbRoomTypes - 1);
    RecursiveLockGuard guard(lock_);
    // Choosing the current type again must not cut the tail, which clear below would do.
    if (type == roomType_)
        return;
    early_.setRoomType(type);
    roomType_ = type;
    clear();
    const ReverbRoomDefaults& defaults = kReverbRoomDefaults[type];
    // These defaults replace whatever diffusion, spread and late delay were set before. They come
    // ahead of the full group run because comb lengths, tap offsets and allpass delays read them.
    setEarlyDiffusion(defaults.earlyDiffusion);
    setSpread(defaults.spread);
    setLateDelay(0.0f, defaults.lateDelay);
    runGroups({Group::kCounts, Group::kCombLengths, Group::kDecay, Group::kCombTaps, Group::kAllpassDelays, Group::kAllpassGains, Group::kCuts, Group::kModulation});
}

void ReverbEngine::setEarlyDiffusion(float x)
{
    RecursiveLockGuard guard(lock_);
    earlyDiffusion_ = std::clamp(x, 0.0f, 1.0f);
    // Maps 0..1 to a diffusion of 0.07..0.57. Tap offsets and the feed gain read earlyDiffusion_
    // as well and take the new value when their groups next run.
    early_.setDiffusion(earlyDiffusion_ * 0.5f + 0.07f);
}

void ReverbEngine::setSpread(float x)
{
    RecursiveLockGuard guard(lock_);
    spread_ = std::clamp(x, 0.0f, 1.0f);
    // width_ sets how far the two ring feeds differ; share_ is the portion of comb pairs whose
    // left and right lengths differ. With enough modulation both grow together over the whole
    // range.
    if (modulation_ > 0.2f) {
        width_ = std::sqrt(spread_);
        share_ = spread_;
    } else if (spread_ < 0.5f) {
        // With little modulation the range is split: the lower half only widens the feed, the
        // upper half only separates comb lengths. Spread 0.3 gives width 0.775 and share 0; spread
        // 0.75 gives width 1 and share 0.5.
        width_ = std::sqrt(2.0f * spread_);
        share_ = 0.0f;
    } else {
        width_ = 1.0f;
        share_ = 2.0f * spread_ - 1.0f;
    }
    early_.setSpread(spread_);
}

void ReverbEngine::setModulation(float x)
{
    RecursiveLockGuard guard(lock_);
    // The result below lies in 0.1..1, so modulation_ is 0 just before the first call, and the
    // modulator is cleared then.
    const bool wasOff = modulation_ == 0.0f;
    modulation_ = std::clamp(x, 0.0f, 1.0f) * 0.9f + 0.1f;
    if (wasOff)
        inputModulator_.clear();
    runGroups({Group::kModulation});
    // The split between width and share depends on whether modulation is above 0.2, so spread is
    // worked out again from its stored value.
    setSpread(spread_);
}

void ReverbEngine::setLateDelay(float, float ms)
{
    RecursiveLockGuard guard(lock_);
    lateDelayMs_ = std::clamp(ms, 50.0f, 750.0f);
    // The two channels sit 10% either side of the nominal delay: 200 ms becomes 180 and 220. The
    // feedback is set again once the lengths are in place.
    lateFeeder_.setDelays(0.9f * lateDelayMs_, 1.1f * lateDelayMs_);
    runGroups({Group::kDecay});
}

void ReverbEngine::setPreDelay(float ms)
{
    RecursiveLockGuard guard(lock_);
    preDelayMs_ = std::clamp(ms, 0.0f, 1000.0f);
    // The longest setting, 1000 ms at 44100 Hz, needs 44100 samples and fits the line's 50000. The
    // length is in internal-rate samples, so setQuality has to call this again.
    const int32_t length = static_cast<int32_t>(preDelayMs_ * rate_ * 0.001f);
    preDelay_[0].setLength(length);
    preDelay_[1].setLength(length);
}

void ReverbEngine::setCuts(float lowHz, float highHz)
{
    RecursiveLockGuard guard(lock_);
    lowCutHz_ = std::clamp(lowHz, 20.0f, 10000.0f);
    // The ceiling stays below half the internal rate in force at the call: 21168 Hz at high
    // quality, 10584 at low.
    highCutHz_ = std::min(std::max(highHz, 200.0f), 0.48f * rate_);
    runGroups({Group::kCuts});
}

void ReverbEngine::getCuts(float& lowHz, float& highHz) const
{
    lowHz = lowCutHz_;
    highHz = highCutHz_;
}

void ReverbEngine::setCutSwitches(bool lowOn, bool highOn)
{
    RecursiveLockGuard guard(lock_);
    lowCutOn_ = lowOn;
    highCutOn_ = highOn;
}

void ReverbEngine::getCutSwitches(bool& lowOn, bool& highOn) const
{
    lowOn = lowCutOn_;
    highOn = highCutOn_;
}

void ReverbEngine::setDry(float gain)
{
    RecursiveLockGuard guard(lock_);
    // Only the target moves; process glides the gain in use toward it, so a change does not click.
    // The getter reports the target.
    dryTarget_ = gain;
}

void ReverbEngine::setWet(float gain)
{
    RecursiveLockGuard guard(lock_);
    wetTarget_ = gain;
}

void ReverbEngine::resetEarlyDirect(float)
{
    RecursiveLockGuard guard(lock_);
    // The argument is ignored: this restores a fixed value, as do the two resets below.
    early_.setDirect(0.0f);
    runGroups({Group::kCombTaps});
}

void ReverbEngine::resetEarlyLevel(float)
{
    RecursiveLockGuard guard(lock_);
    earlyLevelConstant_ = 0.3f;
    runGroups({Group::kCounts, Group::kCombTaps, Group::kAllpassDelays});
}

void ReverbEngine::resetDensity(float)
{
    RecursiveLockGuard guard(lock_);
    density_ = 1.0f;
    runGroups({Group::kCounts, Group::kCombLengths, Group::kDecay, Group::kCombTaps, Group::kAllpassDelays});
    early_.setStages();
}

// ---- coefficient groups -----------------------------------------------------------------

void ReverbEngine::runGroups(std::initializer_list<Group> groups)
{
    // Groups run in the order given, and callers must list them by dependency: counts and base
    // lengths first, as the comb, decay and allpass groups read them.
    for (Group g : groups) {
        switch (g) {
        case Group::kCounts: groupCounts(); break;
        case Group::kCombLengths: groupCombLengths(); break;
        case Group::kDecay: groupDecay(); break;
        case Group::kCombTaps: groupCombTaps(); break;
        case Group::kAllpassDelays: groupAllpassDelays(); break;
        case Group::kAllpassGains: groupAllpassGains(); break;
        case Group::kCuts: groupCuts(); break;
        case Group::kModulation: groupModulation(); break;
        }
    }
    // Levels come last because they use the comb count, the shape and the average gain that the
    // groups may just have changed.
    updateLevels();
}

void ReverbEngine::groupCounts()
{
    const ReverbRoomType& k = kReverbRoomTypeTable[roomType_];
    // Size adds 0 to 5 pairs, since 6 x 0.99 truncates to 5. With combCount 12, density 1 and
    // size_ 0.707 the sum is 12 + 4 + 4 = 20. The cap protects the fixed arrays.
    combPairs_ = std::min(static_cast<int32_t>(k.combCount * density_) + static_cast<int32_t>(6.0f * size_) + 4, kPairs);
    allpassPairs_ = std::min(static_cast<int32_t>(density_ * density_ * k.allpassCount), kPairs);
    baseLength_ = k.combSlope * size_ + k.combBase;
    lengthRatio_ = k.ratioSlope * size_ + k.ratioBase;
    allpassBase_ = k.allpassSlope * size_ + k.allpassBase;
    shortShape_ = k.shortShape;
    earlyLevel_ = (1.0f - earlyLevelConstant_) * 0.6f;
}

void ReverbEngine::groupCombLengths()
{
    const ReverbRoomType& k = kReverbRoomTypeTable[roomType_];
    const int32_t n = combPairs_;
    const double logBase = std::log(static_cast<double>(k.seriesBase));
    const double start = std::log(static_cast<double>(baseLength_)) / logBase;
    // The series base cancels out: step i gives baseLength_ x lengthRatio_^(i / 2n), a geometric
    // series. For 20 ms, ratio 4 and n = 10, step 10 is 20 x 4^0.5 = 40 ms.
    const double step = std::log(static_cast<double>(lengthRatio_)) / (2.0 * n * logBase);
    // Last slot that gets a length of its own. With n = 20 and share_ 0.5 it is 19, so ten pairs
    // have different sides and the other ten repeat one length; with share_ 0 it is -1 and every
    // pair repeats.
    const int32_t threshold = 2 * static_cast<int32_t>(static_cast<float>(n) * share_) - 1;

    int32_t length[2 * kPairs + 2] = {};
    RuntimeRandom random(kLengthSeed);
    double previous = baseLength_;
    for (int32_t i = 0; i < 2 * n; ++i) {
        const double v = std::pow(static_cast<double>(k.seriesBase), i * step + start);
        const int32_t r = random.next();
        // Jitter of up to one gap either way, measured from the previous jittered length. The
        // first gap is zero, so the first comb keeps the base length apart from rounding.
        const double l = v + 2.0 * (static_cast<double>(r) / RuntimeRandom::kMax - 0.5) * (v - previous);
        length[i] = static_cast<int32_t>(l * rate_ * 0.001);
        if (i > threshold) {
            length[i + 1] = length[i];
            ++i;
        }
        previous = l;
    }

    // Slots are dealt out in thirds so neighbouring pairs get lengths far apart in the series,
    // with left and right exchanged in the second third and the remainder. For n = 8, q is 2:
    // pairs 0 and 1 take slots 0/1 and 6/7, pairs 2 and 3 take 3/2 and 9/8. Both sides come from
    // one slot pair, so a repeated length stays equal left and right.
    const int32_t q = n / 3;
    const auto assign = [this](int32_t pair, int32_t left, int32_t right) {
        combs_[2 * pair].setLength(left);
        combs_[2 * pair + 1].setLength(right);
    };
    for (int32_t j = 0; j < q; ++j)
        assign(j, length[6 * j], length[6 * j + 1]);
    for (int32_t j = 0; j < q; ++j)
        assign(q + j, length[6 * j + 3], length[6 * j + 2]);
    for (int32_t j = 0; j < q; ++j)
        assign(2 * q + j, length[6 * j + 4], length[6 * j + 5]);
    for (int32_t j = 3 * q; j < n; ++j)
        assign(j, length[2 * j + 1], length[2 * j]);
    // Combs dropped from use are emptied now, since clear visits only those in use; otherwise an
    // old tail would sound when the count grows again.
    for (int32_t i = 2 * n; i < 2 * kPairs; ++i)
        if (!combs_[i].clean())
            combs_[i].clear();

    const float x = size_ * 0.9f + 0.6f;
    inputModulator_.setDelays(307.0f * x, 229.0f * x);
}

void ReverbEngine::groupDecay()
{
    const ReverbRoomType& k = kReverbRoomTypeTable[roomType_];
    const double seconds = static_cast<double>(baseLength_) * 0.001;
    const double samples = static_cast<double>(rate_) * seconds;
    const double t = decay_;
    // Gain over the shortest comb's length for a fall of 60 dB in decay_ seconds: 30 ms at 1.8 s
    // gives 10^-0.05, about 0.891.
    const double a = std::pow(10.0, -3.0 * seconds / t);
    // Spreading the gain per sample lets combs of any length share one decay time. Double matters
    // here: at 45 s and 44100 Hz the value is only 3.5e-6 below 1, where a float has few steps
    // left.
    const double perSample = std::pow(a, 1.0 / samples);
    for (int32_t i = 0; i < 2 * combPairs_; ++i)
        combs_[i].setDecay(combDamping_, perSample);
    // The late feeder dies away in a fifth of the time. In the same example a2 is about 0.562 and
    // the average gain 0.727.
    const double a2 = std::pow(10.0, -3.0 * seconds / (0.2 * t));
    lateFeeder_.setFeedback(delayDamping_, std::pow(a2, 1.0 / samples));
    averageGain_ = (a + a2) * 0.5;
    // The input modulator follows the same fifth but stops at one second, so decays beyond 5 s no
    // longer lengthen it.
    const double w = std::min(0.2 * t, 1.0);
    const double a3 = k.modulatorScale * std::pow(10.0, -3.0 * seconds / w);
    inputModulator_.setFeedback(delayDamping_, std::pow(a3, 1.0 / samples));
}

void ReverbEngine::groupCombTaps()
{
    const int32_t n = combPairs_;
    // At 44100 Hz this is size_ x 10000 samples, and half that at the low rate, so the time stays
    // the same.
    const int32_t shortLength = static_cast<int32_t>(size_ * rate_ * 0.22675737738609314f);
    for (int32_t j = 0; j < n; ++j) {
        // Taps are spaced evenly over at most 0.4535 s, scaled by diffusion: pair 10 of 20 at
        // diffusion 0.5 sits 5000 samples back at 44100 Hz. That stays below the ring, which holds
        // at least about 0.6 s.
        const int32_t offset = static_cast<int32_t>(static_cast<float>(j) * rate_ * 0.4535147547721863f /
                                                    static_cast<float>(n) * earlyDiffusion_);
        for (int32_t side = 0; side < 2; ++side) {
            TapComb& c = combs_[2 * j + side];
            c.setTapOffset(offset, ringPosition_[side]);
            c.setTapLevel(0.0f);
            c.setShape(shortShape_, shortLength);
        }
    }
}

void ReverbEngine::groupAllpassDelays()
{
    const int32_t m = allpassPairs_;
    int32_t length[kPairs] = {};
    float current = allpassBase_;
    // The lengths climb by a fifth of the base in all before jitter; max avoids a division by zero
    // when no allpass is in use.
    const float increment = (allpassBase_ * 1.2f - allpassBase_) / static_cast<float>(std::max(m, 1));
    RuntimeRandom random(kLengthSeed);
    for (int32_t i = 0; i < m; ++i) {
        length[i] = static_cast<int32_t>(current * rate_ * 0.001f);
        // The jitter adds up from one length to the next: a draw of 0 takes off 0.135 ms, a draw
        // of 32767 adds as much.
        current += static_cast<float>(random.next()) * 8.239997441705782e-06f - 0.135f + increment;
    }
    for (int32_t i = 0; i < m; ++i) {
        // Shuffles the rising lengths so the chain does not run from short to long. The largest
        // draw would give index m, hence the limit to m - 1.
        const int32_t k = std::min(static_cast<int32_t>(static_cast<float>(random.next()) * static_cast<float>(m) /
                                                        static_cast<float>(RuntimeRandom::kMax)),
                                   m - 1);
        std::swap(length[i], length[k]);
    }
    for (int32_t i = 0; i < m; ++i) {
        allpasses_[2 * i].setDelay(length[i]);
        int32_t right = length[i];
        // At wide spread the right side is made longer by a random amount, about 100 samples for a
        // draw of 32767; otherwise both sides match.
        if (spread_ > 0.9f)
            right += static_cast<int32_t>(static_cast<float>(random.next()) * 0.0030518509447574615f);
        allpasses_[2 * i + 1].setDelay(right);
    }
    for (int32_t i = 2 * m; i < 2 * kPairs; ++i)
        if (!allpasses_[i].clean())
            allpasses_[i].clear();
}

void ReverbEngine::groupAllpassGains()
{
    for (AllpassDiffuser& a : allpasses_)
        a.setGain(-0.5f);
}

void ReverbEngine::groupCuts()
{
    for (int32_t side = 0; side < 2; ++side) {
        highCut_[side].designLowpass(highCutHz_, 2.5f);
        lowCut_[side].designHighpass(lowCutHz_, 2.5f);
    }
}

void ReverbEngine::groupModulation()
{
    const float m = modulation_;
    float f1, f2;
    if (m == 0.0f) {
        f1 = f2 = 0.0f;
    } else if (m <= 0.6f) {
        // Depth grows first, up to 1.2 at m = 0.6; from there depth holds and the rates rise, to
        // 1.16 times at m = 1. Both branches agree at 0.6, so there is no jump.
        f1 = 1.0f;
        f2 = 2.0f * m;
    } else {
        f1 = (m - 0.6f) * 0.4f + 1.0f;
        f2 = 1.2f;
    }
    inputModulator_.setModRates(0.19f * f1, 0.23f * f1);
    inputModulator_.setModDepths(0.18f * f2, 0.21f * f2);
    lateFeeder_.setModRates(0.45f * f1, 0.35f * f1);
    lateFeeder_.setModDepths(0.13f * f2, 0.18f * f2);
}

void ReverbEngine::updateLevels()
{
    const double t = decay_;
    // Short decays are lifted to make up for their lower energy: the sum falls from about 5 near
    // zero seconds toward 1 for long ones. At 1.8 s and average gain 0.727 the level is sqrt(1.360
    // / 0.727), about 1.37.
    lateLevel_ = static_cast<float>(std::sqrt((std::exp(1.38629 - 1.3375 * t) + 1.0) / averageGain_));
    // Dividing by the comb count plus 10 keeps the summed bank from growing in proportion to the
    // number of combs.
    feedGain_ = 3.5f * lateLevel_ * (0.2f * earlyDiffusion_ + 0.4f) / static_cast<float>(combPairs_ + 10) *
                (size_ + 1.0f) * 0.5f * 0.79f * (1.2f * shortShape_ + 1.0f);
}

// ---- rates and buffers ------------------------------------------------------------------

void ReverbEngine::setSampleRate(float hz)
{
    // Past the largest host rate the converters' lengths would overflow.
    if (!(hz > 0.0f) || hz > kMaxSampleRate)
        return;
    RecursiveLockGuard guard(lock_);
    hostRate_ = hz;
    for (int32_t side = 0; side < 2; ++side) {
        input_[side].setSourceRate(hz);
        output_[side].setTargetRate(hz);
    }
    // Buffer sizes depend on the ratio of the two rates, so they are worked out again for the same
    // block size. With no block size set yet this does nothing more than keep capacity_ at 0.
    setBlockSize(capacity_.load(std::memory_order_relaxed));
    clear();
    for (int32_t side = 0; side < 2; ++side) {
        input_[side].enable();
        output_[side].enable();
    }
}

void ReverbEngine::setQuality(int32_t flag)
{
    const int32_t quality = flag != 0 ? 1 : 0;
    RecursiveLockGuard guard(lock_);
    if (quality == quality_)
        return;
    // Kept aside because capacity_ must be zero during the change, which makes process return
    // without trying the lock; setBlockSize publishes it again at the end.
    const int32_t saved = capacity_.load(std::memory_order_relaxed);
    capacity_.store(0, std::memory_order_relaxed);
    quality_ = quality;
    rate_ = quality ? kHighRate : kLowRate;
    // rate_ and each part's own rate must be in place before the groups run, as lengths, poles and
    // filters are derived from them.
    early_.setSampleRate(rate_);
    for (int32_t side = 0; side < 2; ++side) {
        highCut_[side].setSampleRate(rate_);
        lowCut_[side].setSampleRate(rate_);
    }
    inputModulator_.setSampleRate(rate_);
    lateFeeder_.setSampleRate(rate_);
    setPreDelay(preDelayMs_);
    // The damping coefficients depend on the rate; without this they would keep the old one.
    setDamping(dampingHz_);
    for (int32_t side = 0; side < 2; ++side) {
        input_[side].setTargetRate(rate_);
        output_[side].setSourceRate(rate_);
    }
    runGroups({Group::kCounts, Group::kCombLengths, Group::kDecay, Group::kCombTaps, Group::kAllpassDelays, Group::kAllpassGains, Group::kCuts, Group::kModulation});
    setBlockSize(saved);
    clear();
}

bool ReverbEngine::allocateBuffers(int32_t frames, int32_t workFrames, int32_t ringLength)
{
    const size_t dry = static_cast<size_t>(frames);
    const size_t work = static_cast<size_t>(workFrames) + 10;
    const size_t ring = static_cast<size_t>(ringLength);
    // 512 frames at 48000 Hz need 2 x 512 + 6 x 481 + 2 x 26460 = 56830 floats.
    const size_t total = 2 * dry + 6 * work + 2 * ring;
    // Storage only grows, so a rebuild at the same or a smaller size allocates nothing.
    if (total > workCapacity_) {
        work_.reset(new (std::nothrow) float[total]);
        // On failure the old block is gone too and the pointers into it are stale. The size of 0
        // forces a new attempt next time, and capacity_ at 0 keeps process away from them.
        workCapacity_ = work_ ? total : 0;
        if (!work_)
            return false;
    }
    std::memset(work_.get(), 0, sizeof(float) * workCapacity_);
    float* p = work_.get();
    for (int32_t side = 0; side < 2; ++side) {
        dryCopy_[side] = p;
        p += dry;
    }
    for (float** group : {converted_, late_, earlyOut_})
        for (int32_t side = 0; side < 2; ++side) {
            group[side] = p;
            p += work;
        }
    for (int32_t side = 0; side < 2; ++side) {
        ring_[side] = p;
        p += ring;
    }
    return true;
}

void ReverbEngine::setBlockSize(int32_t frames)
{
    RecursiveLockGuard guard(lock_);
    // Withdrawn first and published last, so each early exit below leaves the engine idle. A size
    // of zero or less is thus a way to switch it off.
    capacity_.store(0, std::memory_order_relaxed);
    if (frames <= 0)
        return;
    // Buffers are sized for the higher internal rate, so a change of quality fits them.
    const int32_t work = workFramesFor(rate_, hostRate_, frames);
    const int32_t largest = std::max(work, workFramesFor(kHighRate, hostRate_, frames));
    // The rings hold 0.6 s, 26460 samples at 44100 Hz, or more if one block needs it; the 16 extra
    // keep the ring longer than a block.
    int32_t ring = static_cast<int32_t>(rate_ * 0.6f);
    if (ring < work + 16)
        ring = work + 16;
    const int32_t largestRing = std::max({ring, static_cast<int32_t>(kHighRate * 0.6f), largest + 16});
    if (!allocateBuffers(frames, largest, largestRing))
        return;
    ringLength_ = ring;
    workFrames_ = work;
    for (int32_t side = 0; side < 2; ++side) {
        // Rings are written from the end toward the start, so the first write goes to the last
        // slot.
        ringPosition_[side] = ring - 1;
        emphasis_[side] = 0.0f;
    }
    for (int32_t j = 0; j < kPairs; ++j) {
        combs_[2 * j].setRing(ring_[0], ring);
        combs_[2 * j + 1].setRing(ring_[1], ring);
    }
    bool ok = early_.allocate(largest);
    for (int32_t side = 0; side < 2; ++side) {
        // The call stands left of && so that each converter is allocated even after an earlier
        // failure.
        ok = input_[side].allocate(frames, largest) && ok;
        ok = output_[side].allocate(largest, frames) && ok;
        input_[side].enable();
        output_[side].enable();
    }
    if (ok)
        capacity_.store(frames, std::memory_order_relaxed);
}

void ReverbEngine::clear()
{
    RecursiveLockGuard guard(lock_);
    // Only combs and allpasses in use can hold sound; the groups empty the others when they drop
    // out.
    for (int32_t i = 0; i < 2 * combPairs_; ++i)
        combs_[i].clear();
    for (int32_t i = 0; i < 2 * allpassPairs_; ++i)
        allpasses_[i].clear();
    for (int32_t side = 0; side < 2; ++side) {
        highCut_[side].clear();
        lowCut_[side].clear();
        preDelay_[side].clear();
        input_[side].clear();
        output_[side].clear();
        emphasis_[side] = 0.0f;
    }
    early_.clear();
    inputModulator_.clear();
    lateFeeder_.clear();
    if (work_)
        std::memset(work_.get(), 0, sizeof(float) * workCapacity_);
    // With the tail gone there is nothing to glide from, so the gains jump to their targets.
    dryGain_ = dryTarget_;
    wetGain_ = wetTarget_;
}

// ---- processing -------------------------------------------------------------------------

void ReverbEngine::writeSilence(float**, float** output, int32_t frames)
{
    const int32_t capacity = capacity_.load(std::memory_order_relaxed);
    if (capacity <= 0 || frames > capacity || frames <= 0)
        return;
    std::memset(output[0], 0, sizeof(float) * static_cast<size_t>(frames));
    std::memset(output[1], 0, sizeof(float) * static_cast<size_t>(frames));
}

void ReverbEngine::process(float** input, float** output, int32_t frames, bool replace)
{
    const int32_t capacity = capacity_.load(std::memory_order_relaxed);
    if (frames <= 0 || capacity <= 0 || frames > capacity)
        return;
    // A null second input means mono: the left channel feeds both sides. Both outputs must exist.
    const float* in[2] = {input[0], input[1] ? input[1] : input[0]};
    RecursiveLockGuard guard(lock_, RecursiveLockGuard::TryOnly{});
    if (!guard.owns()) {
        // When adding, the output is left as it is, so this block contributes nothing.
        if (replace)
            for (int32_t side = 0; side < 2; ++side)
                if (output[side] != in[side])
                    std::memmove(output[side], in[side], sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    // The capacity may have changed before the lock was taken.
    const int32_t held = capacity_.load(std::memory_order_relaxed);
    if (held <= 0 || frames > held)
        return;

    const float g = feedGain_;
    // a carries a channel to its own ring, b to the other, and they sum to g. Width 1 gives g and
    // 0, width 0 gives g / 2 each, which makes both rings equal; width 0.5 gives 0.75 g and 0.25
    // g.
    const float a = (width_ + 1.0f) * 0.5f * g;
    const float b = g - a;

    // The input is kept apart first: the output may be the input.
    for (int32_t side = 0; side < 2; ++side)
        std::memcpy(dryCopy_[side], in[side], sizeof(float) * static_cast<size_t>(frames));
    // The return conversion and the dry mix below both add to the output, so replacing means
    // starting from zero.
    if (replace)
        for (int32_t side = 0; side < 2; ++side)
            std::memset(output[side], 0, sizeof(float) * static_cast<size_t>(frames));

    float* const cl = converted_[0];
    float* const cr = converted_[1];
    // n counts internal-rate frames and governs everything up to the conversion back; frames
    // counts host frames.
    const int32_t n = SampleRateConverter::convertPair(input_[0], input_[1], dryCopy_[0], dryCopy_[1], cl, cr, frames);

    addDenormalOffsets(cl, cr, n);
    preDelay_[0].process(cl, cl, n);
    preDelay_[1].process(cr, cr, n);
    if (modulation_ > 0.0f)
        inputModulator_.process(cl, cr, cl, cr, n);
    early_.process(cl, cr, earlyOut_[0], earlyOut_[1], n);
    float* const ll = late_[0];
    float* const lr = late_[1];
    lateFeeder_.process(earlyOut_[0], earlyOut_[1], ll, lr, n);

    feedRings(ll, lr, n, a, b);
    // The late feed is now in the rings, so its buffers are reused to collect the comb outputs and
    // must start empty.
    std::memset(ll, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(lr, 0, sizeof(float) * static_cast<size_t>(n));
    // The channel assignment swaps every two pairs.
    float* sums[2 * kPairs];
    for (int32_t p = 0; p < combPairs_; ++p) {
        const bool swapped = (p & 3) >= 2;
        sums[2 * p] = swapped ? lr : ll;
        sums[2 * p + 1] = swapped ? ll : lr;
    }
    TapComb::processBank(combs_, sums, 2 * combPairs_, n);
    // The diffusers work in place, each taking the output of the one before, so their order
    // matters.
    for (int32_t p = 0; p < allpassPairs_; ++p) {
        allpasses_[2 * p].process(ll, ll, n);
        allpasses_[2 * p + 1].process(lr, lr, n);
    }

    wetGain_ = mixLevels(earlyOut_[0], earlyOut_[1], ll, lr, n, earlyLevel_, lateLevel_, wetGain_, wetTarget_);
    // The cuts act on the wet signal alone; the dry share joins later at the host rate.
    if (highCutOn_)
        CrossfadeBiquad::processPair(highCut_[0], highCut_[1], ll, lr, ll, lr, n);
    if (lowCutOn_)
        CrossfadeBiquad::processPair(lowCut_[0], lowCut_[1], ll, lr, ll, lr, n);
    SampleRateConverter::convertAddPair(output_[0], output_[1], ll, lr, n, output[0], output[1], frames);

    dryGain_ = addDry(dryCopy_[0], dryCopy_[1], output[0], output[1], frames, dryGain_, dryTarget_);
}

// ---- the block's own loops --------------------------------------------------------------

namespace {

// The gain after one glide step toward target; where that is the gain itself, bit for bit, the
// gain stays for the whole block.
float glided(float gain, float target) { return gain + kGlide * (target - gain); }
bool glideRests(float gain, float target)
{
    // The glide stalls short of its target once a step is below half a float's spacing: toward 1
    // from below, that is at about 3e-5. A stalled gain is constant, which lets the loops below
    // use four lanes with the same result.
    const float next = glided(gain, target);
    return std::memcmp(&next, &gain, sizeof gain) == 0;
}

} // namespace

// +offset on even samples, -offset on odd ones, against denormals.
void ReverbEngine::addDenormalOffsets(float* left, float* right, int32_t n)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    const Sse2Lanes offsets = Sse2Lanes::set(kDenormalOffset, -kDenormalOffset, kDenormalOffset, -kDenormalOffset);
    for (; i + 4 <= n; i += 4) {
        (Sse2Lanes::load(left + i) + offsets).store(left + i);
        (Sse2Lanes::load(right + i) + offsets).store(right + i);
    }
#endif
    // i is a multiple of four here, so the alternation carries on without a break.
    for (; i < n; ++i) {
        const float offset = (i & 1) ? -kDenormalOffset : kDenormalOffset;
        left[i] += offset;
        right[i] += offset;
    }
}

// The feed into the two rings, written backwards: X = b right + a left and Y = b left + a right,
// emphasised as 1.5 X - 0.5 X' with X' the sample before.
void ReverbEngine::feedRings(const float* left, const float* right, int32_t n, float a, float b)
{
    float* const ring1 = ring_[0];
    float* const ring2 = ring_[1];
    int32_t p1 = ringPosition_[0], p2 = ringPosition_[1];
    float x1 = emphasis_[0], y1 = emphasis_[1];
    int32_t i = 0;
    // With a ring of 8, position 2 and n = 5, the first stretch fills slots 2, 1, 0 and the second
    // 7, 6, leaving position 5.
    while (i < n) {
        // A stretch ends where a ring position passes its start.
        const int32_t run = std::min({n - i, p1 + 1, p2 + 1});
        int32_t k = 0;
#if ORVAN_HAVE_SSE2_LANES
        const Sse2Lanes as = Sse2Lanes::splat(a), bs = Sse2Lanes::splat(b);
        const Sse2Lanes now = Sse2Lanes::splat(1.5f), before = Sse2Lanes::splat(0.5f);
        __m128 xPrevious = _mm_set_ss(x1), yPrevious = _mm_set_ss(y1);
        for (; k + 4 <= run; k += 4) {
            const Sse2Lanes l = Sse2Lanes::load(left + i + k), r = Sse2Lanes::load(right + i + k);
            const Sse2Lanes x = bs * r + as * l;
            const Sse2Lanes y = bs * l + as * r;
            // {x', x0, x1, x2}: each sample's predecessor.
            const Sse2Lanes xs{_mm_move_ss(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(2, 1, 0, 3)), xPrevious)};
            const Sse2Lanes ys{_mm_move_ss(_mm_shuffle_ps(y.v, y.v, _MM_SHUFFLE(2, 1, 0, 3)), yPrevious)};
            const __m128 ex = (now * x - before * xs).v, ey = (now * y - before * ys).v;
            // Lanes are reversed because later samples go to lower slots. k + 4 <= run <= p1 + 1
            // keeps the lowest index at 0 or above.
            _mm_storeu_ps(ring1 + p1 - k - 3, _mm_shuffle_ps(ex, ex, _MM_SHUFFLE(0, 1, 2, 3)));
            _mm_storeu_ps(ring2 + p2 - k - 3, _mm_shuffle_ps(ey, ey, _MM_SHUFFLE(0, 1, 2, 3)));
            xPrevious = _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 3, 3, 3));
            yPrevious = _mm_shuffle_ps(y.v, y.v, _MM_SHUFFLE(3, 3, 3, 3));
        }
        x1 = _mm_cvtss_f32(xPrevious);
        y1 = _mm_cvtss_f32(yPrevious);
#endif
        for (; k < run; ++k) {
            const float x = b * right[i + k] + a * left[i + k];
            const float y = b * left[i + k] + a * right[i + k];
            // A steady signal passes at gain 1.5 - 0.5 = 1, while one that flips sign each sample
            // is doubled.
            ring1[p1 - k] = 1.5f * x - 0.5f * x1;
            ring2[p2 - k] = 1.5f * y - 0.5f * y1;
            x1 = x;
            y1 = y;
        }
        p1 -= run;
        if (p1 < 0)
            p1 = ringLength_ - 1;
        p2 -= run;
        if (p2 < 0)
            p2 = ringLength_ - 1;
        i += run;
    }
    ringPosition_[0] = p1;
    ringPosition_[1] = p2;
    // The last plain samples, before emphasis, carry over so the difference is continuous across
    // blocks.
    emphasis_[0] = x1;
    emphasis_[1] = y1;
}

// late = (e early + lv late) x wet, with wet gliding toward its target; returns the wet gain after.
float ReverbEngine::mixLevels(const float* earlyLeft, const float* earlyRight, float* left, float* right, int32_t n,
                              float e, float lv, float wet, float wetTarget)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    // A gain still moving changes every sample, so such a block runs wholly through the scalar
    // loop.
    if (glideRests(wet, wetTarget)) {
        const Sse2Lanes es = Sse2Lanes::splat(e), lvs = Sse2Lanes::splat(lv), wets = Sse2Lanes::splat(wet);
        for (; i + 4 <= n; i += 4) {
            ((es * Sse2Lanes::load(earlyLeft + i) + lvs * Sse2Lanes::load(left + i)) * wets).store(left + i);
            ((es * Sse2Lanes::load(earlyRight + i) + lvs * Sse2Lanes::load(right + i)) * wets).store(right + i);
        }
    }
#endif
    for (; i < n; ++i) {
        left[i] = (e * earlyLeft[i] + lv * left[i]) * wet;
        right[i] = (e * earlyRight[i] + lv * right[i]) * wet;
        wet = glided(wet, wetTarget);
    }
    return wet;
}

// output += dry x input, with dry gliding toward its target; returns the dry gain after.
float ReverbEngine::addDry(const float* dryLeft, const float* dryRight, float* left, float* right, int32_t frames,
                           float dry, float dryTarget)
{
    int32_t i = 0;
#if ORVAN_HAVE_SSE2_LANES
    if (glideRests(dry, dryTarget)) {
        const Sse2Lanes drys = Sse2Lanes::splat(dry);
        for (; i + 4 <= frames; i += 4) {
            (Sse2Lanes::load(left + i) + drys * Sse2Lanes::load(dryLeft + i)).store(left + i);
            (Sse2Lanes::load(right + i) + drys * Sse2Lanes::load(dryRight + i)).store(right + i);
        }
    }
#endif
    for (; i < frames; ++i) {
        left[i] += dry * dryLeft[i];
        right[i] += dry * dryRight[i];
        // The gain steps after use, and its final value is what the next block starts from.
        dry = glided(dry, dryTarget);
    }
    return dry;
}

} // namespace orvan
