#pragma once

#include "tools/skingen/Painter.h"
#include "tools/skingen/SkinLayout.h"

#include <string>
#include <vector>

namespace orvan::skin {

inline constexpr int kKnobFrames = 64;
inline constexpr int kScrewFrames = 32;

// The drawings of the skin's bitmaps, each into a painter of the right size.
void drawKnobStrip(Painter& p, bool bipolar);   // kKnobFrames frames of kKnobSize, left to right
void drawScrewStrip(Painter& p);                // kScrewFrames frames
void drawSlider(Painter& p);                    // 3 x 2 tiles: track, fill
void drawToggle(Painter& p);                    // off, on
void drawLamp(Painter& p, Color lit);           // unlit, lit, glow
void drawTab(Painter& p, const std::string& text, bool vertical); // off, on
void drawButton(Painter& p, const std::string& text); // up, pressed
enum class Glyph { Previous, Next, Category, Favorites, Search, Live, Expansion };
void drawIcon(Painter& p, Glyph g, int frames);
void drawLogo(Painter& p, bool emblemOnly);
void drawCover(Painter& p);
void drawPanel(Painter& p, const GroupDef& g, const std::vector<PlacedWidget>& widgets);
void drawMainBackground(Painter& p);
void drawBacksideBackground(Painter& p);

} // namespace orvan::skin
