#pragma once

#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinControls.h"
#include "gui/skin/SkinLayouts.h"
#include "platform/vst/AEffEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "platform/window/WindowPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvan {

// The kit's plug-in editor: loads the skin, opens the frame window in the host's window,
// shows layouts, connects controls to host parameters and forwards the host's calls.
class GuiEditor : public vst::AEffEditor, public FrameEditor, public SkinControlSource {
public:
    // The standard controls by type name (the kit's control factory), null for an unknown type.
    using ControlFactory = std::function<Control*(const char* typeName)>;
    // The frame's window inside the host's window (an X11 child by default).
    using PortFactory = std::function<std::unique_ptr<WindowPort>(void* parent, int32_t width, int32_t height)>;

    static constexpr int32_t kClosedSize = 100; // a skin that does not load leaves this square

    GuiEditor(vst::AudioEffectX* effect, ControlListener* listener, const char* const* parameterNames,
              const char* skinName, const void* builtInArchive, size_t archiveSize, const char* extension);
    ~GuiEditor() override;

    void setControlFactory(ControlFactory factory) { controlFactory_ = std::move(factory); }
    void setPortFactory(PortFactory factory) { portFactory_ = std::move(factory); }

    // the host's editor interface
    bool getRect(vst::ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    bool onKeyDown(vst::VstKeyCode& key) override;
    bool onKeyUp(vst::VstKeyCode& key) override;
    bool onWheel(float distance) override;

    // the frame's calls
    bool isInputBlocked() const override { return inputBlocked_; }
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    void mouseEnteredControl(View* view) override;
    void mouseMovedOverControl(View* view) override { mouseEnteredControl(view); }
    void mouseExitedControl(View*) override { showMouseOverText(nullptr); }
    void onGesture(const char*) override {}
    void switchSkin(const char* name) override { switchSkinNamed(name); }

    // the skin loader's calls
    Control* createControl(const char* typeName) override;
    int32_t parameterIndex(const char* name) override;

    // hooks of the product editor
    virtual void showMouseOverText(const char* text) { (void)text; }
    virtual void beforeSkinSwitch() {}
    virtual void afterSkinSwitch() {}
    virtual void refreshSkinSettings() {}

    // A host parameter changed: its control re-reads its variable; drawing waits for idle.
    void setParameter(int32_t index, float value);
    // The current layout's pixels as an 8-bit RGBA PNG. False when nothing could be written.
    bool saveScreenshot(const char* path);

    void createFrame(int32_t width, int32_t height);
    bool switchSkinNamed(const char* name);
    void switchLayout(int index);
    const char* translate(const char* key) const;
    Control* findControl(const char* fullName) const;
    bool bindControl(const char* fullName, void* variable, uint32_t typeCode);
    void refreshControls(void* variable);
    void setInputBlocked(bool blocked) { inputBlocked_ = blocked; }
    void setOpenFlag(bool open) { openFlag_ = open; }

    Frame* frame() const { return frame_.get(); }
    Skin& skin() { return skin_; }
    SkinLayouts& layouts() { return layouts_; }
    const vst::ERect& rect() const { return rect_; }

protected:
    vst::AudioEffectX* effectX_;
    ControlListener* listener_;

private:
    void setRect(int32_t width, int32_t height);
    int32_t parameterCount() const;

    std::vector<std::string> parameterNames_;
    std::unique_ptr<Frame> frame_;
    Skin skin_;
    SkinLayouts layouts_{skin_};
    ControlFactory controlFactory_;
    PortFactory portFactory_;
    vst::ERect rect_{0, 0, kClosedSize, kClosedSize};
    float zoom_ = 1.0f;
    bool inputBlocked_ = false;
    bool openFlag_ = false;
    int language_ = 0;
};

} // namespace orvan
