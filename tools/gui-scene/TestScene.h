#pragma once

#include "gui/Bitmap.h"
#include "gui/DrawContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvan::scene {

inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int kSceneWidth = 320;
inline constexpr int kSceneHeight = 240;
inline constexpr int kBenchWidth = 1000;
inline constexpr int kBenchHeight = 700;

// Pictures made here from formulas, so every run draws the same pixels.
struct Assets {
    std::vector<uint8_t> font;
    std::unique_ptr<Bitmap> knob;  // 8 x 4 frames of 32 x 32, opaque
    std::unique_ptr<Bitmap> glow;  // 24 x 24 radial glow with alpha
    std::unique_ptr<Bitmap> panel; // 64 x 64 opaque gradient

    // False when the font file cannot be read.
    bool load(const std::string& fontPath = kFontPath);
};

// Registers the font in slot 0 of the context.
void registerFonts(DrawContext& context, const Assets& assets);

// Shapes, images in every blend mode and text on a 320 x 240 frame.
void drawTestScene(DrawContext& context, const Assets& assets);

// A full editor-sized redraw: background, 300 sprites and 200 labels on 1000 x 700.
void drawBenchmarkScene(DrawContext& context, const Assets& assets, int frame);

// One knob redraw: its background, its frame for the value and its value label.
void drawKnob(DrawContext& context, const Assets& assets, int index, float value);

} // namespace orvan::scene
