#pragma once

#include <cstdint>
#include <vector>

namespace orvan::factory {

// Our own recordings, synthesised: each returns one channel of 16-bit-range samples.
// frequency in Hz, rate in samples per second; seed varies the noise of a take.

// A plucked string by the Karplus-Strong method: a noise burst circulating in a delay line
// with a two-point average as the loss filter.
std::vector<int32_t> pluckedString(double frequency, int32_t rate, double seconds, uint32_t seed);
// An electric-piano-like tone: two-operator FM with a decaying index, and a short bright tine
// partial at the attack.
std::vector<int32_t> fmPiano(double frequency, int32_t rate, double seconds);
// A pad of detuned band-limited saws that is exactly periodic after its attack: every partial
// completes whole cycles in loopSeconds, so the zone loops without a seam from attackSeconds on.
std::vector<int32_t> loopingPad(double frequency, int32_t rate, double attackSeconds, double loopSeconds,
                                double detuneHz);
// A sine of exactly cycles periods in the given frames.
std::vector<int32_t> testTone(int32_t frames, int32_t cycles, double amplitude);

// The frequency that a loop of loopSeconds holds whole cycles of, nearest to frequency.
double loopableFrequency(double frequency, double loopSeconds);

} // namespace orvan::factory
