/*
 * Ties a plug-in's skin, its frame window and the host's editor calls together. The constructor
 * loads enough of the skin to give the host a size; open loads it again, creates the frame and
 * hands it to layouts_, but shows no layout. idle does nothing until setOpenFlag(true), so the
 * caller has to switch to a layout and raise that flag. Controls belong to the skin's widgets and
 * read their values from bound variables. close and switchSkinNamed therefore both switch the
 * layout off before they free the skin.
 */
#include "gui/editorbase/GuiEditor.h"

#include "gui/DrawContext.h"
#include "gui/PngWriter.h"
#include "gui/skin/SkinTexts.h"
#include "platform/window/X11WindowPort.h"

#include <strings.h>

#include <algorithm>

namespace orvan {

GuiEditor::GuiEditor(vst::AudioEffectX* effect, ControlListener* listener, const char* const* parameterNames,
                     const char* skinName, const void* builtInArchive, size_t archiveSize, const char* extension)
    : vst::AEffEditor(effect), effectX_(effect), listener_(listener)
{
    // The array ends with a null pointer. A name's position is the index parameterIndex returns,
    // so the order must follow the host's parameters. The list is filled before the skin loads,
    // since the loader may look names up.
    for (const char* const* name = parameterNames; name && *name; ++name)
        parameterNames_.emplace_back(*name);
    portFactory_ = [](void* parent, int32_t width, int32_t height) {
        return openX11WindowPort(reinterpret_cast<uintptr_t>(parent), width, height);
    };
    if (effect)
        effect->setEditor(this);
    skin_.setBuiltInArchive(builtInArchive, archiveSize);
    // The control factory is not set yet, so createControl returns null to the loader during this
    // call. Only the first layout's size is taken, for a host that asks for the rectangle before
    // open.
    if (skin_.load(false, skinName ? skinName : "", extension ? extension : "", this) && !skin_.tables().layouts.empty())
        setRect(skin_.tables().layouts[0]->width, skin_.tables().layouts[0]->height);
}

GuiEditor::~GuiEditor()
{
    if (frame_)
        close();
    // The effect is told to forget this editor, so it must still exist when the editor is
    // destroyed.
    if (effectX_)
        effectX_->setEditor(nullptr);
}

int32_t GuiEditor::parameterCount() const { return effectX_ ? effectX_->getAeffect()->numParams : 0; }

void GuiEditor::setRect(int32_t width, int32_t height)
{
    // ERect holds 16-bit values in the order top, left, bottom, right, hence the clamp and height
    // before width: 600 by 400 at zoom 1 gives {0, 0, 400, 600}.
    rect_ = vst::ERect{0, 0, int16_t(std::clamp(int32_t(float(height) * zoom_), 0, 32767)),
                       int16_t(std::clamp(int32_t(float(width) * zoom_), 0, 32767))};
}

bool GuiEditor::getRect(vst::ERect** rect)
{
    if (!rect)
        return false;
    *rect = &rect_;
    return true;
}

bool GuiEditor::open(void* parentWindow)
{
    systemWindow_ = parentWindow;
    // This size stays if the skin does not load or has no layouts, so a frame is created in either
    // case.
    int32_t width = kClosedSize, height = kClosedSize;
    if (skin_.load(true, nullptr, nullptr, this)) {
        auto& layouts = skin_.tables().layouts;
        int index = layouts_.rememberedLayout();
        if (index < 0 || size_t(index) >= layouts.size())
            index = 0; // a skin with fewer layouts than the last one
        if (!layouts.empty()) {
            width = layouts[size_t(index)]->width;
            height = layouts[size_t(index)]->height;
        }
    }
    setRect(width, height);
    createFrame(width, height);
    frame_->setCurrentSkin(skin_.name().c_str());
    return false;
}

void GuiEditor::close()
{
    layouts_.setParameterCount(0);
    if (frame_) {
        // The flag drops first so that idle stops. The layout is switched off while the frame
        // still exists, and layouts_ gives up its plain pointer before the frame is destroyed.
        openFlag_ = false;
        layouts_.switchLayout(-1);
        layouts_.setFrame(nullptr, zoom_);
        frame_.reset();
        layouts_.freeSkin();
    }
    systemWindow_ = nullptr;
}

void GuiEditor::createFrame(int32_t width, int32_t height)
{
    // On a skin switch the window stays and only the drawing context is made anew, so the new
    // skin's fonts go into a fresh one. width and height are used only for a new window.
    if (frame_) {
        frame_->deleteDrawContext();
        frame_->createDrawContext();
    } else {
        frame_ = std::make_unique<Frame>(Rect{0, 0, width, height},
                                         portFactory_(systemWindow_, int32_t(float(width) * zoom_),
                                                      int32_t(float(height) * zoom_)),
                                         this, zoom_);
    }
    if (DrawContext* context = frame_->drawContext())
        skin_.registerFonts(*context);
    layouts_.setFrame(frame_.get(), zoom_);
    layouts_.setParameterCount(parameterCount());
}

void GuiEditor::idle()
{
    if (openFlag_ && frame_)
        frame_->idle();
}

bool GuiEditor::onKeyDown(vst::VstKeyCode& key) { return frame_ && frame_->onKeyDown(key); }

bool GuiEditor::onKeyUp(vst::VstKeyCode& key) { return frame_ && frame_->onKeyUp(key); }

bool GuiEditor::onWheel(float distance)
{
    if (!frame_)
        return false;
    // The host passes only a distance, so the position comes from the frame.
    Point where;
    frame_->getMousePosition(where);
    return frame_->onWheel(nullptr, where, distance);
}

void GuiEditor::beginEdit(int32_t index)
{
    if (effectX_)
        effectX_->beginEdit(index);
}

void GuiEditor::endEdit(int32_t index)
{
    if (effectX_)
        effectX_->endEdit(index);
}

void GuiEditor::mouseEnteredControl(View* view)
{
    // A control without an entry leaves the text on show as it is; an entry that yields an empty
    // text clears it through a null pointer.
    const MouseOverEntry* entry = view ? skin_.tables().mouseOver(view->fullName()) : nullptr;
    auto* control = dynamic_cast<Control*>(view);
    if (!entry || !control)
        return;
    char text[64];
    mouseOverText(*entry, control->getIntValue(), control->getValue(), text, sizeof text);
    showMouseOverText(text[0] ? text : nullptr);
}

Control* GuiEditor::createControl(const char* typeName)
{
    Control* control = controlFactory_ ? controlFactory_(typeName) : nullptr;
    if (control)
        control->setListener(listener_);
    return control;
}

int32_t GuiEditor::parameterIndex(const char* name)
{
    // Case does not matter and the first match wins; a null or unknown name gives -1.
    for (size_t i = 0; name && i < parameterNames_.size(); ++i)
        if (strcasecmp(parameterNames_[i].c_str(), name) == 0)
            return int32_t(i);
    return -1;
}

void GuiEditor::setParameter(int32_t index, float)
{
    // The value passed in is ignored: the control reads its bound variable, which must already
    // hold the new value.
    if (Control* control = layouts_.controlForParameter(index))
        control->readVariable();
}

bool GuiEditor::saveScreenshot(const char* path)
{
    DrawContext* context = frame_ ? frame_->drawContext() : nullptr;
    if (!context || !path)
        return false;
    // the buffer's own size: a layout larger than the frame would read past it
    return writePng(path, context->backView());
}

bool GuiEditor::switchSkinNamed(const char* name)
{
    if (!name)
        return false;
    // A fully loaded skin of the same name is kept, and none of the hooks run.
    if (skin_.level() == Skin::complete && strcasecmp(name, skin_.name().c_str()) == 0)
        return true;
    const bool wasOpen = openFlag_ && frame_;
    const int remembered = layouts_.rememberedLayout();
    beforeSkinSwitch();
    // Keeps idle from drawing while the old skin is freed and the new one loads; the earlier state
    // returns after the new layout is shown. name is read again after the old skin is freed, so it
    // must not point into that skin's data.
    openFlag_ = false;
    layouts_.switchLayout(-1);
    layouts_.freeSkin();
    const bool loaded = skin_.load(true, name, nullptr, this);
    auto& layouts = skin_.tables().layouts;
    // The same layout is kept where the new skin has it: a remembered 3 with only two layouts
    // falls back to 0. A failed load still runs the remaining steps and is reported through the
    // return value.
    const int index = remembered >= 0 && size_t(remembered) < layouts.size() ? remembered : 0;
    if (frame_) {
        createFrame(layouts.empty() ? kClosedSize : layouts[size_t(index)]->width,
                    layouts.empty() ? kClosedSize : layouts[size_t(index)]->height);
        frame_->setCurrentSkin(name);
    }
    switchLayout(index);
    afterSkinSwitch();
    openFlag_ = wasOpen;
    refreshSkinSettings();
    return loaded;
}

void GuiEditor::switchLayout(int index)
{
    layouts_.switchLayout(index);
    // Switching off, or to a layout that could not be shown, keeps the last rectangle for the
    // host.
    if (index >= 0 && layouts_.currentLayout() >= 0)
        setRect(layouts_.editorWidth(), layouts_.editorHeight());
}

const char* GuiEditor::translate(const char* key) const { return orvan::translate(skin_.tables(), language_, key); }

Control* GuiEditor::findControl(const char* fullName) const
{
    if (!fullName)
        return nullptr;
    // Searches all layouts, shown or not. Widgets without a control are passed over and the first
    // match wins.
    for (const auto& layout : skin_.tables().layouts)
        for (const auto& group : layout->groups)
            for (const auto& widget : group->widgets)
                if (widget->control && strcasecmp(widget->fullName.c_str(), fullName) == 0)
                    return widget->control.get();
    return nullptr;
}

bool GuiEditor::bindControl(const char* fullName, void* variable, uint32_t typeCode)
{
    Control* control = findControl(fullName);
    if (!control)
        return false;
    control->bindVariable(variable, typeCode);
    return true;
}

void GuiEditor::refreshControls(void* variable)
{
    // Null refreshes every control; otherwise each control bound to this address re-reads it, in
    // hidden layouts too.
    for (const auto& layout : skin_.tables().layouts)
        for (const auto& group : layout->groups)
            for (const auto& widget : group->widgets)
                if (widget->control && (!variable || widget->control->getBoundVariable() == variable))
                    widget->control->readVariable();
}

} // namespace orvan
