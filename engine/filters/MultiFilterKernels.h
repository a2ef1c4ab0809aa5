#pragma once

#include "engine/filters/MultiFilter.h"

#include <cstdint>

namespace orvan {

// One block of one mode on one voice element: both channels filtered in place; after every
// sample each current coefficient (g, k, F, sat per channel, as in Element::coefficient) moves
// by its step. The element keeps the states and the coefficients where the block left them.
using MultiFilterKernel = void (*)(MultiFilter::Element& element, const float (&step)[4][2], float* left,
                                   float* right, int32_t frames);

// Plain scalar C++ for any target.
MultiFilterKernel portableMultiFilterKernel(int32_t mode);
// The stage chains in SSE2 lanes; null where the target has no SSE2.
MultiFilterKernel sse2MultiFilterKernel(int32_t mode);
// The fastest of these the target has, chosen at compile time.
MultiFilterKernel multiFilterKernel(int32_t mode);

} // namespace orvan
