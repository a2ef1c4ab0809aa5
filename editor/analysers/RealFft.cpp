/*
 * Turns real samples into their spectrum in place: a bit-reversed reordering, a pass of length-two
 * butterflies, L-shaped stages of length 4, 8 and so on up to n, then a scaling. The order is
 * fixed, since each stage combines shorter transforms that the earlier passes finished in the same
 * array. No state is kept between calls.
 */
#include "editor/analysers/RealFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace orvan {

namespace {

// j follows i with its bits reversed, by adding one from the top bit down: for n = 8, i = 0, 1, 2,
// 3 gives j = 0, 4, 2, 6. The last index maps to itself and must stay out of the loop: with all
// bits of j set, the inner loop would not end.
void bitReverse(float* x, int32_t n)
{
    for (int32_t i = 0, j = 0; i < n - 1; ++i) {
        if (i < j)
            std::swap(x[i], x[j]);
        int32_t k = n >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
}

// The length-two butterflies over the positions the split-radix index pattern leaves.
void lengthTwoButterflies(float* x, int32_t n)
{
    // For n = 8 this takes the pairs at 0 and 4, then the one at 6; the pair at 2 waits for the
    // stage of length 4.
    for (int32_t start = 0, stride = 4; start < n - 1; start = 2 * stride - 2, stride *= 4)
        for (int32_t i = start; i < n - 1; i += stride) {
            const float a = x[i];
            x[i] = a + x[i + 1];
            x[i + 1] = a - x[i + 1];
        }
}

// One stage of L-shaped butterflies of length n2 (n2 = 4, 8, ..., n).
void lShapedStage(float* x, int32_t n, int32_t n2)
{
    constexpr float kHalfRoot2 = 0.70710678118654752f;
    const int32_t n4 = n2 / 4;
    const int32_t n8 = n2 / 8;
    const double e = 2.0 * std::numbers::pi / n2;

    for (int32_t start = 0, stride = 2 * n2; start < n; start = 2 * stride - n2, stride *= 4)
        for (int32_t i = start; i < n; i += stride) {
            int32_t i1 = i, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
            float t1 = x[i4] + x[i3];
            x[i4] -= x[i3];
            x[i3] = x[i1] - t1;
            x[i1] += t1;
            // At n2 = 4, n8 is zero, so the second butterfly would work on the same four values
            // again.
            if (n4 == 1)
                continue;
            i1 += n8;
            i2 += n8;
            i3 += n8;
            i4 += n8;
            t1 = (x[i3] + x[i4]) * kHalfRoot2;
            const float t2 = (x[i3] - x[i4]) * kHalfRoot2;
            x[i4] = x[i2] - t1;
            x[i3] = -x[i2] - t1;
            x[i2] = x[i1] - t2;
            x[i1] += t2;
        }

    // Runs from n2 = 16 on. i5 to i8 mirror i1 to i4 within each quarter, so one pair of angles
    // serves eight values.
    for (int32_t j = 1; j < n8; ++j) {
        const double a = j * e;
        const float cc1 = float(std::cos(a)), ss1 = float(std::sin(a));
        const float cc3 = float(std::cos(3.0 * a)), ss3 = float(std::sin(3.0 * a));
        for (int32_t start = 0, stride = 2 * n2; start < n; start = 2 * stride - n2, stride *= 4)
            for (int32_t i = start; i < n; i += stride) {
                const int32_t i1 = i + j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
                const int32_t i5 = i + n4 - j, i6 = i5 + n4, i7 = i6 + n4, i8 = i7 + n4;
                float t1 = x[i3] * cc1 + x[i7] * ss1;
                float t2 = x[i7] * cc1 - x[i3] * ss1;
                float t3 = x[i4] * cc3 + x[i8] * ss3;
                float t4 = x[i8] * cc3 - x[i4] * ss3;
                const float t5 = t1 + t3;
                const float t6 = t2 + t4;
                t3 = t1 - t3;
                t4 = t2 - t4;
                t2 = x[i6] + t6;
                x[i3] = t6 - x[i6];
                x[i8] = t2;
                t2 = x[i2] - t3;
                x[i7] = -x[i2] - t3;
                x[i4] = t2;
                t1 = x[i1] + t5;
                x[i6] = x[i1] - t5;
                x[i1] = t1;
                t1 = x[i5] + t4;
                x[i5] -= t4;
                x[i2] = t1;
            }
    }
}

} // namespace

void realFft(float* data, int32_t n)
{
    if (!data || n < 2 || (n & (n - 1)) != 0)
        return;
    bitReverse(data, n);
    lengthTwoButterflies(data, n);
    for (int32_t n2 = 4; n2 <= n; n2 *= 2)
        lShapedStage(data, n, n2);
    // With this factor a constant input c gives data[0] = c.
    const float scale = 1.0f / float(n);
    for (int32_t i = 0; i < n; ++i)
        data[i] *= scale;
}

} // namespace orvan
