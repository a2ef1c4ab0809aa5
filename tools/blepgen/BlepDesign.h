#pragma once

#include <vector>

namespace orvan {

// Design of the oscillator's minimum-phase band-limited impulse: a windowed sinc made
// minimum-phase through its real cepstrum, sampled at `oversampling` points per output sample.
struct BlepDesign {
    int taps = 32;
    int oversampling = 64;
    double zeroCrossings = 16.0; // sinc lobes on each side of the centre (the table spans 2 x 16 taps)
    // Fraction of the output Nyquist frequency, fitted (--scan) to the row the oscillator was
    // tuned with; the cepstrum's FFT size is part of that fit.
    double cutoff = 1.00076;
    int fftSize = 1 << 14;

    // taps * oversampling values; tap n at offset j is entry j + oversampling * n, and the
    // taps of every offset sum to 1.
    std::vector<double> generate() const;
};

} // namespace orvan
