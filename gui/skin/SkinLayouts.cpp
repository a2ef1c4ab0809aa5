/*
 * Puts one layout of the loaded skin into a frame and takes it out again, and keeps radio groups
 * in step with program variables. switchLayout removes the old layout's layers and groups, then
 * adds the new one's through attachGroup, which also records controls by tag for
 * controlForParameter. The frame gets raw pointers to objects the skin's tables hold, so they must
 * leave the frame before the tables are freed. Lookups by name or control search the current
 * layout alone.
 */
#include "gui/skin/SkinLayouts.h"

#include "gui/BoundVariable.h"
#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "platform/RegexPattern.h"

#include <strings.h>

#include <cmath>

namespace orvan {

namespace {

constexpr float kUnstyledTextSize = 12.0f;
constexpr int32_t kUnstyledGap = 3; // an unstyled label sits this far below its control

template <typename Visit>
void forEachLayer(std::vector<std::unique_ptr<LayerEntry>>& entries, Visit visit)
{
    for (auto& entry : entries)
        if (entry && entry->layer)
            visit(entry->layer.get());
}

} // namespace

// A zoom that is not above zero becomes 1, since switchLayout divides by it. A new zoom reaches
// the editor size only at the next switchLayout.
void SkinLayouts::setFrame(Frame* frame, float zoom)
{
    if (frame_ && frame != frame_)
        switchLayout(-1); // the old frame would delete what it still lists
    frame_ = frame;
    zoom_ = zoom > 0.0f ? zoom : 1.0f;
    if (!frame)
        current_ = -1;
}

void SkinLayouts::setParameterCount(int count) { parameters_.assign(size_t(count > 0 ? count : 0), nullptr); }

Layout* SkinLayouts::layout() const
{
    auto& layouts = skin_.tables().layouts;
    return current_ >= 0 && size_t(current_) < layouts.size() ? layouts[size_t(current_)].get() : nullptr;
}

Control* SkinLayouts::controlForParameter(int index) const
{
    return index >= 0 && size_t(index) < parameters_.size() ? parameters_[size_t(index)] : nullptr;
}

void SkinLayouts::switchLayout(int index)
{
    auto& layouts = skin_.tables().layouts;
    if (layouts.empty())
        return;
    if (index >= int(layouts.size()))
        index = 0;
    if (index < -1)
        index = -1;
    // Must run while current_ still names the old layout, because layout() looks it up through
    // current_.
    if (index != current_ && frame_) {
        if (Layout* old = layout()) {
            forEachLayer(old->backgrounds, [&](BitmapLayer* l) { frame_->removeBackground(l); });
            forEachLayer(old->layers, [&](BitmapLayer* l) { frame_->removeLayer(l); });
            for (auto& group : old->groups)
                detachGroup(*group);
        }
    }
    if (index >= 0) {
        remembered_ = index;
        Layout& next = *layouts[size_t(index)];
        if (index != current_) {
            std::fill(parameters_.begin(), parameters_.end(), nullptr);
            current_ = index; // attachGroup places into the current layout
            if (frame_) {
                forEachLayer(next.backgrounds, [&](BitmapLayer* l) { frame_->addBackground(l); });
                forEachLayer(next.layers, [&](BitmapLayer* l) { frame_->addLayer(l); });
                for (auto& group : next.groups)
                    attachGroup(*group);
            }
        }
        // The size is recomputed only when it no longer truncates back to the layout's: for a
        // width of 400, 800 at zoom 2 gives 400 and stays, but at zoom 1 it gives 800 and becomes
        // 400. An unchanged index is tested too.
        if (int32_t(std::trunc(float(editorWidth_) / zoom_)) != next.width ||
            int32_t(std::trunc(float(editorHeight_) / zoom_)) != next.height) {
            editorWidth_ = int32_t(float(next.width) * zoom_);
            editorHeight_ = int32_t(float(next.height) * zoom_);
        }
    }
    current_ = index;
    if (index >= 0 && frame_)
        frame_->setDirty(true);
}

void SkinLayouts::freeSkin()
{
    switchLayout(-1);
    // switchLayout returns early when the skin has no layouts, and it leaves the parameter slots
    // filled at -1, so both are reset here before the controls go.
    current_ = -1;
    std::fill(parameters_.begin(), parameters_.end(), nullptr);
    skin_.free();
}

// Measures the text in the style's font, aligns it to the widget, then shifts it by the offsets
// and the instance's position. Without a draw context the text width counts as 0.
void SkinLayouts::placeLabel(const Widget& widget, const GroupInstance& instance)
{
    const LabelStyle* style = widget.labelStyle;
    int32_t textWidth = 0;
    int32_t textHeight = int32_t(kUnstyledTextSize);
    DrawContext* context = frame_ ? frame_->drawContext() : nullptr;
    if (style) {
        // Rounds a fractional size up: 12.5 + 0.99 truncates to 13, while 12 stays 12.
        textHeight = int32_t(std::trunc(style->size + 0.99f));
        if (context)
            context->setFont(fontSlot(style->fontIndex), style->size, style->weight, style->interval, style->width);
    } else if (context) {
        context->setFont(0, kUnstyledTextSize, 0.0f, 0.0f, 1.0f);
    }
    if (context)
        textWidth = context->textWidth(widget.labelText.c_str());
    const HAlign align = style ? style->align : HAlign::centre;
    Rect r;
    switch (align) {
    case HAlign::left: r.left = widget.x; break;
    case HAlign::right: r.left = widget.x + widget.width - textWidth; break;
    case HAlign::centre: r.left = widget.x + widget.width / 2 - textWidth / 2; break;
    }
    r.right = r.left + textWidth;
    r.top = widget.y;
    r.bottom = widget.y + textHeight;
    int32_t dx = 0, dy = kUnstyledGap + widget.height;
    // A style's offsets replace the unstyled gap and count from the widget's top: height 20,
    // fraction 0.5 and offset 2 move the label down 12.
    if (style) {
        dx = int32_t(std::trunc(float(widget.width) * style->xOffsetFraction)) + style->xOffset;
        dy = int32_t(std::trunc(float(widget.height) * style->yOffsetFraction)) + style->yOffset;
    }
    r.left += dx + instance.x;
    r.right += dx + instance.x;
    r.top += dy + instance.y;
    r.bottom += dy + instance.y;
    widget.label->setViewSize(r);
}

// Does nothing for a hidden or already attached instance, so a repeated call adds no view twice.
// Widget positions are relative to the instance: x 10 in an instance at 100 lands at 110.
void SkinLayouts::attachGroup(GroupInstance& instance)
{
    if (!instance.visible || instance.attached || !frame_)
        return;
    forEachLayer(instance.backgrounds, [&](BitmapLayer* l) { frame_->addBackground(l); });
    forEachLayer(instance.layers, [&](BitmapLayer* l) { frame_->addLayer(l); });
    for (auto& owned : instance.widgets) {
        Widget& widget = *owned;
        if (!widget.control)
            continue;
        Control& control = *widget.control;
        if (widget.label)
            placeLabel(widget, instance);
        const Rect r{widget.x + instance.x, widget.y + instance.y, widget.x + widget.width + instance.x,
                     widget.y + widget.height + instance.y};
        control.setViewSize(r);
        control.setMouseableArea(r);
        // A negative offset is replaced by the control's own position on that axis; others are
        // passed on unchanged.
        control.setBitmapOffset(Point{widget.bitmapOffset.x < 0 ? r.left : widget.bitmapOffset.x,
                                      widget.bitmapOffset.y < 0 ? r.top : widget.bitmapOffset.y});
        const bool labelOnTop = widget.label && widget.labelStyle && widget.labelStyle->priority;
        if (widget.label && !labelOnTop)
            frame_->addView(widget.label.get());
        frame_->addView(&control);
        if (labelOnTop)
            frame_->addView(widget.label.get());
        // A tag outside the table gets no slot; of two controls with the same tag, the one
        // attached last keeps it.
        if (Control** slot = control.getTag() >= 0 && size_t(control.getTag()) < parameters_.size()
                                 ? &parameters_[size_t(control.getTag())]
                                 : nullptr)
            *slot = &control;
    }
    instance.attached = true;
}

// Control and label stay in their widget, so the instance can be attached again. Its parameter
// slots are left as they are.
void SkinLayouts::detachGroup(GroupInstance& instance)
{
    if (!instance.attached || !frame_)
        return;
    for (auto& widget : instance.widgets) {
        if (widget->control)
            frame_->removeView(widget->control.get(), false, false);
        if (widget->label)
            frame_->removeView(widget->label.get(), false, false);
    }
    forEachLayer(instance.layers, [&](BitmapLayer* l) { frame_->removeLayer(l); });
    forEachLayer(instance.backgrounds, [&](BitmapLayer* l) { frame_->removeBackground(l); });
    instance.attached = false;
}

void SkinLayouts::setVisible(const char* name, bool visible)
{
    Layout* current = layout();
    if (!current || !name)
        return;
    const auto apply = [&](GroupInstance& instance) {
        // Set first, because attachGroup refuses an instance not marked visible. Without a frame
        // the mark is still kept and counts when switchLayout attaches the groups.
        instance.visible = visible;
        if (visible)
            attachGroup(instance);
        else
            detachGroup(instance);
    };
    if (name[0] != '#') {
        if (GroupInstance* instance = findGroup(name))
            apply(*instance);
        return;
    }
    RegexPattern pattern;
    try {
        pattern.compile(name + 1);
    } catch (const TRexParseException&) {
        return; // a skin's broken expression shows and hides nothing
    }
    for (auto& instance : current->groups)
        if (pattern.matches(instance->name.c_str()))
            apply(*instance);
}

// Case is ignored, and of several instances with the same name the first in the layout is found.
GroupInstance* SkinLayouts::findGroup(const char* name) const
{
    if (Layout* current = layout(); current && name)
        for (auto& instance : current->groups)
            if (strcasecmp(instance->name.c_str(), name) == 0)
                return instance.get();
    return nullptr;
}

// Searches the layout's own layers, not its backgrounds or the layers inside groups. The entry
// found may hold no layer.
LayerEntry* SkinLayouts::findLayer(const char* name) const
{
    if (Layout* current = layout(); current && name)
        for (auto& entry : current->layers)
            if (strcasecmp(entry->name.c_str(), name) == 0)
                return entry.get();
    return nullptr;
}

GroupInstance* SkinLayouts::groupOfControl(const Control* control) const
{
    if (Layout* current = layout(); current && control)
        for (auto& instance : current->groups)
            for (auto& widget : instance->widgets)
                if (widget->control.get() == control)
                    return instance.get();
    return nullptr;
}

bool SkinLayouts::bindGroup(const char* name, void* variable, uint32_t typeCode)
{
    GroupInstance* instance = findGroup(name);
    if (!instance)
        return false;
    instance->variable = variable;
    instance->variableType = typeCode;
    selectRadioFromVariable(*instance);
    if (instance->selected && instance->selected->control)
        selectRadioMember(instance->selected->control.get());
    return true;
}

// The type is taken from the upper 16 bits of the code. An unknown type or an index outside the
// members leaves none selected; the controls are not changed here.
void SkinLayouts::selectRadioFromVariable(GroupInstance& instance)
{
    if (!instance.variable)
        return;
    const int members = int(instance.widgets.size());
    long index = -1;
    switch (instance.variableType & 0xFFFF0000u) {
    case BindType::ranged: {
        const float value = loadBound<float>(instance.variable);
        // The 0.01 keeps a value of 1 on the last member: with 4 members, 3.99 truncates to 3.
        const float scaled = (float(members) - 0.01f) * value;
        index = std::isfinite(scaled) && std::fabs(scaled) < 1e9f ? long(std::trunc(scaled)) : -1;
        break;
    }
    case BindType::int8: index = loadBound<int8_t>(instance.variable); break;
    case BindType::int16: index = loadBound<int16_t>(instance.variable); break;
    case BindType::int32: index = loadBound<int32_t>(instance.variable); break;
    default: break;
    }
    instance.selected = index >= 0 && index < members ? instance.widgets[size_t(index)].get() : nullptr;
}

void SkinLayouts::writeRadioToVariable(GroupInstance& instance)
{
    if (!instance.variable)
        return;
    const int members = int(instance.widgets.size());
    // With no selection the index stays one past the last: 4 for 4 members, which an int32
    // variable reads back as none selected.
    int index = members;
    for (int i = 0; i < members; ++i)
        if (instance.widgets[size_t(i)].get() == instance.selected)
            index = i;
    switch (instance.variableType & 0xFFFF0000u) {
    case BindType::ranged:
        // Spreads the members over 0 to 1: member 2 of 4 stores 0.667, which reads back as 3.99 *
        // 0.667 = 2.66, member 2 again. A single member would divide by zero, so it stores 0.
        storeBound<float>(instance.variable, members > 1 ? float(index) / float(members - 1) : 0.0f);
        break;
    case BindType::int8: storeBound<int8_t>(instance.variable, int8_t(index)); break;
    case BindType::int16: storeBound<int16_t>(instance.variable, int16_t(index)); break;
    case BindType::int32: storeBound<int32_t>(instance.variable, int32_t(index)); break;
    default: break;
    }
}

// The loop must set selected before writeRadioToVariable looks for it. Each member's own variable
// is written as well as the group's.
void SkinLayouts::selectRadioMember(Control* control)
{
    GroupInstance* instance = groupOfControl(control);
    if (!instance || !instance->mutual)
        return;
    for (auto& widget : instance->widgets) {
        if (!widget->control)
            continue;
        const bool chosen = widget->control.get() == control;
        if (chosen)
            instance->selected = widget.get();
        widget->control->setValue(chosen ? 1.0f : 0.0f);
        widget->control->writeVariable();
    }
    writeRadioToVariable(*instance);
}

void SkinLayouts::radioClicked(Control* control, const std::function<void(void* variable)>& refresh)
{
    if (!control)
        return;
    selectRadioMember(control);
    // Outside a mutual group selectRadioMember does nothing, so the clicked control's variable is
    // written here in any case, before refresh is handed that variable.
    control->writeVariable();
    if (refresh)
        refresh(control->getBoundVariable());
}

} // namespace orvan
