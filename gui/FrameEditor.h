#pragma once

#include <cstdint>

namespace orvan {

class View;

// What a frame asks of the editor that owns it: whether input is taken, the host's
// begin and end of an edit, the mouse-over texts, gestures and skin switches.
class FrameEditor {
public:
    virtual ~FrameEditor() = default;

    virtual bool isInputBlocked() const = 0;
    virtual void beginEdit(int32_t tag) = 0;
    virtual void endEdit(int32_t tag) = 0;
    virtual void mouseEnteredControl(View* view) = 0;
    virtual void mouseMovedOverControl(View* view) = 0;
    virtual void mouseExitedControl(View* view) = 0;
    // The letters of a right-button gesture, or null when the button went up unmoved.
    virtual void onGesture(const char* letters) = 0;
    virtual void switchSkin(const char* name) = 0;
};

// An owner with no host behind it (a dialog of the kit's own, a test scene): input is always
// taken, and everything else goes nowhere.
class QuietFrameEditor : public FrameEditor {
public:
    bool isInputBlocked() const override { return false; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
    void mouseEnteredControl(View*) override {}
    void mouseMovedOverControl(View*) override {}
    void mouseExitedControl(View*) override {}
    void onGesture(const char*) override {}
    void switchSkin(const char*) override {}
};

} // namespace orvan
