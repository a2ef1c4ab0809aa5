/*
 * Computes instrument takes as doubles and converts them to integers in the 16-bit range. The
 * string, piano and pad are built at whatever level their formulas give and then pass through
 * normalised, while the test tone keeps the amplitude it is given. Results are repeatable: noise
 * comes from the caller's seed and the phases are fixed. loopableFrequency is a separate step for
 * callers, who apply it before asking for a looped take.
 */
#include "tools/factory-content/Synthesis.h"

#include <algorithm>
#include <cmath>

namespace orvan::factory {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Clamping comes before scaling, so the result stays within -32767 to 32767 and -32768 is not
// produced.
int32_t toSample(double x) { return static_cast<int32_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0)); }

// Scales a take so that its peak sits at the given level of full scale.
std::vector<int32_t> normalised(const std::vector<double>& x, double level)
{
    // The tiny starting value keeps the division below defined for a silent take, which stays all
    // zeros.
    double peak = 1e-12;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    std::vector<int32_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = toSample(x[i] * level / peak);
    return out;
}

uint32_t nextRandom(uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The caller drops the
    // low 8 bits, as the low bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    return state;
}

} // namespace

double loopableFrequency(double frequency, double loopSeconds)
{
    // The result is a multiple of 1 / loopSeconds: 110.3 Hz in a 2 s loop gives 220.6 cycles,
    // rounded to 221, so 110.5 Hz. The minimum of one cycle prevents a result of 0 for very low
    // pitches.
    return std::max(1.0, std::round(frequency * loopSeconds)) / loopSeconds;
}

std::vector<int32_t> pluckedString(double frequency, int32_t rate, double seconds, uint32_t seed)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    // The average filter delays by half a sample; a first-order allpass tunes the fraction.
    const double period = rate / frequency - 0.5;
    // The line needs at least one entry, so rate / frequency must be at least 1.5.
    const auto length = static_cast<size_t>(period);
    const double fraction = period - static_cast<double>(length);
    // At 44100 and 440 Hz the period is 99.727, so the line holds 99 samples and the allpass, with
    // coefficient 0.158, supplies the remaining 0.727.
    const double allpass = (1.0 - fraction) / (1.0 + fraction);
    std::vector<double> line(length);
    double smooth = 0.0;
    for (double& v : line) {
        // The 24 bits left by the shift map to the range from -1 up to just below 1.
        const double noise = (nextRandom(seed) >> 8) / 8388608.0 - 1.0;
        smooth += 0.5 * (noise - smooth); // a softer pick
        v = smooth;
    }
    std::vector<double> out(frames);
    double previous = 0.0, apIn = 0.0, apOut = 0.0;
    // A sample goes round about seconds * frequency times, and that many factors multiply to
    // 0.001. The averaging takes further level from the high partials.
    const double loss = std::pow(0.001, 1.0 / (seconds * frequency)); // -60 dB over the take
    for (size_t i = 0, at = 0; i < frames; ++i) {
        const double x = line[at];
        const double averaged = 0.5 * (x + previous) * loss;
        previous = x;
        // The right side needs the previous output and input, so apIn is updated only afterwards.
        apOut = allpass * (averaged - apOut) + apIn;
        apIn = averaged;
        line[at] = apOut;
        out[i] = x;
        at = at + 1 == length ? 0 : at + 1;
    }
    // The last 20 ms fade linearly to exactly 0 at the final sample; min keeps the fade inside a
    // very short take.
    const size_t fade = std::min<size_t>(frames, static_cast<size_t>(0.02 * rate));
    for (size_t i = 0; i < fade; ++i)
        out[frames - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    return normalised(out, 0.8);
}

std::vector<int32_t> fmPiano(double frequency, int32_t rate, double seconds)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<double> out(frames);
    // Low notes ring longer: the time constant is 4.2 s at 100 Hz and 1.5 s at 1000 Hz.
    const double decay = 1.2 + 300.0 / frequency;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = std::min(1.0, t / 0.002);
        const double amp = attack * std::exp(-t / decay);
        const double index = 1.8 * std::exp(-t / 0.4) + 0.2;
        const double modulator = std::sin(kTwoPi * frequency * t);
        const double body = std::sin(kTwoPi * frequency * t + index * modulator);
        const double tine = 0.25 * std::exp(-t / 0.05) * std::sin(kTwoPi * 14.0 * frequency * t);
        // The last 1000 frames ramp down. Adding to i, instead of subtracting from the unsigned
        // frames, avoids a wrap in takes shorter than that.
        const double release = i + 1000 > frames ? (frames - i) / 1000.0 : 1.0;
        out[i] = amp * release * (body + tine);
    }
    return normalised(out, 0.8);
}

std::vector<int32_t> loopingPad(double frequency, int32_t rate, double attackSeconds, double loopSeconds,
                                double detuneHz)
{
    const auto frames = static_cast<size_t>((attackSeconds + loopSeconds) * rate);
    std::vector<double> out(frames, 0.0);
    const double voices[] = {frequency - detuneHz, frequency, frequency + detuneHz};
    for (double f : voices) {
        // Whole cycles per loop for every harmonic: the detune is itself a whole number of
        // cycles per loop, so each harmonic n f keeps that property.
        for (int n = 1; n * f < 0.45 * rate && n <= 24; ++n) {
            // The 1/n series of a saw is darkened by a rolloff that halves the gain at 2500 Hz.
            const double gain = 1.0 / n * (1.0 / (1.0 + std::pow(n * f / 2500.0, 2.0)));
            const double phase = 0.7 * n + f; // fixed per partial, so takes are repeatable
            for (size_t i = 0; i < frames; ++i)
                out[i] += gain * std::sin(kTwoPi * n * f * i / rate + phase);
        }
    }
    // The quarter-sine rise ends at 80% of attackSeconds, so the level is already steady when the
    // attack time is over.
    const auto attack = static_cast<size_t>(attackSeconds * rate * 0.8);
    for (size_t i = 0; i < attack; ++i)
        out[i] *= std::sin(0.5 * kTwoPi * 0.5 * i / attack);
    return normalised(out, 0.7);
}

std::vector<int32_t> testTone(int32_t frames, int32_t cycles, double amplitude)
{
    // Sample number frames would equal sample 0, so the end is left out and the tone repeats
    // without a doubled sample.
    std::vector<int32_t> out(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = toSample(amplitude * std::sin(kTwoPi * cycles * i / frames));
    return out;
}

} // namespace orvan::factory
