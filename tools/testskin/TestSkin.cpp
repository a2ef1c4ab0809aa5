/*
 * Builds a small skin in memory and writes it to a folder. The two XML texts are constants, the
 * pictures are computed and encoded through a scratch directory, and the font is read from the
 * system. files() gathers them in a map from file name to bytes, and write() stores that map on
 * disk. A source that could not be read travels as an empty string, which write() turns into a
 * false result.
 */
#include "tools/testskin/TestSkin.h"

#include "gui/PixelView.h"
#include "gui/PngWriter.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvan::testskin {

namespace {

// The raw string keeps the quotes, the backslash in sub\knob and the #include line as plain text,
// so the C++ preprocessor does not act on that include. Some references deliberately have no
// target here: NoSuchFont is not in FONTLIST, nosuch is not a colour in kCommon, and files() makes
// no picture called missing. Adding such a name elsewhere would change what the entry exercises.
const char* kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<VELTANEGUI>
#include "common.xml"
  <FONTLIST>
    <FONT NAME="DEFAULT" FILE="sans.ttf" SIZE="11" COLOR="text"/>
    <FONT NAME="Title" FILE="sans.ttf" SIZE="14" WEIGHT="1" INTERVAL="0.5" WIDTH="1.1"/>
  </FONTLIST>
  <LABELSTYLELIST>
    <LABELSTYLE NAME="DEFAULT"/>
    <LABELSTYLE NAME="Caps" FONT="Title" HALIGN="RIGHT" XOFFSET_P="0" YOFFSET_P="0" YOFFSET="0" STYLE="UPPERCASE" PRIORITY="true"/>
    <LABELSTYLE NAME="Orphan" FONT="NoSuchFont"/>
  </LABELSTYLELIST>
  <BITMAPLIST>
    <BITMAP NAME="knob" XS="16" LABELSTYLE="Caps"/>
    <BITMAP NAME="back" FILE="background"/>
    <BITMAP NAME="button" YS="2"/>
    <BITMAP NAME="flat" FILE="knob" XS="0" YS="-3" CONTRAST="0.5"/>
    <BITMAP NAME="missing"/>
    <BITMAP NAME="outside" FILE="../Skin"/>
    <BITMAP NAME="rooted" FILE="/tmp/knob"/>
    <BITMAP NAME="windows" FILE="sub\knob"/>
  </BITMAPLIST>
  <MOUSEOVERLIST>
    <MOUSEOVER NAME="Main.A.cutoff" DISPLAY="Cutoff %d" TRANSLATE="0,100"/>
    <MOUSEOVER NAME="Modes.mode" DISPLAY="%s" TYPE="table" ENTRIES="Poly|Mono|Legato"/>
  </MOUSEOVERLIST>
  <LANGUAGELIST>
    <STRINGLIST NAME="English" SHORTNAME="EN">
      <STRING NAME="ERR_GENERAL_H" TEXT="Error"/>
      <STRING NAME="NO_TEXT"/>
    </STRINGLIST>
  </LANGUAGELIST>
  <WINDOWLIST>
    <WINDOW NAME="Knobs">
      <GROUP SRC="Knobs" ALIAS="A" XPOS="10" YPOS="5"/>
      <GROUP SRC="Knobs" XPOS="200"/>
    </WINDOW>
  </WINDOWLIST>
  <GROUPLIST>
    <GROUP NAME="Knobs">
      <WIDGET NAME="cutoff" TYPE="ANIMKNOB" BITMAP="knob" XPOS="20" YPOS="30" LABEL="Cutoff" EDGE_MASK="TL_BR"/>
      <WIDGET NAME="reso" TYPE="animknob" BITMAP="flat" XPOS="80" YPOS="30" EDGE_MASK="SIDEWAYS" TRANSLATE="-64,63,1" ENABLED="false"/>
      <WIDGET NAME="nothing" XPOS="1" YPOS="1" WIDTH="5" HEIGHT="5"/>
      <WIDGET NAME="unknown" TYPE="HOLOGRAM"/>
    </GROUP>
    <GROUP NAME="Osc">
      <BACKGROUND NAME="panel" BITMAP="back" XPOS="0" YPOS="0" WIDTH="50" HEIGHT="20"/>
      <WIDGET NAME="level" TYPE="SLIDER" XPOS="100" YPOS="10" WIDTH="40" HEIGHT="10" FILL_COLOR="accent" EMPTY_COLOR="nosuch" LABEL="Level" LABELSTYLE="Caps"/>
      <WIDGET NAME="view" TYPE="CUSTOM_scope" XPOS="0" YPOS="40" WIDTH="60" HEIGHT="30"/>
    </GROUP>
    <GROUP NAME="Osc1"><WIDGET NAME="a" TYPE="SLIDER" WIDTH="10" HEIGHT="10"/></GROUP>
    <GROUP NAME="Osc2"><WIDGET NAME="a" TYPE="SLIDER" WIDTH="10" HEIGHT="10"/></GROUP>
    <GROUP NAME="Osc12"><WIDGET NAME="a" TYPE="SLIDER" WIDTH="10" HEIGHT="10"/></GROUP>
    <GROUP NAME="Modes" MUTUAL="true">
      <WIDGET NAME="poly" TYPE="TEXTBUTTON" BITMAP="button" TEXT="Poly"/>
      <WIDGET NAME="mono" TYPE="TEXTBUTTON" BITMAP="button" XPOS="20" TEXT="Mono"/>
      <WIDGET NAME="legato" TYPE="TEXTBUTTON" BITMAP="button" XPOS="40" TEXT="Legato"/>
      <WIDGET NAME="glide" TYPE="TEXTBUTTON" BITMAP="button" XPOS="60" TEXT="Glide"/>
    </GROUP>
    <GROUP NAME="Lists">
      <WIDGET NAME="presets" TYPE="LISTDISPLAY" WIDTH="100" HEIGHT="80" FONT="Title" FILL_COLOR="accent"/>
      <WIDGET NAME="name" TYPE="TEXTEDIT" WIDTH="100" HEIGHT="16" ENABLED="no" TEXT="Init" EXTENSION=".fxp" HALIGN="LEFT"/>
      <WIDGET NAME="menu" TYPE="CONTEXTLIST" ENTRIES="Copy|Paste|" CHECKED="multi"/>
      <WIDGET NAME="wave" TYPE="SELECTBUTTON" BITMAP="button" ENTRIES="Saw|Square"/>
    </GROUP>
  </GROUPLIST>
  <LAYOUTLIST>
    <LAYOUT NAME="Main" WIDTH="400" HEIGHT="300">
      <BACKGROUND NAME="bg" BITMAP="back"/>
      <LAYER NAME="glow" BITMAP="back" XPOS="5" OPACITY="50" BLENDMODE="ADD"/>
      <WINDOW NAME="Main" SRC="Knobs"/>
      <WINDOW NAME="Hidden" SRC="Knobs" VISIBLE="false"/>
      <GROUP NAME="Filter" SRC="Osc" XPOS="100" YPOS="200"/>
      <GROUP NAME="Osc1" VISIBLE="false"/>
      <GROUP NAME="Osc2" VISIBLE="false"/>
      <GROUP NAME="Osc12" VISIBLE="false"/>
      <GROUP NAME="Modes" XPOS="300"/>
      <GROUP NAME="Lists" VISIBLE="false"/>
    </LAYOUT>
    <LAYOUT NAME="Small" WIDTH="200" HEIGHT="150">
      <GROUP NAME="Osc1"/>
    </LAYOUT>
    <LAYOUT NAME="Defaults"/>
  </LAYOUTLIST>
</VELTANEGUI>
)";

// A fragment without a root element, because kSkin includes it inside its own root. It defines the
// colours text and accent that kSkin uses by name, so a rename has to be made in both strings.
const char* kCommon = R"(  <COLORLIST>
    <COLOR NAME="text" RGBA="20,30,40,255"/>
    <COLOR NAME="accent" RGBA="200,100,50,200" HILITE="255,150,80,255"/>
  </COLORLIST>
  <DEFAULTLIST>
    <DEFAULT NAME="EDGE_RADIUS" VALUE="4"/>
    <DEFAULT NAME="TEXT_COLOR" VALUE="text"/>
  </DEFAULTLIST>
)";

// A picture of width x height in B, G, R, A with a gradient per sprite column.
std::string picture(int32_t width, int32_t height, const std::string& folder, const char* name)
{
    // Four bytes per pixel; widening to size_t first keeps the product out of 32-bit arithmetic.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Blue ramps over the whole width and green over the height, both rounded down. At
            // width 640, x = 320 gives 127 and the last column, 639, gives 254, so 255 is not
            // reached.
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = 128;
            p[3] = 255;
        }
    const std::string path = folder + "/" + name;
    // The PNG takes a detour through a file because writePng gets a path; the last view argument
    // is the row length in bytes, with no padding.
    writePng(path.c_str(), PixelView{pixels.data(), width, height, width * 4});
    // If the file cannot be opened, nothing is copied and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

std::map<std::string, std::string> files()
{
    namespace fs = std::filesystem;
    // The process id in the name keeps runs in parallel from sharing, and deleting, one directory.
    const fs::path scratch = fs::temp_directory_path() / ("orvan-testskin-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::map<std::string, std::string> out;
    // The widths and heights fit the divisions in kSkin: knob has XS 16 and 640 / 16 = 40, button
    // has YS 2 and 40 / 2 = 20.
    out["knob.png"] = picture(640, 40, scratch.string(), "knob.png");
    out["background.png"] = picture(200, 100, scratch.string(), "background.png");
    out["button.png"] = picture(20, 40, scratch.string(), "button.png");
    // The pictures are already held as strings, so nothing in the map depends on the directory any
    // more.
    fs::remove_all(scratch);
    std::ifstream font(kFontPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << font.rdbuf();
    out["sans.ttf"] = bytes.str();
    // The keys become file names in write(), so they must match what the XML refers to.
    out["Skin.xml"] = kSkin;
    out["common.xml"] = kCommon;
    return out;
}

bool write(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The error code overload does not throw. A folder that could not be made shows up below, when
    // the first file fails to open.
    fs::create_directories(folder, error);
    for (const auto& [name, bytes] : files()) {
        // The map iterates in byte order, Skin.xml first and sans.ttf last, so a missing font is
        // noticed after the other five files were written, and those stay in the folder.
        if (bytes.empty())
            return false;
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // A failed open also sets the stream's fail state, so this one test covers opening and
        // writing.
        if (!out)
            return false;
    }
    return true;
}

} // namespace orvan::testskin
