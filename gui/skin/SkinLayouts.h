#pragma once

#include "gui/skin/Skin.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace orvan {

class Frame;

// One layout of a skin at a time in a frame: its backgrounds, layers and visible group
// instances; groups shown and hidden by name; radio groups bound to program variables.
class SkinLayouts {
public:
    explicit SkinLayouts(Skin& skin) : skin_(skin) {}

    // The frame the layouts go to (null for none) and its zoom. A frame deletes the views it
    // lists when it goes: set another frame (or null) before deleting one.
    void setFrame(Frame* frame, float zoom);
    void setParameterCount(int count);

    // -1 removes everything from the frame. An index past the skin's layouts shows layout 0.
    void switchLayout(int index);
    void attachGroup(GroupInstance& instance);
    void detachGroup(GroupInstance& instance);
    // A name starting with "#" is a regular expression every matching instance name fits whole.
    void showGroup(const char* name) { setVisible(name, true); }
    void hideGroup(const char* name) { setVisible(name, false); }

    GroupInstance* findGroup(const char* name) const;
    LayerEntry* findLayer(const char* name) const;
    GroupInstance* groupOfControl(const Control* control) const;

    // Takes the current layout out of the frame and frees every skin table.
    void freeSkin();

    bool bindGroup(const char* name, void* variable, uint32_t typeCode);
    void selectRadioFromVariable(GroupInstance& instance);
    void writeRadioToVariable(GroupInstance& instance);
    void selectRadioMember(Control* control);
    // A click on a radio member; refresh shows the change in every control bound to the variable.
    void radioClicked(Control* control, const std::function<void(void* variable)>& refresh);

    int currentLayout() const { return current_; }
    int rememberedLayout() const { return remembered_; }
    Layout* layout() const;
    Control* controlForParameter(int index) const;
    // The editor's size: the layout's size times the zoom.
    int32_t editorWidth() const { return editorWidth_; }
    int32_t editorHeight() const { return editorHeight_; }

private:
    void setVisible(const char* name, bool visible);
    void placeLabel(const Widget& widget, const GroupInstance& instance);

    Skin& skin_;
    Frame* frame_ = nullptr;
    float zoom_ = 1.0f;
    int current_ = -1;
    int remembered_ = 0;
    std::vector<Control*> parameters_;
    int32_t editorWidth_ = 100;
    int32_t editorHeight_ = 100;
};

} // namespace orvan
