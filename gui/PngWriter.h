#pragma once

#include "gui/PixelView.h"

namespace orvan {

// Writes the pixels (B, G, R, A, stored as they are) as an 8-bit RGBA PNG file; the
// file is written under a temporary name and renamed, so a failure leaves no partial
// picture. False when anything fails.
bool writePng(const char* path, const PixelView& pixels);

} // namespace orvan
