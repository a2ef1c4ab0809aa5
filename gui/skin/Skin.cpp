/*
 * Loads a skin description and turns its XML into the tables, layouts, widgets and controls of a
 * Skin. Skin::load opens the skin's files and reads the description, Skin::parse expands its
 * includes and hands the XML root to a SkinParser, and that fills the shared SkinTables. Fonts,
 * label styles and bitmaps must come before layouts, because later sections look up earlier ones
 * and keep indexes or pointers to them. Widgets get their controls from a SkinControlSource, and a
 * sizes-only load stops at layout names and dimensions.
 */
#include "gui/skin/Skin.h"

#include "gui/DrawContext.h"
#include "gui/skin/IncludeExpander.h"
#include "gui/skin/StandardControlAttributes.h"

#include <strings.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvan {

namespace {

constexpr Color kOpaqueBlack{0, 0, 0, 255};
constexpr Color kNoTint{0, 0, 0, 0};
constexpr const char* kDefaultName = "DEFAULT";
constexpr const char* kCustomPrefix = "CUSTOM_";
// Must equal the length of kCustomPrefix, since parseWidget skips this many characters to reach
// the custom type's name.
constexpr size_t kCustomPrefixLength = 7;
constexpr size_t kParserPadding = 8;
// The limit also keeps sums of positions within int32_t: window, group and layer offsets plus a
// width reach at most 4 * 2^20, far below 2^31.
constexpr int32_t kMaxCoordinate = 1 << 20; // positions and sizes beyond this are no screen's

struct EdgeMaskName {
    const char* name;
    int32_t mask;
};
// One bit stands for each corner: 1 top left, 2 top right, 4 bottom right, 8 bottom left. A side
// is the sum of its two corners, so LEFT is 1 + 8 = 9 and BOTTOM is 4 + 8 = 12.
constexpr EdgeMaskName kEdgeMasks[] = {
    {"ALL", 15},      {"NONE", 0},     {"LEFT", 9},         {"RIGHT", 6},        {"TOP", 3},
    {"BOTTOM", 12},   {"TOPLEFT", 1},  {"TOPRIGHT", 2},     {"BOTTOMRIGHT", 4},  {"BOTTOMLEFT", 8},
    {"TL_BR", 5},     {"TR_BL", 10},
};

struct BlendModeName {
    const char* name;
    int mode;
};
constexpr BlendModeName kBlendModes[] = {{"ADD", 12}, {"COLOR_DODGE", 19}};

// Values used when the skin leaves an attribute out. The percentages are kept as the skin writes
// them and are multiplied by 0.01 where they are read, so 100 becomes 1.0.
struct Defaults {
    int32_t edgeMask = 15;
    uint32_t readOnlyTextFlags = 0x1800;
    uint32_t singleCheck = 0x180;
    uint32_t multiCheck = 0x181;
    uint32_t rightButtonOnly = 0x2;
    float defaultValue = 0.5f;
    int32_t translateMax = 127;
    float contrast = 0.7f;
    float opacityPercent = 100.0f;
    float labelYOffsetPercent = 100.0f;
    int32_t labelYOffset = 3;
    int32_t layoutWidth = 700;
    int32_t layoutHeight = 500;
    Color backColor{255, 255, 255, 0};
};
constexpr Defaults kDefaults;

// Null becomes an empty string. The length counts bytes, not characters.
std::string cut(const char* text, size_t length)
{
    std::string s(text ? text : "");
    if (s.size() > length)
        s.resize(length);
    return s;
}

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // cast to unsigned char.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Null text matches nothing, so callers may pass an absent attribute straight in.
bool startsWithNoCase(const char* text, const char* prefix)
{
    return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Null equals nothing, not even null. Chains of comparisons on an absent attribute therefore fall
// through to their last choice.
bool equalNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

int32_t clampCoordinate(long v) { return int32_t(std::clamp<long>(v, -kMaxCoordinate, kMaxCoordinate)); }

// Attribute readers: an absent attribute leaves the output as it is.
const char* textAttribute(const TiXmlElement* e, const char* name) { return e ? e->Attribute(name) : nullptr; }

// The result tells whether the attribute is present, not whether it is a number: "12px" reads as
// 12 and "abc" as 0, both returning true. Values outside int32_t stop at its limits.
bool readInt(const TiXmlElement* e, const char* name, int32_t& out)
{
    const char* text = textAttribute(e, name);
    if (!text)
        return false;
    const long v = std::strtol(text, nullptr, 10);
    out = int32_t(std::clamp<long>(v, INT32_MIN, INT32_MAX));
    return true;
}

bool readFloat(const TiXmlElement* e, const char* name, float& out)
{
    const char* text = textAttribute(e, name);
    if (!text)
        return false;
    const float v = std::strtof(text, nullptr);
    // strtof accepts "inf" and "nan" and overflows to infinity; such values become 0 so that they
    // do not spread through later arithmetic.
    out = std::isfinite(v) ? v : 0.0f;
    return true;
}

// Any text other than true, yes or 1 counts as a present false, so "on" switches the attribute
// off.
bool readBool(const TiXmlElement* e, const char* name, bool& out)
{
    const char* text = textAttribute(e, name);
    if (!text)
        return false;
    out = equalNoCase(text, "true") || equalNoCase(text, "yes") || std::strcmp(text, "1") == 0;
    return true;
}

// The by-value fallback doubles as the output: readInt overwrites it only when the attribute
// exists.
int32_t intOr(const TiXmlElement* e, const char* name, int32_t fallback)
{
    readInt(e, name, fallback);
    return fallback;
}

int32_t coordinate(const TiXmlElement* e, const char* name) { return clampCoordinate(intOr(e, name, 0)); }

float floatOr(const TiXmlElement* e, const char* name, float fallback)
{
    readFloat(e, name, fallback);
    return fallback;
}

bool boolOr(const TiXmlElement* e, const char* name, bool fallback)
{
    readBool(e, name, fallback);
    return fallback;
}

// The fallback replaces an absent attribute only; an attribute that is present but empty stays
// empty.
std::string textOr(const TiXmlElement* e, const char* name, const char* fallback, size_t length)
{
    const char* text = textAttribute(e, name);
    return cut(text ? text : fallback, length);
}

// Empty entries are kept so that the positions stay as written: "A||B" gives "A", "" and "B". Null
// gives no entries, while an empty text gives one empty entry.
std::vector<std::string> splitEntries(const char* text)
{
    std::vector<std::string> parts;
    if (!text)
        return parts;
    for (const char* p = text;;) {
        const char* bar = std::strchr(p, '|');
        parts.emplace_back(p, bar ? size_t(bar - p) : std::strlen(p));
        if (!bar)
            break;
        p = bar + 1;
    }
    return parts;
}

// All four components are required. "255,128,0" yields three numbers, so the function returns
// false and leaves out as it was.
bool parseRgba(const char* text, Color& out)
{
    int v[4] = {0, 0, 0, 0};
    if (!text || std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]) != 4)
        return false;
    out = Color{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
    return true;
}

// Visits the matching direct children in document order. A visitor cannot end the walk, so those
// with a capacity limit return early for the surplus elements.
template <typename Visit>
void forEachChild(const TiXmlElement* parent, const char* name, Visit visit)
{
    if (!parent)
        return;
    for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name))
        visit(e);
}

// Looks through the first list element under parent and returns the first entry whose NAME
// matches, ignoring case. Later duplicates are ignored, and a missing list or a null name gives
// null.
const TiXmlElement* childNamed(const TiXmlElement* parent, const char* list, const char* element, const char* name)
{
    const TiXmlElement* found = nullptr;
    if (!parent || !name)
        return nullptr;
    forEachChild(parent->FirstChildElement(list), element, [&](const TiXmlElement* e) {
        if (!found && equalNoCase(e->Attribute("NAME"), name))
            found = e;
    });
    return found;
}

class SkinParser;

// One widget element's attributes, read through the parser's resolution rules.
class ElementAttributes : public WidgetAttributeReader {
public:
    // Holds references to the parser and the element without owning them, so a reader must not
    // outlive the parse that created it.
    ElementAttributes(const SkinParser& parser, const TiXmlElement* element) : parser_(parser), element_(element) {}
    bool color(const char* name, Color& color) const override;
    int blendMode() const override;
    // Reads the element alone; the DEFAULTLIST fallback applies to color() but not here.
    const char* text(const char* name) const override { return textAttribute(element_, name); }

private:
    const SkinParser& parser_;
    const TiXmlElement* element_;
};

class SkinParser {
    friend class ElementAttributes;
public:
    SkinParser(const TiXmlElement* root, SkinTables& tables, Skin& skin, SkinControlSource* controls)
        : root_(root), tables_(tables), skin_(skin), controls_(controls)
    {
    }

    // The order of the sections matters: label styles look up fonts, bitmaps point at label
    // styles, and layouts use all three. With full false, the tables are still cleared but only
    // the layouts' names and sizes are read.
    void parse(bool full)
    {
        tables_.clear();
        tables_.labelStyles.reserve(SkinCapacity::labelStyles); // bitmaps and widgets point at them
        if (full) {
            parseFonts();
            parseLabelStyles();
            parseBitmaps();
            parseMouseOvers();
            parseLanguages();
        }
        parseLayouts(full);
    }

private:
    // The DEFAULTLIST value standing in for an absent attribute.
    const char* defaultValue(const char* name) const
    {
        const TiXmlElement* d = childNamed(root_, "DEFAULTLIST", "DEFAULT", name);
        return d ? d->Attribute("VALUE") : nullptr;
    }

    // The element's own attribute wins, even when empty; otherwise the DEFAULTLIST entry of the
    // same name supplies the value. Null means that neither exists.
    const char* withDefault(const TiXmlElement* e, const char* name) const
    {
        const char* text = textAttribute(e, name);
        return text ? text : defaultValue(name);
    }

    bool numberAttribute(const TiXmlElement* e, const char* name, float& out) const
    {
        const char* text = withDefault(e, name);
        if (!text)
            return false;
        const float v = std::strtof(text, nullptr);
        out = std::isfinite(v) ? v : 0.0f;
        return true;
    }

    // An unknown mask name returns false and leaves mask alone, so the caller's preset value
    // survives a misspelt name.
    bool edgeMaskAttribute(const TiXmlElement* e, const char* name, int32_t& mask) const
    {
        const char* text = withDefault(e, name);
        if (!text)
            return false;
        for (const EdgeMaskName& m : kEdgeMasks)
            if (equalNoCase(text, m.name)) {
                mask = m.mask;
                return true;
            }
        return false;
    }

    // A colour names a COLORLIST/COLOR entry; one that names none is opaque black.
    bool colorAttribute(const TiXmlElement* e, const char* name, Color& color, Color* highlight) const
    {
        // The name may come from DEFAULTLIST, so an element without the attribute can still have
        // its colour replaced.
        const char* text = withDefault(e, name);
        if (!text)
            return false;
        color = kOpaqueBlack;
        if (highlight)
            *highlight = kOpaqueBlack;
        if (const TiXmlElement* c = childNamed(root_, "COLORLIST", "COLOR", text)) {
            // A missing or incomplete RGBA leaves the opaque black set above.
            parseRgba(c->Attribute("RGBA"), color);
            // Without a usable HILITE the highlight repeats the normal colour, so the pair is
            // always filled completely.
            if (highlight && !parseRgba(c->Attribute("HILITE"), *highlight))
                *highlight = color;
        }
        return true;
    }

    // Leaves out untouched when no colour is given. Callers use this by storing a derived colour
    // first and letting the skin override it here.
    void colorPair(const TiXmlElement* e, const char* name, SkinColor& out) const
    {
        if (colorAttribute(e, name, out.normal, &out.highlight))
            out.present = true;
    }

    // An absent or unknown BLENDMODE gives kBlendAlpha. DEFAULTLIST is not consulted.
    static int blendModeAttribute(const TiXmlElement* e)
    {
        const char* text = textAttribute(e, "BLENDMODE");
        for (const BlendModeName& m : kBlendModes)
            if (equalNoCase(text, m.name))
                return m.mode;
        return kBlendAlpha;
    }

    void parseFonts()
    {
        forEachChild(root_->FirstChildElement("FONTLIST"), "FONT", [&](const TiXmlElement* e) {
            if (tables_.fonts.size() >= SkinCapacity::fonts)
                return;
            SkinFont font;
            font.name = textOr(e, "NAME", "", SkinField::name);
            // A font whose file cannot be read keeps its place in the table with empty data. The
            // positions of later fonts do not shift, and registerFonts passes over the empty
            // entry.
            if (const char* file = textAttribute(e, "FILE")) {
                std::string data;
                if (skin_.readFile(file, data))
                    font.data.assign(data.begin(), data.end());
            }
            readFloat(e, "SIZE", font.size);
            readFloat(e, "WEIGHT", font.weight);
            readFloat(e, "INTERVAL", font.interval);
            readFloat(e, "WIDTH", font.width);
            colorAttribute(e, "COLOR", font.color, nullptr);
            tables_.fonts.push_back(std::move(font));
        });
    }

    // The named font's values, or the defaults of a font entry when the skin has no such font.
    SkinFontChoice fontChoice(int index) const
    {
        SkinFontChoice choice;
        // The index is stored even if the lookup below finds no font; the other fields then keep
        // the initial values of SkinFontChoice.
        choice.index = index;
        if (const SkinFont* f = tables_.font(index)) {
            choice.size = f->size;
            choice.weight = f->weight;
            choice.interval = f->interval;
            choice.width = f->width;
            choice.color = f->color;
        }
        return choice;
    }

    void parseLabelStyles()
    {
        // Looked up once for all styles that have no FONT attribute. A FONT attribute that is
        // present is looked up by its own name and does not fall back to this one.
        const int defaultFont = tables_.fontIndex(kDefaultName);
        forEachChild(root_->FirstChildElement("LABELSTYLELIST"), "LABELSTYLE", [&](const TiXmlElement* e) {
            // This limit matches the capacity reserved in parse. Going past it could reallocate
            // the vector and leave bitmaps and widgets with dangling style pointers.
            if (tables_.labelStyles.size() >= SkinCapacity::labelStyles)
                return;
            LabelStyle style;
            style.name = textOr(e, "NAME", "", SkinField::name);
            readInt(e, "XOFFSET", style.xOffset);
            style.yOffset = intOr(e, "YOFFSET", kDefaults.labelYOffset);
            // The skin gives percentages and the style keeps fractions, so XOFFSET_P="50" is
            // stored as 0.5. Without the attributes, x gets 0 and y gets 1.0.
            style.xOffsetFraction = floatOr(e, "XOFFSET_P", 0.0f) * 0.01f;
            style.yOffsetFraction = floatOr(e, "YOFFSET_P", kDefaults.labelYOffsetPercent) * 0.01f;
            const char* fontName = textAttribute(e, "FONT");
            style.fontIndex = fontName ? tables_.fontIndex(fontName) : defaultFont;
            const SkinFontChoice font = fontChoice(style.fontIndex);
            // The chosen font supplies the starting values, and the style's own attributes
            // override them one by one.
            style.size = floatOr(e, "SIZE", font.size);
            style.weight = floatOr(e, "WEIGHT", font.weight);
            style.interval = floatOr(e, "INTERVAL", font.interval);
            style.width = floatOr(e, "WIDTH", font.width);
            style.color = font.color;
            // The font's colour stays only if neither the style nor DEFAULTLIST has a COLOR,
            // because colorAttribute consults both.
            colorAttribute(e, "COLOR", style.color, nullptr);
            const char* textStyle = textAttribute(e, "STYLE");
            // Only the beginning is compared, so "uppercase" selects upper just as "UPPER" does.
            style.textCase = startsWithNoCase(textStyle, "UPPER")   ? TextCase::upper
                             : startsWithNoCase(textStyle, "LOWER") ? TextCase::lower
                                                                    : TextCase::asWritten;
            style.align = alignment(textAttribute(e, "HALIGN"));
            style.priority = boolOr(e, "PRIORITY", false);
            tables_.labelStyles.push_back(std::move(style));
        });
    }

    // Anything but LEFT or RIGHT, including an absent attribute, means centred.
    static HAlign alignment(const char* text)
    {
        return equalNoCase(text, "LEFT") ? HAlign::left : equalNoCase(text, "RIGHT") ? HAlign::right : HAlign::centre;
    }

    void parseBitmaps()
    {
        forEachChild(root_->FirstChildElement("BITMAPLIST"), "BITMAP", [&](const TiXmlElement* e) {
            if (tables_.bitmaps.size() >= SkinCapacity::bitmaps)
                return;
            SkinBitmap entry;
            entry.name = textOr(e, "NAME", "", SkinField::name);
            const char* file = textAttribute(e, "FILE");
            // FILE is written without its extension; when it is absent, the entry's name serves as
            // the file name. NAME="knob" alone reads "knob.png".
            const std::string png = std::string(file ? file : entry.name.c_str()) + ".png";
            Color tint = kNoTint;
            colorAttribute(e, "MULTIPLY", tint, nullptr);
            std::string data;
            if (skin_.readFile(png.c_str(), data)) {
                auto bitmap = std::make_unique<Bitmap>(png.c_str(), reinterpret_cast<const uint8_t*>(data.data()),
                                                       data.size(), &tint);
                // An image that is missing or comes out empty leaves entry.bitmap null, yet the
                // entry is still added with its name and label style. Users of the table must
                // therefore test the bitmap as well as the entry.
                if (!bitmap->view().isEmpty()) {
                    // XS and YS give the number of columns and rows of frames in the image. The
                    // default of 1 by 1 treats the whole image as one frame.
                    bitmap->setColumns(intOr(e, "XS", 1));
                    bitmap->setRows(intOr(e, "YS", 1));
                    bitmap->setContrast(floatOr(e, "CONTRAST", kDefaults.contrast));
                    entry.bitmap = std::move(bitmap);
                }
            }
            if (const char* style = textAttribute(e, "LABELSTYLE"))
                entry.labelStyle = tables_.labelStyle(style);
            tables_.bitmaps.push_back(std::move(entry));
        });
    }

    void parseMouseOvers()
    {
        forEachChild(root_->FirstChildElement("MOUSEOVERLIST"), "MOUSEOVER", [&](const TiXmlElement* e) {
            MouseOverEntry entry;
            entry.name = textOr(e, "NAME", "", SkinField::mouseOverName);
            entry.display = textOr(e, "DISPLAY", "", SkinField::display);
            const char* type = textAttribute(e, "TYPE");
            // An absent or unknown TYPE means integer.
            entry.type = equalNoCase(type, "float")   ? MouseOverType::real
                         : equalNoCase(type, "table") ? MouseOverType::table
                                                      : MouseOverType::integer;
            // A TRANSLATE with a single number changes the minimum only; the maximum keeps the
            // entry's initial value.
            if (const char* translate = textAttribute(e, "TRANSLATE"))
                std::sscanf(translate, "%d,%d", &entry.translateMin, &entry.translateMax);
            entry.entries = splitEntries(textAttribute(e, "ENTRIES"));
            tables_.mouseOvers.push_back(std::move(entry));
        });
    }

    void parseLanguages()
    {
        forEachChild(root_->FirstChildElement("LANGUAGELIST"), "STRINGLIST", [&](const TiXmlElement* e) {
            if (tables_.stringLists.size() >= SkinCapacity::stringLists)
                return;
            StringList list;
            list.name = textOr(e, "NAME", "", SkinField::name);
            list.shortName = textOr(e, "SHORTNAME", "", SkinField::shortName);
            forEachChild(e, "STRING", [&](const TiXmlElement* s) {
                const char* key = s->Attribute("NAME");
                const char* text = s->Attribute("TEXT");
                // keys and texts are parallel lists, so a string lacking either part is skipped
                // altogether to keep their indexes aligned.
                if (key && text && list.keys.size() < SkinCapacity::strings) {
                    list.keys.emplace_back(key);
                    list.texts.emplace_back(text);
                }
            });
            tables_.stringLists.push_back(std::move(list));
        });
    }

    // A BACKGROUND or LAYER element as a bitmap layer, moved by (dx, dy).
    std::unique_ptr<LayerEntry> layerEntry(const TiXmlElement* e, int32_t dx, int32_t dy, bool isLayer) const
    {
        auto entry = std::make_unique<LayerEntry>();
        entry->name = textOr(e, "NAME", "", SkinField::name);
        entry->layer = std::make_unique<BitmapLayer>(Rect{}, nullptr, nullptr);
        int32_t width = 0, height = 0;
        const SkinBitmap* b = tables_.bitmap(textAttribute(e, "BITMAP"));
        if (b && b->bitmap) {
            // The layer receives a plain pointer while the bitmap table keeps ownership, so the
            // tables' bitmaps have to stay alive as long as the layers use them.
            entry->layer->setBitmap(b->bitmap.get());
            width = b->bitmap->width();
            height = b->bitmap->height();
        }
        const int32_t x = coordinate(e, "XPOS") + dx;
        const int32_t y = coordinate(e, "YPOS") + dy;
        // The bitmap's size is only the fallback: WIDTH and HEIGHT override it, and a layer with
        // neither bitmap nor size is 0 by 0.
        width = clampCoordinate(intOr(e, "WIDTH", width));
        height = clampCoordinate(intOr(e, "HEIGHT", height));
        // The rectangle stores edges rather than a size. With dx 100, XPOS 20 and width 50, left
        // is 120 and right is 170.
        entry->layer->setRect(Rect{x, y, x + width, y + height});
        // Backgrounds ignore OPACITY and BLENDMODE and keep whatever the new layer starts with.
        if (isLayer) {
            entry->layer->setOpacity(floatOr(e, "OPACITY", kDefaults.opacityPercent) * 0.01f);
            entry->layer->setBlendMode(blendModeAttribute(e));
        }
        return entry;
    }

    void addLayers(const TiXmlElement* parent, int32_t dx, int32_t dy, const char* element, bool isLayer,
                   std::vector<std::unique_ptr<LayerEntry>>& into) const
    {
        forEachChild(parent, element, [&](const TiXmlElement* e) {
            // Once the list is full, further elements are dropped without failing the load.
            if (into.size() < SkinCapacity::layers)
                into.push_back(layerEntry(e, dx, dy, isLayer));
        });
    }

    void parseLayouts(bool full)
    {
        forEachChild(root_->FirstChildElement("LAYOUTLIST"), "LAYOUT", [&](const TiXmlElement* e) {
            if (tables_.layouts.size() >= SkinCapacity::layouts)
                return;
            auto layout = std::make_unique<Layout>();
            layout->name = textOr(e, "NAME", "", SkinField::name);
            layout->width = clampCoordinate(intOr(e, "WIDTH", kDefaults.layoutWidth));
            layout->height = clampCoordinate(intOr(e, "HEIGHT", kDefaults.layoutHeight));
            if (full) {
                addLayers(e, 0, 0, "BACKGROUND", false, layout->backgrounds);
                addLayers(e, 0, 0, "LAYER", true, layout->layers);
                // Groups that come from windows are added before the layout's direct groups,
                // whatever their order in the XML. This decides both the order of layout.groups
                // and which groups are dropped at the capacity limit.
                forEachChild(e, "WINDOW", [&](const TiXmlElement* w) { parseWindow(*layout, w); });
                forEachChild(e, "GROUP", [&](const TiXmlElement* g) {
                    const char* src = textAttribute(g, "SRC");
                    std::string name = textOr(g, "NAME", "", SkinField::instanceName);
                    // Taken before name is extended below. NAME="osc1" SRC="knob" gives the
                    // instance "osc1.knob" built from definition "knob"; without SRC, the name
                    // serves as both.
                    const std::string definition = src ? src : name;
                    if (src)
                        name = cut((name + "." + src).c_str(), SkinField::instanceName);
                    addInstance(*layout, name, coordinate(g, "XPOS"), coordinate(g, "YPOS"), boolOr(g, "VISIBLE", true),
                                definition);
                });
            }
            tables_.layouts.push_back(std::move(layout));
        });
    }

    // Places the groups of a WINDOWLIST entry into the layout. The reference needs a NAME, a SRC
    // and a matching window, otherwise nothing is added.
    void parseWindow(Layout& layout, const TiXmlElement* w)
    {
        const char* name = textAttribute(w, "NAME");
        const char* src = textAttribute(w, "SRC");
        const TiXmlElement* window = name && src ? childNamed(root_, "WINDOWLIST", "WINDOW", src) : nullptr;
        if (!window)
            return;
        const bool visible = boolOr(w, "VISIBLE", true);
        const int32_t wx = coordinate(w, "XPOS"), wy = coordinate(w, "YPOS");
        forEachChild(window, "GROUP", [&](const TiXmlElement* g) {
            const char* alias = textAttribute(g, "ALIAS");
            const char* groupSrc = textAttribute(g, "SRC");
            std::string instance = name;
            // ALIAS takes precedence over SRC in the instance name, but SRC still selects the
            // definition. In window "main", ALIAS="left" SRC="knob" gives "main.left" built from
            // "knob", so one definition can appear twice under different names.
            if (alias)
                instance += std::string(".") + alias;
            else if (groupSrc)
                instance += std::string(".") + groupSrc;
            // Group positions are relative to the window, so a group at 10 in a window at 200
            // lands at 210. Visibility comes from the window reference and applies to all its
            // groups.
            addInstance(layout, cut(instance.c_str(), SkinField::instanceName), coordinate(g, "XPOS") + wx,
                        coordinate(g, "YPOS") + wy, visible, groupSrc ? groupSrc : "");
        });
    }

    // Name and position have to be set before parseGroup runs, as it builds widget names and layer
    // positions from them. The instance is added even when its definition is not found, and is
    // then empty.
    void addInstance(Layout& layout, std::string name, int32_t x, int32_t y, bool visible, const std::string& definition)
    {
        if (layout.groups.size() >= SkinCapacity::groupInstances)
            return;
        auto instance = std::make_unique<GroupInstance>();
        instance->name = std::move(name);
        instance->x = x;
        instance->y = y;
        instance->visible = visible;
        parseGroup(*instance, definition.c_str());
        layout.groups.push_back(std::move(instance));
    }

    void parseGroup(GroupInstance& instance, const char* definitionName)
    {
        const TiXmlElement* definition = childNamed(root_, "GROUPLIST", "GROUP", definitionName);
        if (!definition)
            return;
        instance.mutual = boolOr(definition, "MUTUAL", false);
        // Set before the widgets are parsed, because makeLabel falls back to it. A group without
        // LABELSTYLE asks for the style named DEFAULT.
        instance.defaultLabelStyle = tables_.labelStyle(textOr(definition, "LABELSTYLE", kDefaultName, SkinField::name).c_str());
        addLayers(definition, instance.x, instance.y, "BACKGROUND", false, instance.backgrounds);
        forEachChild(definition, "WIDGET", [&](const TiXmlElement* w) { parseWidget(instance, w); });
        addLayers(definition, instance.x, instance.y, "LAYER", true, instance.layers);
    }

    void parseWidget(GroupInstance& instance, const TiXmlElement* e)
    {
        auto owned = std::make_unique<Widget>();
        Widget& widget = *owned;
        // The instance owns the widget from the start, so a widget that gets no control below
        // still keeps its name, tag and geometry. The reference stays valid because the vector
        // holds pointers, not widgets.
        instance.widgets.push_back(std::move(owned));
        widget.fullName = cut((instance.name + "." + textOr(e, "NAME", "", SkinField::widgetName)).c_str(),
                              SkinField::widgetName);
        // The parameter is found by the complete name, such as "osc1.knob.cutoff", so renaming a
        // group or an instance in the skin also changes which parameter is asked for.
        widget.tag = controls_ ? controls_->parameterIndex(widget.fullName.c_str()) : -1;
        widget.x = coordinate(e, "XPOS");
        widget.y = coordinate(e, "YPOS");
        widget.width = coordinate(e, "WIDTH");
        widget.height = coordinate(e, "HEIGHT");

        const char* type = textAttribute(e, "TYPE");
        if (!type || !controls_)
            return;
        const bool custom = startsWithNoCase(type, kCustomPrefix);
        // Stored in upper case because typeAttributes compares type names exactly. The prefix is
        // removed first, so "custom_Slider" becomes "SLIDER" and is then given a slider's
        // attributes as well.
        widget.typeName = upper(cut(custom ? type + kCustomPrefixLength : type, SkinField::typeName));
        if (custom) {
            const ElementAttributes attributes(*this, e);
            // The custom control is requested under its name as written, without the change to
            // upper case. The attribute reader is local to this block and valid only during the
            // call.
            widget.control.reset(controls_->createCustomControl(widget, type + kCustomPrefixLength, attributes));
        } else {
            widget.control.reset(controls_->createControl(widget.typeName.c_str()));
        }
        if (!widget.control) {
            // Keeps a widget without a control from carrying a type name.
            widget.typeName.clear();
            return;
        }
        Control& control = *widget.control;
        control.setTag(widget.tag);
        float radius = 0.0f;
        // Starts with all four corners; an absent or unknown EDGE_MASK leaves it so.
        int32_t mask = kDefaults.edgeMask;
        numberAttribute(e, "EDGE_RADIUS", radius);
        edgeMaskAttribute(e, "EDGE_MASK", mask);
        control.setEdge(radius, mask);

        const SkinBitmap* skinBitmap = tables_.bitmap(textAttribute(e, "BITMAP"));
        const Bitmap* bitmap = skinBitmap ? skinBitmap->bitmap.get() : nullptr;
        if (bitmap) {
            control.setBitmap(bitmap);
            if (const char* offset = textAttribute(e, "BMOFFSET")) {
                int ox = 0, oy = 0;
                std::sscanf(offset, "%d, %d", &ox, &oy);
                widget.bitmapOffset = Point{clampCoordinate(ox), clampCoordinate(oy)};
            }
            control.setBitmapAlpha(floatOr(e, "BMALPHA", 1.0f));
            // A width or height of 0, whether written or absent, takes the size of one frame
            // rather than that of the whole image.
            if (widget.width == 0)
                widget.width = bitmap->frameWidth();
            if (widget.height == 0)
                widget.height = bitmap->frameHeight();
        }
        control.setFullName(widget.fullName.c_str());
        control.setTypeName(widget.typeName.c_str());
        control.setDefaultValue(floatOr(e, "DEFAULT", kDefaults.defaultValue));
        const char* translate = textAttribute(e, "TRANSLATE");
        // Numbers missing at the end of TRANSLATE keep these defaults: "0,10" gives 0, 10 and 0.
        int range[3] = {0, kDefaults.translateMax, 0};
        if (translate)
            std::sscanf(translate, "%d,%d,%d", &range[0], &range[1], &range[2]);
        control.setRange(range[0], range[1], range[2]);
        bool enabled = true;
        // Without ENABLED the control keeps its own initial state, while enabled stays true for
        // typeAttributes.
        if (readBool(e, "ENABLED", enabled)) {
            control.setMouseEnabled(enabled);
            control.setDisabled(!enabled);
        }

        // Has to follow the range and enabled settings above, since some types replace them: a
        // CONTEXTLIST is disabled even with ENABLED="true".
        WidgetAttributes attributes = typeAttributes(e, widget.typeName, control, bitmap, translate != nullptr, enabled);
        applyWidgetAttributes(control, attributes);

        if (const char* label = textAttribute(e, "LABEL"))
            makeLabel(instance, widget, e, skinBitmap, cut(label, SkinField::label));
    }

    // Starts from the font named by FONT, or DEFAULT if absent, and lets the widget's FONT...
    // attributes replace single values. The colour is left as the font has it.
    SkinFontChoice fontGroup(const TiXmlElement* e) const
    {
        SkinFontChoice font = fontChoice(tables_.fontIndex(textOr(e, "FONT", kDefaultName, SkinField::name).c_str()));
        readFloat(e, "FONTSIZE", font.size);
        readFloat(e, "FONTWEIGHT", font.weight);
        readFloat(e, "FONTINTERVAL", font.interval);
        readFloat(e, "FONTWIDTH", font.width);
        return font;
    }

    // Marks the pair as present although the skin did not give it, so a computed colour is passed
    // on like a written one.
    static SkinColor derived(Color normal, Color highlight)
    {
        return SkinColor{true, normal, highlight};
    }

    // Collects the attributes that a type understands into one record and adjusts some controls
    // directly on the way. Types not listed get just their type name.
    WidgetAttributes typeAttributes(const TiXmlElement* e, const std::string& type, Control& control,
                                    const Bitmap* bitmap, bool hasTranslate, bool enabled) const
    {
        WidgetAttributes a;
        a.typeName = type;
        const auto is = [&](const char* name) { return type == name; };
        const auto withFont = [&] {
            a.hasFont = true;
            a.font = fontGroup(e);
        };
        if (is("DROPLIST") || is("CONTEXTLIST")) {
            a.entries = splitEntries(textAttribute(e, "ENTRIES"));
            withFont();
            colorPair(e, "EMPTY_COLOR", a.emptyColor);
            colorPair(e, "TEXT_COLOR", a.textColor);
            if (is("CONTEXTLIST")) {
                control.setMouseButtons(kDefaults.rightButtonOnly);
                control.setDisabled(true);
                const char* checked = textAttribute(e, "CHECKED");
                // An absent or unknown CHECKED gives no item flags.
                a.itemFlags = equalNoCase(checked, "single") ? kDefaults.singleCheck
                              : equalNoCase(checked, "multi") ? kDefaults.multiCheck
                                                              : 0;
                a.fixedPosition = boolOr(e, "FIXED_POSITION", false);
            }
        } else if (is("MULTIBUTTON") || is("SELECTBUTTON")) {
            // Without TRANSLATE the range follows the number of frames: 4 columns by 8 rows give 0
            // to 31. Without a bitmap the range set by parseWidget stays.
            if (!hasTranslate && bitmap)
                control.setRange(0, bitmap->columns() * bitmap->rows() - 1, 0);
            if (is("SELECTBUTTON")) {
                a.entries = splitEntries(textAttribute(e, "ENTRIES"));
                withFont();
                colorPair(e, "FILL_COLOR", a.fillColor);
                colorPair(e, "EMPTY_COLOR", a.emptyColor);
                colorPair(e, "TEXT_COLOR", a.textColor);
            }
        } else if (is("LISTDISPLAY")) {
            withFont();
            // The colours of this type build on one another, so the order matters: fill starts
            // from the font, detail and marked background from fill, marked from inverted fill,
            // and scroll bar from marked. Each is overridden by the skin before the next is
            // derived.
            a.fillColor = derived(a.font.color, a.font.color);
            colorPair(e, "FILL_COLOR", a.fillColor);
            Color detail = a.fillColor.normal;
            // Keeps 90 percent of the alpha in integer arithmetic: 255 * 90 / 100 gives 229.
            detail.a = uint8_t(detail.a * 90 / 100);
            a.detailColor = derived(detail, detail);
            colorPair(e, "DETAIL_COLOR", a.detailColor);
            Color markedBackHighlight = a.fillColor.normal;
            // The highlight keeps a fifth of the alpha, so 255 becomes 51.
            markedBackHighlight.a = uint8_t(markedBackHighlight.a / 5);
            a.markedBackColor = derived(a.fillColor.normal, markedBackHighlight);
            colorPair(e, "MARKED_BACK_COLOR", a.markedBackColor);
            const Color f = a.fillColor.normal;
            // Inverts the three colour components and keeps alpha: 255,200,0 becomes 0,55,255.
            const Color inverted{uint8_t(255 - f.r), uint8_t(255 - f.g), uint8_t(255 - f.b), f.a};
            a.markedColor = derived(inverted, inverted);
            colorPair(e, "MARKED_COLOR", a.markedColor);
            a.scrollBarColor = a.markedColor;
            colorPair(e, "SB_COLOR", a.scrollBarColor);
        } else if (is("TEXTEDIT") || is("NUMBEREDIT")) {
            // ENABLED="false" also gives edit fields the read-only text flags, in addition to the
            // disabled state set in parseWidget.
            if (!enabled)
                a.textFlags = kDefaults.readOnlyTextFlags;
            readText(e, SkinField::text, a);
            withFont();
            a.align = alignment(textAttribute(e, "HALIGN"));
            // Text takes the font's colour and the background a white of zero alpha unless COLOR
            // or BACK_COLOR says otherwise.
            a.color = derived(a.font.color, a.font.color);
            colorPair(e, "COLOR", a.color);
            a.backColor = derived(kDefaults.backColor, kDefaults.backColor);
            colorPair(e, "BACK_COLOR", a.backColor);
            a.extension = textOr(e, "EXTENSION", "", SkinField::extension);
        } else if (is("SLIDER")) {
            colorPair(e, "FILL_COLOR", a.fillColor);
            colorPair(e, "EMPTY_COLOR", a.emptyColor);
        } else if (is("TEXTBUTTON")) {
            readText(e, SkinField::buttonText, a);
            // Replaces the general 0 to 127 range with two states; an explicit TRANSLATE is
            // respected.
            if (!hasTranslate)
                control.setRange(0, 1, 0);
            withFont();
            a.align = alignment(textAttribute(e, "HALIGN"));
            colorPair(e, "EMPTY_COLOR", a.emptyColor);
            colorPair(e, "FILL_COLOR", a.fillColor);
            colorPair(e, "MARKED_COLOR", a.markedColor);
        }
        return a;
    }

    // hasText separates an absent TEXT from an empty one, which a.text alone could not show.
    static void readText(const TiXmlElement* e, size_t length, WidgetAttributes& a)
    {
        if (const char* text = textAttribute(e, "TEXT")) {
            a.hasText = true;
            a.text = cut(text, length);
        }
    }

    // Creates the label as a second control beside the widget's own. It uses controls_ without a
    // test, which parseWidget permits by returning earlier when there is no source.
    void makeLabel(const GroupInstance& instance, Widget& widget, const TiXmlElement* e, const SkinBitmap* bitmap,
                   std::string text)
    {
        Control* label = controls_->createControl("TEXTBUTTON");
        if (!label)
            return;
        widget.label.reset(label);
        const LabelStyle* style = nullptr;
        // The first source present decides: the widget's LABELSTYLE, the bitmap's style, the
        // group's, then DEFAULT. If a style named by the widget is not found, the later sources
        // are not tried and the DEFAULT font is used below.
        if (const char* named = textAttribute(e, "LABELSTYLE"))
            style = tables_.labelStyle(named);
        else if (bitmap && bitmap->labelStyle)
            style = bitmap->labelStyle;
        else if (instance.defaultLabelStyle)
            style = instance.defaultLabelStyle;
        else
            style = tables_.labelStyle(kDefaultName);
        widget.labelStyle = style;
        // The label takes no mouse input of its own.
        label->setMouseEnabled(false);

        WidgetAttributes a;
        a.typeName = "TEXTBUTTON";
        a.isLabel = true;
        a.hasFont = true;
        if (style) {
            a.font = SkinFontChoice{style->fontIndex, style->size, style->weight, style->interval, style->width, style->color};
            // The case is changed in the text itself, so labelText and the control show the same
            // result. The conversion works byte by byte.
            if (style->textCase != TextCase::asWritten)
                for (char& c : text)
                    c = char(style->textCase == TextCase::upper ? std::toupper(static_cast<unsigned char>(c))
                                                                : std::tolower(static_cast<unsigned char>(c)));
        } else {
            a.font = fontChoice(tables_.fontIndex(kDefaultName));
        }
        a.textColor = derived(a.font.color, a.font.color);
        a.emptyColor = derived(kNoTint, kNoTint);
        a.hasText = true;
        a.text = text;
        // Moves the text away, so it has to come after the copy into the attributes.
        widget.labelText = std::move(text);
        applyWidgetAttributes(*label, a);
    }

    // Points into the XML document that Skin::parse holds as a local, so element and attribute
    // pointers end with that call. The parser copies names and texts into strings before storing
    // them in the tables.
    const TiXmlElement* root_;
    SkinTables& tables_;
    Skin& skin_;
    SkinControlSource* controls_;
};

} // namespace

bool ElementAttributes::color(const char* name, Color& color) const
{
    // Works on a copy, so the caller's colour is written only on success. The highlight is not
    // requested.
    Color read = color;
    if (!parser_.colorAttribute(element_, name, read, nullptr))
        return false;
    color = read;
    return true;
}

int ElementAttributes::blendMode() const { return SkinParser::blendModeAttribute(element_); }

// A null name means the current skin, and a request that matches the loaded name and level returns
// at once. The levels must be equal, so asking for sizes after a complete load parses again and
// leaves only names and sizes in the tables.
bool Skin::load(bool full, const char* name, const char* extension, SkinControlSource* controls)
{
    const Level wanted = full ? complete : sizesOnly;
    if (name && level_ == wanted && strcasecmp(name, name_.c_str()) == 0)
        return true;
    if (!name && level_ == wanted)
        return true;
    if (extension)
        extension_ = extension;
    if (name)
        name_ = name;
    // The files stay open through parse, because includes, fonts and bitmaps are read from them
    // while the XML is being processed.
    files_.open(name_, extension_);
    std::string text;
    bool ok = readFile(kDescription, text) && parse(text, full, controls);
    files_.close();
    // A failed load resets the level, so the next call tries again instead of taking the early
    // return.
    level_ = ok ? wanted : notLoaded;
    return ok;
}

bool Skin::parse(const std::string& text, bool full, SkinControlSource* controls)
{
    // Passing the description's own name keeps it from including itself through another file.
    const std::string expanded =
        expandIncludes(text, [this](const char* file, std::string& out) { return readFile(file, out); }, kDescription);
    // The parser steps over a UTF-8 sequence by its lead byte; a sequence cut by the end of the
    // text would take it past the terminator, so zeros follow the text.
    std::vector<char> padded(expanded.begin(), expanded.end());
    padded.resize(padded.size() + kParserPadding, '\0');
    TiXmlDocument document;
    document.Parse(padded.data(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.Error() ? nullptr : document.FirstChildElement(kRoot);
    // An XML error or a missing root element returns before the tables are touched, since
    // SkinParser is what clears them.
    if (!root)
        return false;
    SkinParser(root, tables_, *this, controls).parse(full);
    return true;
}

// The name and extension are kept, so a later load with a null name can read the same skin again.
void Skin::free()
{
    tables_.clear();
    level_ = notLoaded;
}

// Registers each font that has data under its position in the table. Skipped fonts leave gaps in
// the numbers instead of shifting those that follow.
void Skin::registerFonts(DrawContext& context) const
{
    for (size_t i = 0; i < tables_.fonts.size(); ++i) {
        const SkinFont& font = tables_.fonts[i];
        if (!font.data.empty())
            context.registerFont(int(i), font.name.c_str(), font.data.data(), font.data.size());
    }
}

} // namespace orvan
