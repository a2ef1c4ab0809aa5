#pragma once

#include "gui/LineEditor.h"
#include "gui/TextLabel.h"

namespace orvan {

// A text the user changes in a line editor that opens over the control (on a double
// click with doubleClickEdit): Enter or a click elsewhere accepts, Escape cancels.
// While it is open the frame's window holds the keyboard focus.
class TextEdit : public TextLabel {
public:
    static constexpr int kMaxText = 255;
    static constexpr int kMaxSuffix = 7;
    using DisplayCallbackData = void (*)(const char* text, char* shown, void* data);
    using DisplayCallback = void (*)(const char* text, char* shown);

    TextEdit(const Rect& size, ControlListener* listener, const char* text, const Bitmap* bitmap, uint32_t flags);
    ~TextEdit() override;

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool onKeyDown(vst::VstKeyCode& key) override;
    bool onKeyUp(vst::VstKeyCode& key) override;
    void beginEditing() override;
    void endEditing() override;
    void readVariable() override;
    void writeVariable() override;

    virtual void setNotifyOnCommit(bool notify) { notifyOnCommit_ = notify; }
    virtual void setCommitAlways(bool always) { commitAlways_ = always; }
    virtual bool wasChanged() const { return changed_; }
    virtual void setText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual const char* getText(char* buffer, size_t size) const;
    virtual void setSuffix(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual const char* getSuffix(char* buffer) const;
    virtual void setDisplayCallback(DisplayCallbackData callback, void* data);
    virtual void setPlainDisplayCallback(DisplayCallback callback);

    // The text as it stands (the cut and the file-name rule apply), never as a format.
    void setTextLiteral(const char* text);
    bool isEditing() const { return editing_; }
    bool committedByEnter() const { return committedByEnter_; }
    const LineEditor& lineEditor() const { return editor_; }

protected:
    // Closes the editor; accept takes its text, otherwise the text stays as it was.
    void finishEditing(bool accept);

private:
    void drawEditor(DrawContext& context);
    void paintEditor();
    int32_t textLeft(DrawContext& context) const;
    size_t positionAt(DrawContext& context, int32_t localX) const;

    char text_[kMaxText + 1] = {};
    char before_[kMaxText + 1] = {};
    char suffix_[kMaxSuffix + 1] = {};
    LineEditor editor_{kMaxText};
    int32_t scroll_ = 0;
    bool editing_ = false;
    bool committedByEnter_ = false;
    bool notifyOnCommit_ = true;
    bool commitAlways_ = false;
    bool changed_ = false;
    DisplayCallbackData display_ = nullptr;
    void* displayUser_ = nullptr;
    DisplayCallback plainDisplay_ = nullptr;
};

} // namespace orvan
