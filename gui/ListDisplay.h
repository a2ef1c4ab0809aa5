/*
 * Declares a list control whose entries are added, searched, selected and renamed by index;
 * removing or sorting entries changes which index an entry has. The view's position is stored as a
 * fraction, and firstVisible_, pageStep_ and thumbLength_ are derived from it, so their getters
 * can lag behind until the next drawing, press, wheel turn or scrollTo().
 */
#pragma once

#include "gui/Control.h"
#include "gui/ControlStyle.h"

#include <memory>
#include <string>
#include <vector>

namespace orvan {

class TextEdit;

// A scrolling list of named entries with an optional icon and second line: selection by
// click and keys, activation by double click or the Right arrow, a context menu on the
// right button and renaming in place.
class ListDisplay : public Control {
public:
    static constexpr int kIcons = 256;
    // Both text limits are in bytes without the terminator; longer text is cut when stored.
    static constexpr size_t kMaxName = 253;
    static constexpr size_t kMaxDetail = 63;
    static constexpr int32_t kScrollbarWidth = 8;

    struct Entry {
        // Index into the icon table; negative for no icon.
        int8_t icon = -1;
        // The first key of the default sort and the first character of entryName().
        uint8_t type = 0;
        std::string name;
        std::string detail;
    };
    using Comparator = bool (*)(const Entry& a, const Entry& b);

    ListDisplay(const Rect& size, ControlListener* listener);
    ~ListDisplay() override;

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool mouseMoved(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseUp(DrawContext& context, Point local, uint32_t buttons) override;
    void mouseHovered(Point local) override;
    bool onKeyDown(vst::VstKeyCode& key) override;
    bool onWheel(DrawContext* context, Point where, float distance) override;
    bool removed(Frame* frame) override;

    virtual void setSelectable(bool selectable) { selectable_ = selectable; }
    virtual void setFont(int32_t index, float size, float weight, float interval, float width);
    virtual void setDetailFont(int32_t index, float size, float weight, float interval, float width);
    virtual void setIcon(int index, const Bitmap* bitmap);
    virtual void setRowHeight(int32_t pixels);
    virtual void sort(Comparator comparator);
    virtual int addEntry(const char* name, uint8_t type, int8_t icon);
    virtual bool replaceEntry(int index, const char* name, uint8_t type, int8_t icon);
    virtual void removeEntry(int index);
    virtual void clear();
    virtual void setDetailText(int index, const char* text);
    virtual const char* getDetailText(int index, char* text) const;
    virtual int findEntry(const char* name, uint8_t type) const;
    virtual void moveSelection(int delta);
    virtual const Entry* getSelectedEntry(Entry* out) const;
    virtual int getSelectedIndex() const { return selected_; }
    virtual void selectIndex(int index);
    virtual bool isSelectionActive() const { return selectionActive_; }
    virtual void setSelectionActive(bool active);
    virtual int findEntryByName(const char* text) const;
    virtual void scrollTo(int index);
    virtual void setContextEntries(const char* text);
    virtual int32_t getContextWord() const { return contextWord_; }
    virtual const char* getContextText() const { return contextText_; }
    virtual void beginRename(ControlListener* listener, bool fileNameSafe);
    virtual bool endRename();
    // To be read inside valueChanged(): false for a click that selects, true for a double click or
    // the Right arrow.
    virtual bool wasActivated() const { return activated_; }
    virtual int entryCount() const { return int(entries_.size()); }
    // The type byte followed by the name.
    virtual std::string entryName(int index) const;
    virtual void setShowDetail(bool show);
    virtual bool showsDetail() const { return showDetail_; }
    virtual void setShowIcons(bool show);
    virtual bool showsIcons() const { return showIcons_; }
    const Bitmap* icon(int index) const { return index >= 0 && index < kIcons ? icons_[index] : nullptr; }
    virtual void setScrollSpeed(float speed) { scrollSpeed_ = speed; }
    float scrollSpeed() const { return scrollSpeed_; }

    void setContextWord(int32_t word) { contextWord_ = word; }
    // Keeps at most 63 bytes, the array less its terminator.
    void setContextText(const char* text) { copyTextCut(contextText_, sizeof contextText_, text); }
    float scrollPosition() const { return scroll_; }
    int firstVisible() const { return firstVisible_; }
    int visibleRows() const { return visibleRows_; }
    int32_t thumbLength() const { return thumbLength_; }
    float pageStep() const { return pageStep_; }
    TextEdit* renameEditor() const { return renamer_; }
    bool hasScrollbar() const;

    // Draws the scrollbar's thumb at rest; names use rowText and selectedText instead.
    Color textColor{0, 0, 0, 255};
    // The thumb while it is dragged.
    Color textHighlight{119, 119, 119, 255};
    // The track, and the thumb while the pointer is over it.
    Color scrollbarColor{187, 187, 187, 255};
    // The normal colour fills an actively selected row; the highlight outlines an inactive
    // selection and fills the row under the pointer.
    ColorPair selectionBack = kBlackPair;
    Color rowText{0, 0, 0, 255};
    Color selectedText{255, 255, 255, 255};
    Color detailColor{119, 119, 119, 255};
    Color selectedDetail{0, 0, 0, 255};

private:
    void updateScrollGeometry();
    int32_t iconColumn() const;
    bool inScrollbar(Point local) const;
    void openContextMenu(Point local);

    // Held by pointer, so an Entry keeps its address when the list grows or is sorted.
    std::vector<std::unique_ptr<Entry>> entries_;
    // Must be checked against the entry count before use: it is -1 at first and 0 after clear().
    int selected_ = -1;
    // While false, the selected row can be neither activated with Right nor renamed.
    bool selectionActive_ = false;
    bool selectable_ = true;
    bool activated_ = false;
    // Not owned by the list.
    const Bitmap* icons_[kIcons] = {};
    bool showIcons_ = false;
    bool showDetail_ = false;
    int32_t rowHeight_ = 17;
    // Whole rows only; a cut-off row at the bottom is drawn but not counted.
    int visibleRows_;
    float scroll_ = 0.0f;
    // The position last drawn. It starts outside 0 to 1, so it differs from any real position.
    float drawnScroll_ = -1.0f;
    // The part of scroll_ that makes up one page; 0 when all entries fit.
    float pageStep_ = 0.0f;
    int firstVisible_ = 0;
    int32_t thumbLength_ = 0;
    bool dragging_ = false;
    // The thumb's top and the pointer's height at the press, both counted from the list's top
    // edge.
    int32_t grabTop_ = 0;
    int32_t grabY_ = 0;
    float scrollSpeed_ = 0.6f;
    FontStyle font_{0, 12.0f, 0.0f, 0.0f, 1.0f};
    FontStyle detailFont_{0, 8.5f, 0.0f, 0.0f, 1.0f};
    Point hoverPoint_;
    std::string contextEntries_;
    // Kept apart from the text because an empty text still counts as having a menu.
    bool hasContextEntries_ = false;
    int32_t contextWord_ = 0;
    char contextText_[64] = {};
    // Owned by the list while it is out of the frame; while renaming, the frame holds it
    // and deletes it with its other children when it closes first.
    TextEdit* renamer_ = nullptr;
};

} // namespace orvan
