#pragma once

#include "gui/Bitmap.h"
#include "gui/BitmapLayer.h"
#include "gui/Color.h"
#include "gui/Control.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvan {

// Table capacities; further elements of a full table are ignored.
namespace SkinCapacity {
constexpr size_t fonts = 16;
constexpr size_t labelStyles = 16;
constexpr size_t bitmaps = 256;
constexpr size_t stringLists = 16;
constexpr size_t strings = 1024;
constexpr size_t layouts = 16;
constexpr size_t groupInstances = 512;
constexpr size_t layers = 16; // backgrounds and layers, each
} // namespace SkinCapacity

// Text field sizes (characters, without the terminator).
namespace SkinField {
constexpr size_t name = 31;
constexpr size_t shortName = 7;
constexpr size_t mouseOverName = 63;
constexpr size_t display = 31;
constexpr size_t instanceName = 47;
constexpr size_t widgetName = 63;
constexpr size_t typeName = 31;
constexpr size_t label = 63;
constexpr size_t text = 127;
constexpr size_t buttonText = 63;
constexpr size_t extension = 7;
} // namespace SkinField

enum class TextCase : uint8_t { asWritten = 0, upper = 1, lower = 2 };
enum class HAlign : uint8_t { left = 0, right = 1, centre = 2 };

struct SkinFont {
    std::string name;
    std::vector<uint8_t> data; // TrueType bytes
    float size = 12.0f;
    float weight = 0.0f;
    float interval = 0.0f;
    float width = 1.0f;
    Color color{0, 0, 0, 255};
};

struct LabelStyle {
    std::string name;
    int fontIndex = -1; // -1: no font of that name (drawn with slot 0)
    float size = 12.0f;
    float weight = 0.0f;
    float interval = 0.0f;
    float width = 1.0f;
    float xOffsetFraction = 0.0f;
    float yOffsetFraction = 1.0f;
    int32_t xOffset = 0;
    int32_t yOffset = 3;
    TextCase textCase = TextCase::asWritten;
    Color color{0, 0, 0, 255};
    HAlign align = HAlign::centre;
    bool priority = false; // label drawn above its control
};

struct SkinBitmap {
    std::string name;
    std::unique_ptr<Bitmap> bitmap; // null when the PNG was missing or broken
    const LabelStyle* labelStyle = nullptr;
};

enum class MouseOverType : uint8_t { integer = 0, real = 1, table = 2 };

struct MouseOverEntry {
    std::string name;    // a widget's full name
    std::string display; // a format with one conversion of the type's kind
    MouseOverType type = MouseOverType::integer;
    int32_t translateMin = 0;
    int32_t translateMax = 127;
    std::vector<std::string> entries;
};

struct StringList {
    std::string name;
    std::string shortName;
    std::vector<std::string> keys;
    std::vector<std::string> texts;
};

struct LayerEntry {
    std::string name;
    std::unique_ptr<BitmapLayer> layer;
};

struct Widget {
    std::string fullName; // instance name, ".", widget NAME
    std::string typeName; // upper case, without "CUSTOM_"
    int32_t tag = -1;
    int32_t x = 0;
    int32_t y = 0;
    Point bitmapOffset{0, 0};
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<Control> control;
    std::unique_ptr<Control> label;
    std::string labelText;
    const LabelStyle* labelStyle = nullptr;
};

struct GroupInstance {
    std::string name;
    bool visible = true;
    bool attached = false;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<std::unique_ptr<Widget>> widgets;
    std::vector<std::unique_ptr<LayerEntry>> backgrounds;
    std::vector<std::unique_ptr<LayerEntry>> layers;
    const LabelStyle* defaultLabelStyle = nullptr;
    bool mutual = false; // a radio group
    Widget* selected = nullptr;
    void* variable = nullptr;
    uint32_t variableType = 0;
};

struct Layout {
    std::string name;
    int32_t width = 700;
    int32_t height = 500;
    std::vector<std::unique_ptr<GroupInstance>> groups;
    std::vector<std::unique_ptr<LayerEntry>> backgrounds;
    std::vector<std::unique_ptr<LayerEntry>> layers;
};

// Everything a loaded skin owns. Freeing the tables deletes every control and label.
struct SkinTables {
    std::vector<SkinFont> fonts;
    std::vector<LabelStyle> labelStyles;
    std::vector<SkinBitmap> bitmaps;
    std::vector<MouseOverEntry> mouseOvers;
    std::vector<StringList> stringLists;
    std::vector<std::unique_ptr<Layout>> layouts;

    const SkinFont* font(int index) const;
    int fontIndex(const char* name) const; // -1 when absent
    const LabelStyle* labelStyle(const char* name) const;
    const SkinBitmap* bitmap(const char* name) const;
    const MouseOverEntry* mouseOver(const char* fullName) const;
    void clear();
};

// A font index as a draw-context slot: an index outside the table selects slot 0.
int fontSlot(int index);

} // namespace orvan
