#pragma once

#include <cstdint>

namespace orvan {

// In-place real-valued split-radix FFT of n values (n a power of two, at least 2), scaled by
// 1 / n. Afterwards data[0] is the DC term, data[k] the real part of bin k (k = 1 .. n / 2)
// and data[n - k] its imaginary part (k = 1 .. n / 2 - 1), for the kernel exp(-2 pi i k t / n).
void realFft(float* data, int32_t n);

} // namespace orvan
