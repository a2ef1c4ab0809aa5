// Writes every control sheet as an 8-bit RGBA PNG into a folder:
// orvan-control-goldens OUT_DIR
#include "gui/PngWriter.h"
#include "tools/gui-control-goldens/ControlGoldens.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    orvan::goldens::Sprites sprites;
    if (!sprites.load()) {
        std::fprintf(stderr, "cannot read the font\n");
        return 1;
    }
    for (const orvan::goldens::Sheet& sheet : orvan::goldens::sheets()) {
        std::vector<uint8_t> rgba = orvan::goldens::render(sheet, sprites);
        // Back to the B, G, R, A order the writer takes.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        const int32_t width = sheet.cellWidth * sheet.states;
        const orvan::PixelView view{rgba.data(), width, sheet.cellHeight, width * 4};
        const std::string path = std::string(argv[1]) + "/" + sheet.name + ".png";
        if (!orvan::writePng(path.c_str(), view)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
