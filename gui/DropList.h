#pragma once

#include "gui/PopupMenu.h"
#include "gui/TextLabel.h"

#include <string>
#include <vector>

namespace orvan {

// A list of text items that opens as a popup menu: a box showing the selected item
// (a drop list), or an invisible area opening the menu at a right click (a context
// list). Items may be separators ("-"), column breaks ("^"), grayed lines ("-G..."),
// titles ("-T...") and submenus (other lists, "-M...").
class DropList : public TextLabel {
public:
    static constexpr int kMaxItems = 1024;
    static constexpr size_t kItemBytes = 256;

    DropList(const Rect& size, ControlListener* listener, const Bitmap* bitmap, const Bitmap* openBitmap, uint32_t flags);
    ~DropList() override;

    void draw(DrawContext& context) override;
    int mouseDown(DrawContext& context, Point local, uint32_t buttons) override;
    bool onWheel(DrawContext* context, Point where, float distance) override;
    void endEditing() override {}
    void beginEditing() override;
    void setValue(float value) override;
    void setIntValue(int32_t value) override;
    int32_t getIntValue() const override;

    // Maps the indexes of getSelected and selectItem; count entries, not owned.
    virtual void setIndexMap(const uint8_t* map, int count);
    virtual bool insertItem(const char* text, int position);
    virtual bool addSubmenu(DropList* list, const char* text);
    virtual bool setEntries(const char* text, int position);
    virtual bool setEntryArray(const char* const* texts, int position);
    virtual int getSelected(char* text, bool raw) const;
    virtual bool selectItem(int index, bool raw);
    virtual int32_t getItemValue(int position) const;
    virtual int32_t getSelectedValue() const;
    virtual void setItemValue(int position, int32_t value);
    virtual const char* getItemText(int position, char* text) const;
    virtual bool setItemText(int position, const char* text);
    virtual int findItem(const char* text, bool select);
    virtual bool removeItem(int position);
    virtual bool removeAll();
    virtual int itemCount() const { return int(items_.size()); }
    virtual bool setItemChecked(int position, bool checked);
    virtual bool checkOnly(int position);
    virtual bool isItemChecked(int position) const;
    virtual void setItemsPerColumn(int count) { itemsPerColumn_ = count; }
    virtual void setFixedPosition(bool fixed) { fixedPosition_ = fixed; }

    int selectableCount() const { return selectable_; }
    int selectedPosition() const { return selected_; }
    // The list that held the last choice (this one or a submenu), null before one.
    DropList* lastChoiceOwner() const { return lastOwner_; }

    // The menu tree the popup shows; commands number every list's items depth first.
    std::vector<MenuEntry> buildMenu(int32_t& nextCommand) const;

private:
    struct Item {
        std::string text; // as stored: "-", "^", "-G...", "-T...", "-M..." or " " + text
        bool checked = false;
        int32_t value = 0;
    };

    bool multi() const { return (flags_ & (LabelFlag::checkMarks | LabelFlag::multiCheck)) == (LabelFlag::checkMarks | LabelFlag::multiCheck); }
    static bool isSelectable(const std::string& stored);
    const char* visibleText(int position) const;
    DropList* findOwner(int32_t command, int32_t& base, int& position);

    std::vector<Item> items_;
    std::vector<DropList*> submenus_;
    int selectable_ = 0;
    int selected_ = -1;
    const uint8_t* indexMap_ = nullptr;
    int indexMapCount_ = 0;
    int itemsPerColumn_ = -1;
    bool fixedPosition_ = true;
    const Bitmap* openBitmap_;
    uint32_t lastButtons_ = 0;
    Point clickPoint_;
    DropList* lastOwner_ = nullptr;
    bool open_ = false;
};

} // namespace orvan
