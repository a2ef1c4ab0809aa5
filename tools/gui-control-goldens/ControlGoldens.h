#pragma once

#include "tools/gui-scene/TestScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::goldens {

// One control type drawn in several states, side by side in cells of one size.
struct Sheet {
    const char* name;
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t states;
};

const std::vector<Sheet>& sheets();

// Sprite grids drawn from formulas, and the scene's font.
struct Sprites {
    scene::Assets scene;
    std::unique_ptr<Bitmap> button; // 4 frames of 24 x 24 in a row
    std::unique_ptr<Bitmap> lamp;   // unlit, lit and glow frames of 16 x 16 in a column
    std::unique_ptr<Bitmap> track;  // the slider's 3 x 2 tiles of 8 x 16

    bool load();
};

// The sheet's picture: R, G, B, A bytes, rows top-down. Empty for an unknown sheet.
std::vector<uint8_t> render(const Sheet& sheet, const Sprites& sprites);

} // namespace orvan::goldens
