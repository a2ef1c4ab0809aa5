#pragma once

#include <cstdint>
#include <span>

namespace orvan {

// The built-in skin "Ilsom 2": a skin package (ZIP scrambled with the skin key) linked into
// the plug-in, so the editor has a face even without a content folder.
std::span<const uint8_t> builtinSkinPackage();

} // namespace orvan
