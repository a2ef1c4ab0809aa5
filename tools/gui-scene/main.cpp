// Writes the kit's test scene as an 8-bit RGBA PNG: orvan-gui-scene OUT.png [FONT.ttf]
#include "gui/PngWriter.h"
#include "tools/gui-scene/TestScene.h"

#include <cstdio>

// Exits with 2 when no output path is given and 1 when the font cannot be read or the picture
// cannot be written.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [FONT.ttf]\n", argv[0]);
        return 2;
    }
    orvan::scene::Assets assets;
    if (!assets.load(argc > 2 ? argv[2] : orvan::scene::kFontPath)) {
        std::fprintf(stderr, "cannot read the font\n");
        return 1;
    }
    // Sized to match the scene, whose coordinates are fixed and do not scale to the context.
    orvan::DrawContext context(orvan::Rect{0, 0, orvan::scene::kSceneWidth, orvan::scene::kSceneHeight}, nullptr);
    orvan::scene::drawTestScene(context, assets);
    if (!orvan::writePng(argv[1], context.backView())) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
