#pragma once

#include "gui/RelaxedAtomic.h"
#include "gui/View.h"

#include <cstdint>

namespace orvan {

class Bitmap;

// Storage of a bound program variable: the high 16 bits of a binding's type code.
namespace BindType {
constexpr uint32_t ranged = 0x10000;   // float holding minimum + value x (maximum - minimum)
constexpr uint32_t int8 = 0x20000;     // signed integers holding the integer value
constexpr uint32_t int16 = 0x30000;
constexpr uint32_t int32 = 0x40000;
constexpr uint32_t flag = 0x50000;     // byte: non-zero is the range's maximum
constexpr uint32_t text = 0x60000;     // text buffer, the low 16 bits its size (text edits)
} // namespace BindType

// The value model every skin widget shares: a normalised value 0..1 with an integer
// range on top, a bound program variable, a sprite bitmap that follows the value, a
// listener for user changes, and double-click timing.
class Control : public View {
public:
    static constexpr uint32_t kMinDoubleClickTime = 250;

    Control(const Rect& size, ControlListener* listener, const Bitmap* bitmap);

    void draw(DrawContext& context) override;
    bool onWheel(DrawContext* context, Point where, float distance) override;
    bool isDirty() const override;
    void setDirty(bool dirty) override;
    float stateToDraw() const override { return value_; }
    void markDrawn(float value) override { lastDrawnValue_ = value; }

    virtual void setValue(float value);
    virtual float getValue() const { return value_; }
    virtual void setDefaultValue(float value) { defaultValue_ = value; }
    virtual void setRangedValue(float value);
    virtual float getRangedValue() const;
    virtual void setIntValue(int32_t value);
    virtual int32_t getIntValue() const;
    virtual void setRange(int32_t minimum, int32_t maximum, int32_t precision);
    virtual int32_t getPrecision() const { return precision_; }
    virtual void bindVariable(void* variable, uint32_t typeCode);
    virtual void* getBoundVariable() const { return variable_; }
    virtual void readVariable();
    virtual void writeVariable();
    virtual void setFrameStep(float step) { frameStep_ = step; }
    virtual void setBitmap(const Bitmap* bitmap);
    virtual const Bitmap* getBitmap() const { return bitmap_; }
    virtual void setBitmapOffset(Point offset) { bitmapOffset_ = offset; }
    virtual void resetBitmapOffset() { bitmapOffset_ = Point{size_.left, size_.top}; }
    virtual void setBitmapAlpha(float alpha);
    virtual void setWheelStep(float step) { wheelStep_ = step; }
    virtual void clampValue();

    // True for the second click within the double-click time; the click after a
    // double click starts a new pair.
    bool isDoubleClick();

    ControlListener* listener() const { return listener_; }
    void setListener(ControlListener* listener) { listener_ = listener; }
    float defaultValue() const { return defaultValue_; }
    int32_t minimum() const { return minimum_; }
    int32_t maximum() const { return maximum_; }
    float wheelStep() const { return wheelStep_; }
    uint32_t boundType() const { return boundType_; }
    uint32_t boundSize() const { return boundSize_; }
    float frameStep() const { return frameStep_; }
    float bitmapAlpha() const { return bitmapAlpha_; }
    Point bitmapOffset() const { return bitmapOffset_; }
    uint32_t doubleClickTime() const { return doubleClickTime_; }
    void setDoubleClickTime(uint32_t ms) { doubleClickTime_ = ms < kMinDoubleClickTime ? kMinDoubleClickTime : ms; }

    // The double-click time new controls take: the window system's, at least 250 ms.
    static void setSystemDoubleClickTime(uint32_t ms);
    static uint32_t systemDoubleClickTime();

protected:
    ControlListener* listener_;
    // Written by setValue from any thread; the GUI thread compares them to find what to draw.
    RelaxedAtomic<float> lastDrawnValue_ = 1.0f;
    RelaxedAtomic<float> value_ = 0.0f;
    float defaultValue_ = 0.5f;
    int32_t minimum_ = 0;
    int32_t maximum_ = 127;
    int32_t precision_ = 0;
    float wheelStep_ = 0.1f;
    uint32_t lastClickTime_ = 0;
    bool lastClickValid_ = false;
    uint32_t doubleClickTime_;
    void* variable_ = nullptr;
    uint32_t boundType_ = 0;
    uint32_t boundSize_ = 255;
    const Bitmap* bitmap_;
    float frameStep_ = 1.0f;
    float bitmapAlpha_ = 1.0f;
    Point bitmapOffset_;

private:
    uint32_t clickClock() const;
    int32_t intValueOf(float value) const;
    float valueOfInt(int32_t n) const;
};

} // namespace orvan
