// Reads whitespace-separated samples from stdin (a power-of-two count), writes the analyser's
// real FFT of them, one value a line, in its own order and scale.

#include "editor/analysers/RealFft.h"

#include <cstdio>
#include <vector>

int main()
{
    std::vector<float> data;
    float value;
    while (std::scanf("%f", &value) == 1)
        data.push_back(value);
    const auto n = static_cast<int32_t>(data.size());
    if (n < 2 || (n & (n - 1)) != 0) {
        std::fprintf(stderr, "orvan-fftdump: need a power-of-two count of samples, got %d\n", n);
        return 1;
    }
    orvan::realFft(data.data(), n);
    for (float v : data)
        std::printf("%.9g\n", v);
    return 0;
}
