#include "tools/blepgen/BlepDesign.h"

#include "tools/blepgen/Fft.h"

#include <cmath>
#include <complex>

namespace orvan {

namespace {

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

double blackman(int i, int n)
{
    const double t = 2.0 * M_PI * i / (n - 1);
    return 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
}

} // namespace

std::vector<double> BlepDesign::generate() const
{
    const int length = taps * oversampling;
    const int points = length + 1;

    // Linear-phase prototype: sinc across +-zeroCrossings lobes, Blackman-windowed.
    if (fftSize < points || (fftSize & (fftSize - 1)) != 0)
        return {};
    std::vector<std::complex<double>> spectrum(fftSize);
    for (int i = 0; i < points; ++i) {
        const double x = -zeroCrossings + 2.0 * zeroCrossings * i / (points - 1);
        spectrum[i] = cutoff * sinc(cutoff * x) * blackman(i, points);
    }

    // Real cepstrum: inverse transform of the log magnitude.
    fft(spectrum, false);
    for (auto& x : spectrum)
        x = std::log(std::max(std::abs(x), 1e-100));
    fft(spectrum, true);

    // Fold the cepstrum onto positive quefrencies, which makes the phase minimum.
    for (int i = 1; i < fftSize / 2; ++i)
        spectrum[i] *= 2.0;
    for (int i = fftSize / 2 + 1; i < fftSize; ++i)
        spectrum[i] = 0.0;
    fft(spectrum, false);
    for (auto& x : spectrum)
        x = std::exp(x);
    fft(spectrum, true);

    std::vector<double> table(length);
    for (int i = 0; i < length; ++i)
        table[i] = spectrum[i].real();

    // Each offset's taps sum to 1, so an applied impulse moves its value by exactly the jump.
    for (int j = 0; j < oversampling; ++j) {
        double sum = 0.0;
        for (int n = 0; n < taps; ++n)
            sum += table[j + oversampling * n];
        for (int n = 0; n < taps; ++n)
            table[j + oversampling * n] /= sum;
    }
    return table;
}

} // namespace orvan
