#pragma once

namespace orvan {

// Whether the kernels that have an eight-lane form run it: the CPU has AVX2, and neither the
// environment (ORVAN_LANES=sse2, read once at load) nor a test has switched it off. The
// four-lane SSE2 forms are the baseline and give the same bits.
bool avx2LanesEnabled();
void setAvx2LanesAllowed(bool allowed); // test seam; allowed does not enable a missing AVX2

} // namespace orvan
