#include "engine/filters/StateVariableFilter.h"

#include "engine/filters/VoiceFilterValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orvan {

namespace {

using Targets = StateVariableFilter::Targets;

// The saturating factor; 1 when the saturation is 0.
inline float drive(const Targets& t, float v) { return t.w + t.o * std::fabs(v); }

// Two-pole stage: s[lo] low, s[hi] high, s[bp] band with inverted sign. Both stages saturate
// on the first stage's band s[2], read after its update.
inline void twoPole(float* s, int lo, int hi, int bp, float x, float g, float damping, const Targets& t)
{
    s[bp] = s[bp] - g * s[hi] + kDenormalGuard;
    s[lo] = s[lo] - g * s[bp] * drive(t, s[2]) + kDenormalGuard;
    s[hi] = damping * s[bp] + x - s[lo];
}

template <int Structure, int Tap>
inline float sample(float* s, float g, float x, const Targets& t)
{
    float y;
    if constexpr (Structure == 0) {
        const float d = x - s[0];
        s[0] = s[0] + g * d * drive(t, d) + kDenormalGuard;
        const float e = d - s[4];
        s[4] = s[4] + g * e * drive(t, e) + kDenormalGuard;
        s[1] = x - s[0];
        s[2] = 2.0f * s[4];
        s[3] = x - 2.0f * s[4];
        y = s[Tap];
    } else {
        twoPole(s, 0, 1, 2, x, g, t.damping, t);
        s[3] = x - s[2];
        y = s[Tap];
        if constexpr (Structure == 2) {
            const float stageInput = Tap == 3 ? s[2] : s[Tap];
            twoPole(s, 4, 5, 6, stageInput, g, 1.05f, t);
            s[7] = x - s[6];
            y = s[4 + Tap];
        }
    }
    return y;
}

// One channel's run: its states, its coefficient ramp, its input and output.
struct ChannelRun {
    float* state;
    float* g;
    float gStep;
    const float* in;
    float* out;
};

// Both channels side by side (their chains are independent, so each hides the other's
// latency); b.state null runs a alone. Local copies of the states stay in registers.
template <int Structure, int Tap>
void run(const ChannelRun& a, const ChannelRun& b, int32_t frames, const Targets& t)
{
    float sa[8], sb[8];
    std::copy(a.state, a.state + 8, sa);
    float ga = *a.g;
    if (!b.state) {
        for (int32_t i = 0; i < frames; ++i) {
            a.out[i] = sample<Structure, Tap>(sa, ga, a.in[i], t);
            ga += a.gStep;
        }
    } else {
        std::copy(b.state, b.state + 8, sb);
        float gb = *b.g;
        for (int32_t i = 0; i < frames; ++i) {
            const float xa = a.in[i];
            const float xb = b.in[i];
            const float ya = sample<Structure, Tap>(sa, ga, xa, t);
            const float yb = sample<Structure, Tap>(sb, gb, xb, t);
            a.out[i] = ya;
            b.out[i] = yb;
            ga += a.gStep;
            gb += b.gStep;
        }
        std::copy(sb, sb + 8, b.state);
        *b.g = gb;
    }
    std::copy(sa, sa + 8, a.state);
    *a.g = ga;
}

using Runner = void (*)(const ChannelRun&, const ChannelRun&, int32_t, const Targets&);

template <int... Modes>
constexpr auto makeRunners(std::integer_sequence<int, Modes...>)
{
    return std::array<Runner, sizeof...(Modes)>{&run<Modes % 3, Modes / 3>...};
}

constexpr auto kRunners = makeRunners(std::make_integer_sequence<int, StateVariableFilter::kModes>{});

} // namespace

StateVariableFilter::StateVariableFilter()
{
    setName("SVF");
    setParameterCount(VoiceFilterValues::kCount);
    setParameter(VoiceFilterValues::kCut, 1.0f);
    setActiveFlag(true);
}

void StateVariableFilter::reset()
{
    Module::reset();
    for (VoiceState& v : voices_)
        v = VoiceState{};
}

void StateVariableFilter::resetVoice(int32_t voice)
{
    Module::resetVoice(voice);
    if (voice >= 0 && voice < kVoices)
        voices_[voice] = VoiceState{};
}

void StateVariableFilter::setMode(int32_t mode) { mode_ = std::clamp(mode, 0, kModes - 1); }

StateVariableFilter::Targets StateVariableFilter::targets(int32_t voice) const
{
    const VoiceFilterValues v = VoiceFilterValues::of(*this, voice);
    const float rate = sampleRate() > 0.0f ? sampleRate() : 44100.0f;
    Targets t;
    t.f = std::clamp(44100.0f / rate * v.cut * v.cut, 0.0f, 1.0f) + 1e-12f;
    t.damping = 1.05f - v.res * (0.2f * v.cut + 0.8f);
    t.o = (1.0f - 2.0f * std::min(t.f, 0.5f)) * v.sat;
    t.w = 1.0f - t.o;
    return t;
}

void StateVariableFilter::process(float** output, float** input, int32_t frames, int32_t voice)
{
    if (!output || frames <= 0 || voice < 0 || voice >= kVoices)
        return;
    VoiceState& v = voices_[voice];
    const Targets t = targets(voice);
    if (!v.initialised) {
        v.channel[0].g = v.channel[1].g = t.f;
        v.initialised = true;
    }
    const Runner runner = kRunners[mode_];
    ChannelRun runs[2] = {};
    int n = 0;
    for (int c = 0; c < 2; ++c) {
        if (!output[c])
            continue;
        Channel& ch = v.channel[c];
        const float* in = input && input[c] ? input[c] : output[c];
        runs[n++] = {ch.s, &ch.g, (t.f - ch.g) / static_cast<float>(frames), in, output[c]};
    }
    if (n > 0)
        runner(runs[0], runs[1], frames, t);
    // The ramp ends exactly on the target.
    for (int c = 0; c < 2; ++c)
        if (output[c])
            v.channel[c].g = t.f;
}

} // namespace orvan
