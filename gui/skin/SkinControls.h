#pragma once

#include "gui/Color.h"
#include "gui/skin/SkinModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvan {

// A colour pair read from the skin; present only when the attribute (or its DEFAULT) exists,
// so that an absent colour keeps the control's own default.
struct SkinColor {
    bool present = false;
    Color normal{0, 0, 0, 255};
    Color highlight{0, 0, 0, 255};
};

struct SkinFontChoice {
    int index = -1;
    float size = 12.0f;
    float weight = 0.0f;
    float interval = 0.0f;
    float width = 1.0f;
    Color color{0, 0, 0, 255};
};

// The attributes of a WIDGET beyond the ones every control takes, already resolved against the
// skin's fonts, colours and defaults. Which of them a type reads is the loader's table; the
// control applies what it knows.
struct WidgetAttributes {
    std::string typeName;
    std::vector<std::string> entries; // ENTRIES split at "|"
    bool hasFont = false;
    SkinFontChoice font;
    SkinColor fillColor, emptyColor, textColor, detailColor, markedBackColor, markedColor, scrollBarColor;
    SkinColor color, backColor;
    bool hasText = false;
    std::string text;
    HAlign align = HAlign::centre;
    std::string extension;
    uint32_t textFlags = 0;  // 0x1800 for a read-only text or number edit
    uint32_t itemFlags = 0;  // context lists: 0x180 single check, 0x181 multiple
    bool fixedPosition = false;
    bool isLabel = false;    // the widget's caption, not a control of its own
};

// Implemented by the control classes that take type-specific skin attributes.
class SkinConfigurable {
public:
    virtual ~SkinConfigurable() = default;
    virtual void applySkinAttributes(const WidgetAttributes& attributes) = 0;
};

// The attributes of the widget a custom control is made for, resolved as the loader resolves
// them (colour names through COLORLIST, DEFAULTLIST for absent ones).
class WidgetAttributeReader {
public:
    virtual ~WidgetAttributeReader() = default;
    // False, leaving color as it was, when the widget has no such attribute.
    virtual bool color(const char* name, Color& color) const = 0;
    virtual int blendMode() const = 0;
    virtual const char* text(const char* name) const = 0;
};

// Where the loader gets its controls. The editor answers with the control factory of the
// standard types and its own custom controls.
class SkinControlSource {
public:
    virtual ~SkinControlSource() = default;
    // A control of a standard type (upper-case name), or null for an unknown type.
    virtual Control* createControl(const char* typeName) = 0;
    // A control for TYPE "CUSTOM_" + type, or null.
    virtual Control* createCustomControl(Widget& widget, const char* type)
    {
        (void)widget;
        (void)type;
        return nullptr;
    }
    // The same, with the widget's own attributes at hand.
    virtual Control* createCustomControl(Widget& widget, const char* type, const WidgetAttributeReader& attributes)
    {
        (void)attributes;
        return createCustomControl(widget, type);
    }
    // The host parameter bound to a widget's full name, or -1.
    virtual int32_t parameterIndex(const char* fullName)
    {
        (void)fullName;
        return -1;
    }
};

} // namespace orvan
