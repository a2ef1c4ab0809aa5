// orvan-skingen: writes the built-in skin from the element table.
//
//   orvan-skingen FONT.ttf FONT_LICENCE OUT_FOLDER PACKAGE.osk EMBED.cpp
//
// OUT_FOLDER receives the plain skin: Skin.xml, Info.osd, every PNG, the font and its
// licence. PACKAGE.osk is the same set as a ZIP scrambled with the skin key; EMBED.cpp
// holds that package as the plug-in's built-in skin. Fails on any text that does not fit
// its place or falls below the contrast the theme demands.

#include "platform/Scrambler.h"
#include "tools/skingen/Artwork.h"
#include "tools/skingen/SkinElements.h"
#include "tools/skingen/SkinLayout.h"
#include "tools/skingen/Theme.h"
#include "tools/skingen/ZipWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace orvan;
using namespace orvan::skin;

namespace {

// The font is written, packed and named in Skin.xml under this name, whatever the input file is
// called.
constexpr const char* kFontFile = "DejaVuSans.ttf";
constexpr const char* kFontLicenceFile = "DejaVuSans-LICENSE.txt";
// id, version 2.2.0, name, author, key name, description (underscores stand for blanks).
constexpr const char* kInfoText = "2 2.2.0 Ilsom_2 Orvan Ilsom_2 The_built-in_Orvan_skin";
constexpr size_t kInfoPictureLimit = 4096;

// A file that cannot be opened gives an empty vector, just like an empty file; main() rejects
// both.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes beside the target and renames over it, so a failed write leaves an earlier file at that
// path as it was.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// Quotes are escaped because attr() wraps values in double quotes. Text must come in unescaped,
// since an ampersand is always replaced.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string rgba(Color c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// Draws the bitmaps, builds Skin.xml and packs the result. run() must succeed before preview() is
// called, because the previews are put together from what it leaves behind. bitmap() is the one
// place that adds pictures: it fills files_ for the package, bitmaps_ and order_ for the XML, and
// pixels_ for the previews. groupXml() fills layouts_, which skinXml() reads for the mouse-over
// texts and preview() for the control positions. The private steps print their reason before they
// return false.
class Generator {
public:
    Generator(std::vector<uint8_t> font, std::string folder) : font_(std::move(font)), folder_(std::move(folder)) {}

    bool run(const std::vector<uint8_t>& licence, const std::string& packagePath, const std::string& embedPath);

private:
    struct BitmapEntry {
        std::string name;
        int xs = 1, ys = 1;
    };

    // The painter exists only for its font. Layout and fit checks share this measure, so a box
    // sized for a text passes the check for that text.
    double measure(const std::string& s, double size)
    {
        Painter probe(1, 1, font_);
        return probe.textWidth(s, size);
    }
    bool fail(const std::string& why)
    {
        std::fprintf(stderr, "orvan-skingen: %s\n", why.c_str());
        return false;
    }
    bool checkContrast(const std::string& what, Color text, Color back)
    {
        const double ratio = contrastRatio(text, back);
        if (ratio < theme::minimumContrast)
            return fail(what + ": contrast " + std::to_string(ratio) + " is below the minimum");
        return true;
    }
    bool checkFits(const std::string& what, const std::string& text, double size, double room)
    {
        if (measure(text, size) > room)
            return fail(what + ": \"" + text + "\" is wider than its " + std::to_string(int(room)) + " pixels");
        return true;
    }
    // Draws a bitmap and adds it to the skin; false on a write failure.
    template <class Draw>
    bool bitmap(const std::string& name, int w, int h, int xs, int ys, Draw draw)
    {
        // The name is the key: a second request draws nothing and gets the first picture, whatever
        // size it asks for. Buttons with the same label share a bitmap this way, so different
        // pictures need different names.
        if (bitmaps_.count(name))
            return true;
        // Callers with composed names cut them to 31 characters first, so this stops only a fixed
        // name that is too long.
        if (name.size() > 31)
            return fail("bitmap name too long: " + name);
        Painter p(w, h, font_);
        draw(p);
        // savePng() writes the file and also returns its bytes, so the folder and the package hold
        // the same picture; an empty result means failure.
        const std::vector<uint8_t> png = p.savePng(folder_ + "/" + name + ".png");
        if (png.empty())
            return fail("cannot write " + name + ".png");
        files_[name + ".png"] = png;
        // Copied because the painter ends with this call; four bytes per pixel, rows without gaps.
        pixels_[name] = std::vector<uint8_t>(p.view().pixels, p.view().pixels + size_t(w) * h * 4);
        bitmaps_[name] = {name, xs, ys};
        // The map sorts by name; this list keeps the order of drawing for the BITMAPLIST.
        order_.push_back(name);
        return true;
    }

    bool drawShared();
    bool groupXml(const GroupDef& g, std::ostringstream& xml);
    bool widgetXml(const GroupDef& g, const PlacedWidget& w, std::ostringstream& xml);
    std::string skinXml(const std::string& groups);
    bool pack(const std::string& packagePath, const std::string& embedPath);

    std::vector<uint8_t> font_;
    std::string folder_;
    std::map<std::string, std::vector<uint8_t>> files_;
    std::map<std::string, BitmapEntry> bitmaps_;
    std::vector<std::string> order_;
    // By group name. The widgets point into the definitions from groupDefs(), so those must stay
    // in place until the last preview.
    std::map<std::string, std::vector<PlacedWidget>> layouts_;
    std::map<std::string, std::vector<uint8_t>> pixels_; // premultiplied, for the previews

public:
    // Draws from layouts_, pixels_, bitmaps_ and files_, so it needs a complete run(). pages names
    // the instances to show even if they start hidden.
    bool preview(const std::string& layout, const std::string& path, const std::string& screen = "Library",
        const std::vector<std::string>& pages = {});
};

// Starts with a space, so attributes can be chained straight after a tag name. The value is
// escaped here and must not be escaped before.
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + xmlEscape(value) + "\""; }
std::string attr(const char* name, int value) { return attr(name, std::to_string(value)); }

std::string box(const Box& b) { return attr("XPOS", b.x) + attr("YPOS", b.y) + attr("WIDTH", b.w) + attr("HEIGHT", b.h); }

std::string tabBitmapName(const GroupDef& g, const WidgetDef& w)
{
    // widgetXml() takes this one name as the sign for a vertical tab.
    if (g.name == "ScreenSelector" && w.name == "Mix")
        return "but_scr_mfx";
    // Four characters, up to twelve of the group and an underscore leave at least 14 of the 31 for
    // the widget's name.
    std::string n = "tab_" + g.name.substr(0, 12) + "_" + w.name;
    return n.substr(0, 31);
}

// Makes the label usable as a file name: "Save as" gives "btn_Save_as". preview() builds the name
// the same way to find the picture.
std::string buttonBitmapName(const std::string& text)
{
    std::string n = "btn_";
    for (char c : text)
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n.substr(0, 31);
}

// Draws the pictures that do not depend on a group's layout. It runs first, since widgets and
// layouts refer to these by name; the chain stops at the first failure.
bool Generator::drawShared()
{
    // Width and height are the whole strip, and the next two numbers are the frames across and
    // down. The slider's 18 x 24 with 3 by 2 frames holds parts of 6 x 12; the toggle's 60 x 16
    // holds two of 30 x 16.
    const bool ok =
        bitmap("background", kLayoutWidth, kLayoutHeight, 1, 1, drawMainBackground) &&
        bitmap("backside", kLayoutWidth, kLayoutHeight, 1, 1, drawBacksideBackground) &&
        bitmap("knob", kKnobSize * kKnobFrames, kKnobSize, kKnobFrames, 1, [](Painter& p) { drawKnobStrip(p, false); }) &&
        bitmap("knob_bipolar", kKnobSize * kKnobFrames, kKnobSize, kKnobFrames, 1,
            [](Painter& p) { drawKnobStrip(p, true); }) &&
        bitmap("screw", kKnobSize * kScrewFrames, kKnobSize, kScrewFrames, 1, drawScrewStrip) &&
        bitmap("slider", 18, kSliderH * 2, 3, 2, drawSlider) &&
        bitmap("toggle", kToggleW * 2, kToggleH, 2, 1, drawToggle) &&
        bitmap("lamp", kLampSize * 3, kLampSize, 3, 1, [](Painter& p) { drawLamp(p, theme::accent); }) &&
        bitmap("meter_green", kMeterLamp * 3, kMeterLamp, 3, 1, [](Painter& p) { drawLamp(p, theme::green); }) &&
        bitmap("meter_amber", kMeterLamp * 3, kMeterLamp, 3, 1, [](Painter& p) { drawLamp(p, theme::amber); }) &&
        bitmap("meter_red", kMeterLamp * 3, kMeterLamp, 3, 1, [](Painter& p) { drawLamp(p, theme::red); }) &&
        bitmap("but_prev", 48, 24, 2, 1, [](Painter& p) { drawIcon(p, Glyph::Previous, 2); }) &&
        bitmap("but_next", 48, 24, 2, 1, [](Painter& p) { drawIcon(p, Glyph::Next, 2); }) &&
        bitmap("mono_Librarian_Icon_category", 12, 12, 1, 1, [](Painter& p) { drawIcon(p, Glyph::Category, 1); }) &&
        bitmap("mono_Librarian_Icon_favorites", 12, 12, 1, 1, [](Painter& p) { drawIcon(p, Glyph::Favorites, 1); }) &&
        bitmap("mono_Librarian_Icon_search", 12, 12, 1, 1, [](Painter& p) { drawIcon(p, Glyph::Search, 1); }) &&
        bitmap("icon_category", 48, 24, 2, 1, [](Painter& p) { drawIcon(p, Glyph::Category, 2); }) &&
        bitmap("icon_favorites", 48, 24, 2, 1, [](Painter& p) { drawIcon(p, Glyph::Favorites, 2); }) &&
        bitmap("icon_search", 48, 24, 2, 1, [](Painter& p) { drawIcon(p, Glyph::Search, 2); }) &&
        bitmap("mono_screen_live", kScreenW - 16, kScreenH - 66, 1, 1, [](Painter& p) { drawIcon(p, Glyph::Live, 1); }) &&
        bitmap("_ROM", 32, 32, 1, 1, [](Painter& p) { drawIcon(p, Glyph::Expansion, 1); }) &&
        bitmap("mono_small_2", 8, 8, 1, 1, [](Painter& p) { p.fill(0, 0, 8, 8, Color{255, 255, 255, 255}, 4); }) &&
        bitmap("mono_Orvan_Logo", 150, 64, 1, 1, [](Painter& p) { drawLogo(p, false); }) &&
        bitmap("logo64", 64, 64, 1, 1, [](Painter& p) { drawLogo(p, true); }) &&
        bitmap("screen_glass", kScreenW, kScreenH, 1, 1,
            [](Painter& p) { p.fill(0, 0, p.width(), p.height(), Color{0, 0, 0, 255}, 6); });
    return ok && checkContrast("logo", theme::title, theme::header) && checkContrast("logo", theme::accent, theme::header);
}

// Writes one WIDGET element per control, so a Pair yields two. Tabs, buttons and overlays also
// draw their own bitmap here, at the size the layout gave them. On failure a half-written element
// stays in xml, and the whole run is given up.
bool Generator::widgetXml(const GroupDef& g, const PlacedWidget& w, std::ostringstream& xml)
{
    const WidgetDef& d = *w.def;
    const std::string font = attr("FONT", "DEFAULT") + attr("FONTSIZE", int(kLabelSize));
    for (const PlacedControl& c : w.controls) {
        xml << "      <WIDGET" << attr("NAME", c.name);
        switch (d.kind) {
        case Kind::Knob:
            // An empty extra means the standard strip; otherwise it names another one, such as
            // "screw".
            xml << attr("TYPE", "ANIMKNOB") << attr("BITMAP", d.extra.empty() ? "knob" : d.extra) << box(c.box);
            if (!d.range.empty())
                xml << attr("TRANSLATE", d.range);
            break;
        case Kind::Pair:
            // layoutGroup() gave the two controls these suffixes; whatever is not the slider is
            // the number field.
            if (c.name.ends_with("_slider"))
                xml << attr("TYPE", "SLIDER") << attr("BITMAP", "slider") << attr("FILL_COLOR", "accent")
                    << attr("EMPTY_COLOR", "well") << box(c.box);
            else
                xml << attr("TYPE", "NUMBEREDIT") << font << attr("HALIGN", "RIGHT") << attr("COLOR", "value")
                    << attr("BACK_COLOR", "clear") << box(c.box);
            break;
        case Kind::Slider:
            // Drawn in colours: the editor hides progress bars through their colours' alpha.
            xml << attr("TYPE", "SLIDER") << attr("FILL_COLOR", "accent") << attr("EMPTY_COLOR", "well")
                << attr("EDGE_RADIUS", "4") << box(c.box);
            break;
        case Kind::Picture:
            xml << attr("TYPE", "MULTIBUTTON");
            if (!d.extra.empty())
                xml << attr("BITMAP", d.extra);
            if (d.extra == "mono_Orvan_Logo")
                xml << attr("ENABLED", "false");
            xml << box(c.box);
            break;
        case Kind::Toggle:
            xml << attr("TYPE", "MULTIBUTTON") << attr("BITMAP", "toggle") << box(c.box);
            break;
        case Kind::Tab: {
            // A vertical tab stacks its two frames, others set them side by side: a cell of 73 x
            // 24 gives a picture of 146 x 24, or 73 x 48 when vertical.
            const std::string name = tabBitmapName(g, d);
            const bool vertical = name == "but_scr_mfx";
            if (!bitmap(name, vertical ? c.box.w : c.box.w * 2, vertical ? c.box.h * 2 : c.box.h, vertical ? 1 : 2,
                    vertical ? 2 : 1, [&](Painter& p) { drawTab(p, d.label, vertical); }))
                return false;
            if (!checkContrast(c.name, theme::label, theme::panel) || !checkContrast(c.name, theme::title, theme::titleBar))
                return false;
            xml << attr("TYPE", "MULTIBUTTON") << attr("BITMAP", name) << box(c.box);
            break;
        }
        case Kind::Action: {
            const std::string name = buttonBitmapName(d.label);
            if (!bitmap(name, c.box.w * 2, c.box.h, 2, 1, [&](Painter& p) { drawButton(p, d.label); }))
                return false;
            // The layout made the box at least 24 wider than the text, so the margin of 8 holds
            // unless that padding shrinks.
            if (!checkFits(c.name, d.label, kLabelSize, c.box.w - 8) || !checkContrast(c.name, theme::value, theme::button) ||
                !checkContrast(c.name, theme::accent, theme::buttonDown))
                return false;
            xml << attr("TYPE", "CONFIRMBUTTON") << attr("BITMAP", name) << box(c.box);
            break;
        }
        case Kind::Icon: {
            // The table may name the small one-frame icon; the button uses the two-frame strip, so
            // the prefix of 20 characters is swapped: "mono_Librarian_Icon_search" becomes
            // "icon_search". preview() does the same.
            std::string name = d.extra;
            if (name.rfind("mono_Librarian_Icon_", 0) == 0)
                name = "icon_" + name.substr(20);
            xml << attr("TYPE", "CONFIRMBUTTON") << attr("BITMAP", name) << box(c.box);
            break;
        }
        case Kind::Lamp: {
            std::string name = "lamp";
            // A meter lamp carries its number from the fourth character on, and std::stoi throws
            // without digits there. Lamps up to 5 are green, 6 and 7 amber, the rest red: "vuL6"
            // is amber.
            if (c.name.rfind("vu", 0) == 0) {
                const int n = std::stoi(c.name.substr(3));
                name = n <= 5 ? "meter_green" : n <= 7 ? "meter_amber" : "meter_red";
            }
            xml << attr("TYPE", "LED") << attr("BITMAP", name) << box(c.box);
            break;
        }
        case Kind::Select: {
            // One more entry than bars, as in the layout's split(). Three entries give the range
            // "0,2,0".
            const int n = int(std::count(d.extra.begin(), d.extra.end(), '|')) + 1;
            xml << attr("TYPE", "SELECTBUTTON") << attr("ENTRIES", d.extra) << attr("TRANSLATE", "0," + std::to_string(n - 1) + ",0")
                << font << attr("FILL_COLOR", "accent") << attr("EMPTY_COLOR", "segment") << attr("TEXT_COLOR", "onAccent")
                << attr("EDGE_RADIUS", "3") << box(c.box);
            if (!checkContrast(c.name, theme::accent, theme::button) || !checkContrast(c.name, theme::onAccent, theme::accent))
                return false;
            break;
        }
        case Kind::Drop:
            xml << attr("TYPE", "DROPLIST") << font << attr("EMPTY_COLOR", "clear") << attr("TEXT_COLOR", "value");
            if (!d.extra.empty())
                xml << attr("ENTRIES", d.extra);
            xml << box(c.box);
            break;
        case Kind::Context:
            xml << attr("TYPE", "CONTEXTLIST") << font << attr("EMPTY_COLOR", "clear") << attr("TEXT_COLOR", "value")
                << box(c.box);
            break;
        case Kind::Text:
            // A renamer lies on top of a list, so it gets an opaque background to hide the text
            // below; other fields let the panel show through.
            xml << attr("TYPE", "TEXTEDIT") << font << attr("HALIGN", "LEFT") << attr("COLOR", "value")
                << attr("BACK_COLOR", c.name.ends_with(".renamer") ? "well" : "clear") << box(c.box);
            if (d.extra == "readonly") // a status line: shown as it stands, never edited
                xml << attr("ENABLED", "false");
            break;
        case Kind::Number:
            xml << attr("TYPE", "NUMBEREDIT") << font << attr("HALIGN", "RIGHT") << attr("COLOR", "value")
                << attr("BACK_COLOR", "clear") << box(c.box);
            break;
        case Kind::List:
            xml << attr("TYPE", "LISTDISPLAY") << font << attr("FILL_COLOR", "value") << attr("MARKED_BACK_COLOR", "accentDeep")
                << attr("MARKED_COLOR", "value") << attr("SB_COLOR", "track") << box(c.box);
            break;
        case Kind::Overlay: {
            const std::string name = "cover_" + g.name.substr(0, 20);
            if (!bitmap(name, c.box.w, c.box.h, 1, 1, drawCover))
                return false;
            xml << attr("TYPE", "MULTIBUTTON") << attr("BITMAP", name) << attr("ENABLED", "false") << attr("BMALPHA", "0")
                << box(c.box);
            break;
        }
        case Kind::Custom:
            xml << attr("TYPE", "CUSTOM_" + d.extra) << attr("GRID_COLOR", "grid") << attr("FILL_COLOR", "accent")
                << attr("EMPTY_COLOR", "accentDeep") << attr("VEL_COLOR", "amber") << attr("NOTE_COLOR", "value")
                << attr("MARKED_COLOR", "amber") << attr("TEXT_COLOR", "value");
            if (d.extra == "TRANCEGATE")
                xml << attr("BLENDMODE", "ADD");
            if (d.extra == "ANIM_BUSY")
                xml << attr("NUM_SLICES", 12) << attr("RADII", "22.0, 10.0, 3.0, 1.5");
            xml << box(c.box);
            break;
        }
        xml << "/>\n";
    }
    return true;
}

// Lays out a group, checks its texts and colours, draws its panel and writes its XML. The layout
// has to come first: the label checks, the panel and the widgets work from the placed boxes. The
// result is kept for skinXml() and preview() only when each step has passed.
bool Generator::groupXml(const GroupDef& g, std::ostringstream& xml)
{
    std::vector<PlacedWidget> placed;
    std::string error;
    if (!layoutGroup(g, [this](const std::string& s, double size) { return measure(s, size); }, placed, error))
        return fail(error);
    // Every baked label must fit its cell and stand out from the panel.
    for (const PlacedWidget& w : placed) {
        // A negative labelX marks a label that is not shown. Tabs were checked by layoutGroup(),
        // and buttons are checked in widgetXml().
        if (w.def->label.empty() || w.labelX < 0 || w.def->kind == Kind::Tab || w.def->kind == Kind::Action ||
            w.def->kind == Kind::List)
            continue;
        // A centred label may use the whole cell, others the space from their start to the cell's
        // right edge. A toggle with a label 50 wide has a cell of 92 and a label at 36, so 56
        // pixels of room.
        const double room = w.labelCentred ? w.cell.w : w.cell.right() - w.labelX;
        if (!checkFits(g.name + "." + w.def->name, w.def->label, kLabelSize, room))
            return false;
    }
    // The title must leave 120 pixels of the width free: on a panel 300 wide it may take 180.
    if (!g.title.empty() && !checkFits(g.name, g.title, kTitleSize, g.width - 120))
        return false;
    if (!checkContrast(g.name + " labels", theme::label, theme::subPanel) ||
        !checkContrast(g.name + " labels", theme::label, theme::panel) ||
        !checkContrast(g.name + " values", theme::value, theme::well) ||
        !checkContrast(g.name + " title", theme::title, theme::titleBar))
        return false;

    // Mutual groups have no panel, and the two logo groups use a shared picture as their
    // background.
    const bool hasPanel = !g.mutual && g.name != "Logo" && g.name != "Logo64";
    // preview() builds the same name, so the prefix and the cut must match there.
    const std::string panel = ("panel_" + g.name).substr(0, 31);
    // The panel needs the placed widgets, because their labels are baked into it.
    if (hasPanel && !bitmap(panel, g.width, g.height, 1, 1, [&](Painter& p) { drawPanel(p, g, placed); }))
        return false;

    xml << "    <GROUP" << attr("NAME", g.name);
    if (g.mutual)
        xml << attr("MUTUAL", "true");
    xml << ">\n";
    if (hasPanel)
        xml << "      <BACKGROUND" << attr("NAME", "panel") << attr("BITMAP", panel) << "/>\n";
    if (g.name == "Logo")
        xml << "      <BACKGROUND" << attr("NAME", "logo") << attr("BITMAP", "mono_Orvan_Logo") << "/>\n";
    if (g.name == "Logo64")
        xml << "      <BACKGROUND" << attr("NAME", "logo") << attr("BITMAP", "logo64") << "/>\n";
    for (const PlacedWidget& w : placed)
        if (!widgetXml(g, w, xml))
            return false;
    xml << "    </GROUP>\n";
    layouts_[g.name] = placed;
    return true;
}

// Needs the finished groups: the bitmap list and the mouse-over texts come from what groupXml()
// collected, even though they stand before the groups in the file. groups is ready XML and goes in
// unescaped.
std::string Generator::skinXml(const std::string& groups)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x << "<VELTANEGUI>\n";
    x << "  <COLORLIST>\n";
    // The colour names that widgets use in their attributes must appear here. "segment" is the
    // button colour under another name, and "clear" has an alpha of 0.
    const std::pair<const char*, Color> colors[] = {{"accent", theme::accent}, {"accentDeep", theme::accentDeep},
        {"onAccent", theme::onAccent}, {"value", theme::value}, {"label", theme::label}, {"well", theme::well},
        {"track", theme::track}, {"segment", theme::button}, {"grid", theme::grid}, {"amber", theme::amber},
        {"clear", Color{0, 0, 0, 0}}};
    for (const auto& [name, c] : colors) {
        x << "    <COLOR" << attr("NAME", name) << attr("RGBA", rgba(c));
        if (std::string(name) == "segment")
            x << attr("HILITE", rgba(theme::titleBar));
        if (std::string(name) == "accent")
            x << attr("HILITE", rgba(Color{110, 226, 214, 255}));
        x << "/>\n";
    }
    x << "  </COLORLIST>\n";
    x << "  <DEFAULTLIST>\n    <DEFAULT" << attr("NAME", "EDGE_RADIUS") << attr("VALUE", "3") << "/>\n  </DEFAULTLIST>\n";
    x << "  <FONTLIST>\n    <FONT" << attr("NAME", "DEFAULT") << attr("FILE", kFontFile) << attr("SIZE", "11")
      << attr("COLOR", "value") << "/>\n  </FONTLIST>\n";
    x << "  <LABELSTYLELIST>\n    <LABELSTYLE" << attr("NAME", "DEFAULT") << attr("FONT", "DEFAULT") << attr("SIZE", "11")
      << attr("COLOR", "label") << "/>\n  </LABELSTYLELIST>\n";
    x << "  <BITMAPLIST>\n";
    for (const std::string& name : order_) {
        const BitmapEntry& b = bitmaps_.at(name);
        x << "    <BITMAP" << attr("NAME", b.name);
        if (b.xs != 1)
            x << attr("XS", b.xs);
        if (b.ys != 1)
            x << attr("YS", b.ys);
        x << "/>\n";
    }
    x << "  </BITMAPLIST>\n";
    x << "  <MOUSEOVERLIST>\n";
    // By instance, not by group, since one group may be placed several times and each copy needs
    // its own name. Instances without a stored layout are passed over.
    for (const InstanceDef& i : instances()) {
        auto it = layouts_.find(i.definition());
        if (it == layouts_.end())
            continue;
        // A knob labelled "Cutoff" gets "Cutoff: %d". Of a Pair only the slider gets a text; its
        // number field is left out.
        for (const PlacedWidget& w : it->second)
            if ((w.def->kind == Kind::Knob || w.def->kind == Kind::Pair) && !w.def->label.empty())
                for (const PlacedControl& c : w.controls)
                    if (!c.name.ends_with("_nedit"))
                        x << "    <MOUSEOVER" << attr("NAME", i.fullName() + "." + c.name)
                          << attr("DISPLAY", w.def->label + ": %d") << "/>\n";
    }
    x << "  </MOUSEOVERLIST>\n";
    x << "  <LANGUAGELIST>\n    <STRINGLIST" << attr("NAME", "English") << attr("SHORTNAME", "EN") << ">\n";
    for (const StringDef& s : strings())
        x << "      <STRING" << attr("NAME", s.key) << attr("TEXT", s.text) << "/>\n";
    x << "    </STRINGLIST>\n  </LANGUAGELIST>\n";
    x << "  <GROUPLIST>\n" << groups << "  </GROUPLIST>\n";
    x << "  <LAYOUTLIST>\n";
    for (const char* layout : {kMainLayout, kBacksideLayout}) {
        const bool main = std::string(layout) == kMainLayout;
        x << "    <LAYOUT" << attr("NAME", layout) << attr("WIDTH", kLayoutWidth) << attr("HEIGHT", kLayoutHeight) << ">\n";
        x << "      <BACKGROUND" << attr("NAME", "background") << attr("BITMAP", main ? "background" : "backside") << "/>\n";
        for (const InstanceDef& i : instances()) {
            if (i.layout != layout)
                continue;
            x << "      <GROUP" << attr("NAME", i.name);
            if (!i.src.empty())
                x << attr("SRC", i.src);
            x << attr("XPOS", i.x) << attr("YPOS", i.y);
            if (!i.visible)
                x << attr("VISIBLE", "false");
            x << "/>\n";
        }
        // Only the main layout has the screen, so only it gets the glass over it, after the
        // groups.
        if (main)
            x << "      <LAYER" << attr("NAME", kScreenLayer) << attr("BITMAP", "screen_glass") << attr("XPOS", kScreenX)
              << attr("YPOS", kScreenY) << attr("OPACITY", "15") << "/>\n";
        x << "    </LAYOUT>\n";
    }
    x << "  </LAYOUTLIST>\n";
    x << "</VELTANEGUI>\n";
    return x.str();
}

// Builds the package from files_ and writes the same scrambled bytes twice, as a file and as a C++
// array. files_ must be complete, with Skin.xml and Info.osd in it, or at() throws.
bool Generator::pack(const std::string& packagePath, const std::string& embedPath)
{
    ZipWriter zip;
    // Skin.xml and Info.osd first, so a reader walking the archive meets them at once.
    for (const char* first : {"Skin.xml", "Info.osd"})
        if (!zip.add(first, files_.at(first)))
            return fail("cannot compress " + std::string(first));
    // The map is sorted by name, so the other members follow in the same order on each run.
    for (const auto& [name, bytes] : files_)
        if (name != "Skin.xml" && name != "Info.osd" && !zip.add(name, bytes))
            return fail("cannot compress " + name);
    std::vector<uint8_t> archive = zip.finish();
    Scrambler scrambler;
    scrambler.setKey(ScrambleKey::skin);
    // Works in place: from here on archive is no longer a readable ZIP, and both outputs below
    // take the scrambled bytes.
    scrambler.apply(archive.data(), archive.size(), 0);
    std::filesystem::create_directories(std::filesystem::path(packagePath).parent_path());
    if (!writeFile(packagePath, archive))
        return fail("cannot write " + packagePath);

    std::ostringstream cpp;
    cpp << "// Written by orvan-skingen: the built-in skin package, scrambled with the skin key.\n";
    cpp << "#include \"plugin/BuiltinSkin.h\"\n\nnamespace orvan {\n\nnamespace {\n";
    cpp << "alignas(16) const uint8_t kPackage[" << archive.size() << "] = {";
    // Without the cast to int the bytes would be written as characters. 24 numbers go on a line.
    for (size_t i = 0; i < archive.size(); ++i)
        cpp << (i % 24 ? "" : "\n    ") << int(archive[i]) << ",";
    cpp << "\n};\n} // namespace\n\n";
    // Stands outside the inner namespace, so other sources can link to it; the span points at the
    // array without a copy.
    cpp << "std::span<const uint8_t> builtinSkinPackage()\n{\n    return {kPackage, sizeof kPackage};\n}\n\n";
    cpp << "} // namespace orvan\n";
    const std::string text = cpp.str();
    if (!writeFile(embedPath, std::vector<uint8_t>(text.begin(), text.end())))
        return fail("cannot write " + embedPath);
    return true;
}

// The order is fixed: shared pictures, then groups, then Skin.xml, which lists both, then
// Info.osd, which holds one of the pictures. The package comes last, when files_ is complete. A
// failure stops the run and leaves the files written so far.
bool Generator::run(const std::vector<uint8_t>& licence, const std::string& packagePath, const std::string& embedPath)
{
    if (!drawShared())
        return false;
    std::ostringstream groups;
    for (const GroupDef& g : groupDefs())
        if (!groupXml(g, groups))
            return false;
    const std::string xml = skinXml(groups.str());
    files_["Skin.xml"] = std::vector<uint8_t>(xml.begin(), xml.end());
    // The info text ends in the skin's picture for the skin list: the PNG starts at its 0x89 byte.
    std::vector<uint8_t> info(kInfoText, kInfoText + std::char_traits<char>::length(kInfoText));
    const std::vector<uint8_t>& picture = files_.at("logo64.png");
    if (picture.size() > kInfoPictureLimit)
        return fail("the info picture is larger than an info text can hold");
    info.insert(info.end(), picture.begin(), picture.end());
    files_["Info.osd"] = info;
    files_[kFontFile] = font_;
    files_[kFontLicenceFile] = licence;
    // The PNGs were written as they were drawn; only these four are still missing in the folder.
    for (const char* name : {"Skin.xml", "Info.osd", kFontFile, kFontLicenceFile})
        if (!writeFile(folder_ + "/" + name, files_.at(name)))
            return fail("cannot write " + folder_ + "/" + name);
    return pack(packagePath, embedPath);
}

// A picture of a layout as it first opens: every visible group with its controls at a
// sample value, the kit-drawn selectors and texts approximated. For looking, not for testing.
bool Generator::preview(const std::string& layout, const std::string& path, const std::string& screen,
    const std::vector<std::string>& pages)
{
    Painter out(kLayoutWidth, kLayoutHeight, font_);
    // Draws one frame of a stored bitmap. A name that was never drawn is skipped without a
    // message, and w and h, when not 0, cut the frame.
    auto blit = [&](const std::string& name, int frame, int x, int y, int w = 0, int h = 0) {
        auto it = pixels_.find(name);
        if (it == pixels_.end())
            return;
        const BitmapEntry& b = bitmaps_.at(name);
        const std::vector<uint8_t>& png = files_.at(name + ".png"); // width: big-endian at byte 16
        // bitmaps_ holds only frame counts, so the size comes from the PNG header and the pixel
        // count. The toggle is 60 wide with two frames, so fw is 30; its 960 pixels make fullH 16.
        const int fw = int(uint32_t(png[16]) << 24 | uint32_t(png[17]) << 16 | uint32_t(png[18]) << 8 | png[19]) / b.xs;
        const int total = int(it->second.size() / 4);
        const int fullW = fw * b.xs, fullH = total / fullW, fh = fullH / b.ys;
        PixelView v{it->second.data(), fullW, fullH, fullW * 4};
        // Frames count across first, then down: frame 1 of the toggle starts at x 30, frame 1 of a
        // vertical tab one frame lower.
        const int fx = (frame % b.xs) * fw, fy = (frame / b.xs) * fh;
        const int cw = w ? std::min(w, fw) : fw, ch = h ? std::min(h, fh) : fh;
        out.canvas().blendImage(v, fx, fy, fx + cw - 1, fy + ch - 1, x, y, 255);
    };
    blit(layout == kMainLayout ? "background" : "backside", 0, 0, 0);
    for (const InstanceDef& i : instances()) {
        // Screens exclude each other, so only the requested one is drawn, whatever its visible
        // flag says. Other instances show if they start visible or are named in pages.
        const bool isScreen = std::find(kScreens.begin(), kScreens.end(), i.fullName()) != kScreens.end();
        const bool shown = isScreen ? i.fullName() == screen
                                    : i.visible || std::find(pages.begin(), pages.end(), i.fullName()) != pages.end();
        if (i.layout != layout || !shown)
            continue;
        const GroupDef* g = nullptr;
        for (const GroupDef& d : groupDefs())
            if (d.name == i.definition())
                g = &d;
        if (!g)
            continue;
        if (g->name == "Logo")
            blit("mono_Orvan_Logo", 0, i.x, i.y);
        else if (g->name == "Logo64")
            blit("logo64", 0, i.x, i.y);
        else if (!g->mutual)
            blit(("panel_" + g->name).substr(0, 31), 0, i.x, i.y);
        // Counts the widgets of this group and feeds the sample values, so the pictures vary from
        // control to control but not from run to run.
        int sample = 0;
        for (const PlacedWidget& w : layouts_.at(g->name)) {
            const WidgetDef& d = *w.def;
            ++sample;
            for (const PlacedControl& c : w.controls) {
                const int x = i.x + c.box.x, y = i.y + c.box.y;
                switch (d.kind) {
                case Kind::Picture:
                    if (!d.extra.empty())
                        blit(d.extra, 0, x, y);
                    break;
                // Widgets 1, 2 and 3 would show frames 23, 46 and 5; a screw stays at frame 24.
                case Kind::Knob: blit(d.extra.empty() ? "knob" : d.extra, d.extra == "screw" ? 24 : (sample * 23) % 64, x, y); break;
                case Kind::Toggle: blit("toggle", sample % 3 == 0, x, y); break;
                case Kind::Tab:
                    // The screen selector marks the tab of the shown screen. Other tab bars mark
                    // their first widget, found by its address in the stored layout.
                    blit(tabBitmapName(*g, d), g->name == "ScreenSelector" ? d.name == screen : &w == &layouts_.at(g->name).front(), x, y);
                    break;
                case Kind::Action: blit(buttonBitmapName(d.label), 0, x, y); break;
                case Kind::Icon: {
                    std::string name = d.extra;
                    if (name.rfind("mono_Librarian_Icon_", 0) == 0)
                        name = "icon_" + name.substr(20);
                    blit(name, 0, x, y);
                    break;
                }
                case Kind::Lamp: {
                    std::string name = "lamp";
                    int lit = 0;
                    if (c.name.rfind("vu", 0) == 0) {
                        const int n = std::stoi(c.name.substr(3));
                        name = n <= 5 ? "meter_green" : n <= 7 ? "meter_amber" : "meter_red";
                        lit = n <= (c.name[2] == 'L' ? 6 : 5);
                    }
                    blit(name, 0, x, y);
                    // A lit lamp is its base frame with the other two laid over it.
                    if (lit) {
                        blit(name, 1, x, y);
                        blit(name, 2, x, y);
                    }
                    break;
                }
                case Kind::Pair:
                case Kind::Slider:
                    // Both parts of a Pair use the same sample, so they agree: widget 4 gives 148
                    // % 128 = 20, shown as "20" and as 20 / 127 of the slider.
                    if (c.name.ends_with("_nedit")) {
                        out.canvas().setTextAlignment(Canvas::kAlignRight, Canvas::kAlignCenter);
                        out.fill(0, 0, 0, 0, theme::value);
                        out.canvas().setFont("DejaVu Sans", font_.data(), font_.size(), kLabelSize, 2, 0);
                        out.canvas().fillColor(theme::value.r, theme::value.g, theme::value.b, 255);
                        out.canvas().text(x + c.box.w - 5, y + c.box.h / 2.0, std::to_string((sample * 37) % 128).c_str(), true, 0, 0);
                    } else {
                        const double v = ((sample * 37) % 128) / 127.0;
                        out.fill(x, y + 3, x + c.box.w, y + c.box.h - 3, theme::well, 3);
                        out.frame(x, y + 2, x + c.box.w, y + c.box.h - 2, theme::wellEdge, 4);
                        out.fill(x, y + 3, x + 6 + (c.box.w - 6) * v, y + c.box.h - 3, theme::accent, 3);
                    }
                    break;
                case Kind::Select: {
                    std::vector<std::string> e;
                    size_t st = 0;
                    for (size_t bar; (bar = d.extra.find('|', st)) != std::string::npos; st = bar + 1)
                        e.push_back(d.extra.substr(st, bar - st));
                    e.push_back(d.extra.substr(st));
                    const int n = int(e.size());
                    for (int k = 0; k < n; ++k) {
                        // Edges are computed from the whole width, so rounding does not add up:
                        // 100 pixels in three segments break at 33 and 66 and end at 100.
                        const int x1 = x + k * c.box.w / n, x2 = x + (k + 1) * c.box.w / n;
                        const bool on = k == sample % n;
                        out.fill(x1 + (k ? 0.5 : 0), y, x2 - 0.5, y + c.box.h, on ? theme::accent : theme::button, k == 0 || k == n - 1 ? 3 : 0);
                        out.text((x1 + x2) / 2.0, y + c.box.h / 2.0, e[size_t(k)], kLabelSize, on ? theme::onAccent : theme::accent, true);
                    }
                    break;
                }
                case Kind::Text:
                    // A renamer would hide the top of its list, so it is left out. Fields without
                    // a sample text stay empty.
                    if (!c.name.ends_with(".renamer"))
                        out.text(x + 5, y + c.box.h / 2.0,
                            c.name == "Name" ? "Init Sound" : c.name == "version" ? "Orvan 2.2.0" : c.name == "Author" ? "Orvan factory" : c.name == "status" ? "Not connected" : "",
                            kLabelSize, theme::value);
                    break;
                case Kind::Drop:
                    out.text(x + 5, y + c.box.h / 2.0, "Off", kLabelSize, theme::value);
                    break;
                case Kind::Number:
                    out.text(x + 5, y + c.box.h / 2.0, "440.0", kLabelSize, theme::value);
                    break;
                case Kind::List:
                    // Rows are 18 apart. The third is marked: its band runs from y + 40 to y + 57,
                    // with the text centred on y + 49.
                    for (int r = 0; r < 8; ++r) {
                        if (r == 2)
                            out.fill(x + 2, y + 4 + r * 18, x + c.box.w - 2, y + 4 + r * 18 + 17, theme::accentDeep, 2);
                        out.text(x + 8, y + 13 + r * 18, (c.name == "Category" ? "Category " : "Preset ") + std::to_string(r + 1), kLabelSize, theme::value);
                    }
                    break;
                default:
                    break;
                }
            }
        }
    }
    // Darkens the screen as the glass layer does: 38 of 255 is about 15 percent, the number
    // skinXml() writes as its OPACITY.
    if (layout == kMainLayout)
        out.fill(kScreenX, kScreenY, kScreenX + kScreenW, kScreenY + kScreenH, Color{0, 0, 0, 38}, 6);
    return !out.savePng(path).empty();
}

} // namespace

// Returns 2 for wrong arguments, 1 when a step fails and 0 on success. The previews come after the
// package, so the skin is already written if one of them fails.
int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s FONT.ttf FONT_LICENCE OUT_FOLDER PACKAGE.osk EMBED.cpp\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> font = readFile(argv[1]);
    const std::vector<uint8_t> licence = readFile(argv[2]);
    if (font.empty() || licence.empty()) {
        std::fprintf(stderr, "orvan-skingen: cannot read the font or its licence\n");
        return 1;
    }
    std::error_code error;
    // The folder must exist before run(), which writes each PNG there as it is drawn. One that is
    // already there is no error.
    std::filesystem::create_directories(argv[3], error);
    if (error) {
        std::fprintf(stderr, "orvan-skingen: %s: %s\n", argv[3], error.message().c_str());
        return 1;
    }
    Generator generator(std::move(font), argv[3]);
    if (!generator.run(licence, argv[4], argv[5]))
        return 1;
    // Pictures of both layouts beside the skin folder.
    const std::string pictures = std::filesystem::path(argv[3]).parent_path().string();
    // Each entry is a screen and the instances to show with it even if they start hidden. "MixEQ"
    // is no screen of its own but a second picture of "Mix" with other pages; the loop below swaps
    // the name.
    const std::vector<std::pair<std::string, std::vector<std::string>>> screens = {{"Library", {}},
        {"Modulation", {"ModSelector", "Slot1.ModMatrixSlot", "Slot2.ModMatrixSlot", "Slot3.ModMatrixSlot"}},
        {"Arpeggiator", {"Arpeggiator_selector", "Arpeggiator_ext"}},
        {"TranceGate", {"TranceGate_selector", "TranceGate_lib"}},
        {"Frequency", {"Freq_FFT"}},
        {"Mix", {"FXSelector", "FXMisc", "IFX1.InsertFX", "IFX1.IFX_Chorus", "FeatureEQSelector", "FeaturesOsc",
                    "Slot1.OscMatrixSlot", "Slot2.OscMatrixSlot_1UP", "Slot3.OscMatrixSlot"}},
        {"MixEQ", {"FXSelector", "FXMisc", "IFX2.InsertFX", "IFX2.IFX_Compressor", "FeatureEQSelector", "OutputEQ"}},
        {"Live", {}}, {"System", {}}, {"BusyStatus", {}}};
    bool ok = generator.preview(kBacksideLayout, pictures + "/Backside-preview.png");
    for (const auto& [screen, pages] : screens)
        ok = ok && generator.preview(kMainLayout, pictures + "/Main-" + screen + "-preview.png",
                       screen == "MixEQ" ? "Mix" : screen, pages);
    return ok ? 0 : 1;
}
