/*
 * Keeps a list of text items, shows them as a popup menu and reports the choice to the listener.
 * The first characters of a stored item tell its kind: a space for ordinary text, other markers
 * for separators, column breaks, titles, grayed entries and submenus. Positions are either raw,
 * counting all items, or counted over selectable items, and an index map can translate the latter.
 * A click runs beginEditing, where buildMenu numbers the entries across nested lists and findOwner
 * turns the chosen number back into a list and position by the same walk.
 */
#include "gui/DropList.h"

#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/X11PopupMenu.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace orvan {

namespace {

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The extra byte is for the terminator, and the buffer size caps larger requests.
std::string cutText(const char* text, size_t bytes)
{
    char buffer[DropList::kItemBytes + 1];
    copyTextCut(buffer, bytes + 1 < sizeof buffer ? bytes + 1 : sizeof buffer, text);
    return buffer;
}

} // namespace

DropList::DropList(const Rect& size, ControlListener* listener, const Bitmap* bitmap, const Bitmap* openBitmap,
    uint32_t flags)
    : TextLabel(size, bitmap, flags), openBitmap_(openBitmap)
{
    listener_ = listener;
}

DropList::~DropList()
{
    removeAll();
}

bool DropList::isSelectable(const std::string& s)
{
    return s != "-" && s != "^" && !startsWith(s, "-T");
}

// Skips the leading character that insertItem puts before ordinary text. The position is not
// checked, so callers do that first.
const char* DropList::visibleText(int position) const
{
    const std::string& s = items_[size_t(position)].text;
    return s.empty() ? "" : s.c_str() + 1;
}

void DropList::setIndexMap(const uint8_t* map, int count)
{
    indexMap_ = map;
    indexMapCount_ = map ? count : 0;
}

bool DropList::insertItem(const char* text, int position)
{
    if (int(items_.size()) >= kMaxItems)
        return false;
    Item item;
    if (text) {
        const std::string t = text;
        // Marked items are stored as given; other text gets a leading space. Text starting with -M
        // is therefore ordinary here, and submenu entries come from addSubmenu.
        if (t == "-" || t == "^" || startsWith(t, "-G") || startsWith(t, "-T"))
            item.text = cutText(text, kItemBytes - 1);
        else
            item.text = " " + cutText(text, kItemBytes - 1);
    }
    const bool selectable = text && isSelectable(item.text);
    if (position >= 0) {
        // A position past the end appends.
        const int at = std::min(position, int(items_.size()));
        items_.insert(items_.begin() + at, std::move(item));
        // Keeps the same item selected: with item 2 selected, inserting at 1 moves the selection
        // to 3.
        if (selected_ >= position)
            ++selected_;
    } else {
        items_.push_back(std::move(item));
    }
    // The first item added to an empty list becomes the selected one.
    if (selected_ < 0)
        selected_ = 0;
    if (selectable)
        ++selectable_;
    setDirty(true);
    return true;
}

bool DropList::addSubmenu(DropList* list, const char* text)
{
    if (int(items_.size()) >= kMaxItems || !list || !text)
        return false;
    Item item;
    item.text = "-M" + cutText(text, kItemBytes - 1);
    items_.push_back(std::move(item));
    // Lists are matched to -M items by order, the first list to the first such item. The pointer
    // is not owned, so the list must outlive its use here.
    submenus_.push_back(list);
    if (selected_ < 0)
        selected_ = 0;
    return true;
}

// Splits at each bar and keeps empty pieces, so "a||b" inserts three items. When the list fills up
// it returns false, with the earlier pieces already inserted.
bool DropList::setEntries(const char* text, int position)
{
    if (!text)
        return true;
    const char* piece = text;
    for (;;) {
        const char* bar = std::strchr(piece, '|');
        const std::string one(piece, bar ? size_t(bar - piece) : std::strlen(piece));
        if (!insertItem(one.c_str(), position))
            return false;
        // Advancing keeps the pieces in their given order; a negative position goes on appending.
        if (position >= 0)
            ++position;
        if (!bar)
            return true;
        piece = bar + 1;
    }
}

// The array ends at a null pointer. Items inserted before a failure stay.
bool DropList::setEntryArray(const char* const* texts, int position)
{
    if (!texts)
        return true;
    for (; *texts; ++texts) {
        if (!insertItem(*texts, position))
            return false;
        if (position >= 0)
            ++position;
    }
    return true;
}

// Without raw, the index counts the selectable items before the selection: for "A", "-", "B" with
// B selected it is 1, and raw gives 2. A given text buffer must hold kItemBytes.
int DropList::getSelected(char* text, bool raw) const
{
    if (selected_ < 0 || selected_ >= int(items_.size()))
        return -1;
    int index = selected_;
    if (!raw) {
        index = 0;
        for (int i = 0; i < selected_; ++i)
            if (isSelectable(items_[size_t(i)].text))
                ++index;
    }
    if (text)
        copyTextCut(text, kItemBytes, visibleText(selected_));
    // The map turns the index into its stored byte; an index past the map gives -1.
    if (indexMap_)
        return index < indexMapCount_ ? indexMap_[index] : -1;
    return index;
}

bool DropList::selectItem(int index, bool raw)
{
    if (index < 0 || index >= int(items_.size()))
        return false;
    int position = index;
    if (indexMap_) {
        // No map entry for the index: nothing is selected, rather than a position past
        // the list.
        position = -1;
        // With duplicate map values the first match wins.
        for (int i = 0; i < indexMapCount_; ++i)
            if (indexMap_[i] == index) {
                position = i;
                break;
            }
        if (position < 0 || position >= int(items_.size()))
            return false;
    }
    if (raw) {
        if (items_[size_t(position)].text == "-")
            return false;
        selected_ = position;
    } else {
        int seen = -1;
        int found = -1;
        // Finds the raw place of the given selectable item, the reverse of the count in
        // getSelected: index 1 in "A", "-", "B" gives 2.
        for (int i = 0; i < int(items_.size()); ++i)
            if (isSelectable(items_[size_t(i)].text) && ++seen == position) {
                found = i;
                break;
            }
        if (found < 0)
            return false;
        selected_ = found;
    }
    setDirty(true);
    return true;
}

int32_t DropList::getItemValue(int position) const
{
    return position >= 0 && position < int(items_.size()) ? items_[size_t(position)].value : 0;
}

int32_t DropList::getSelectedValue() const
{
    // Values are stored by raw position: the selected item's own value.
    return getItemValue(selected_);
}

void DropList::setItemValue(int position, int32_t value)
{
    if (position >= 0 && position < int(items_.size()))
        items_[size_t(position)].value = value;
}

const char* DropList::getItemText(int position, char* text) const
{
    if (position < 0 || position >= int(items_.size()))
        return nullptr;
    if (text)
        copyTextCut(text, kItemBytes, visibleText(position));
    return visibleText(position);
}

bool DropList::setItemText(int position, const char* text)
{
    if (position < 0 || position >= int(items_.size()) || !text)
        return false;
    Item& item = items_[size_t(position)];
    const char lead = item.text.empty() ? ' ' : item.text[0];
    // Keeps the leading character, so an ordinary item still shows its whole new text through
    // visibleText.
    item.text = std::string(1, lead) + cutText(text, kItemBytes - 1);
    setDirty(true);
    return true;
}

// Compares visible text without regard to case and returns the first match by raw position. The
// item count means not found, also for null text.
int DropList::findItem(const char* text, bool select)
{
    if (!text)
        return int(items_.size());
    for (int i = 0; i < int(items_.size()); ++i)
        if (strcasecmp(visibleText(i), text) == 0) {
            if (select)
                selectItem(i, true);
            return i;
        }
    return int(items_.size());
}

bool DropList::removeItem(int position)
{
    if (position < 0 || position >= int(items_.size()))
        return false;
    if (isSelectable(items_[size_t(position)].text))
        --selectable_;
    items_.erase(items_.begin() + position);
    // Removing an item before the selection keeps the same item selected; removing the selected
    // one moves to its predecessor, or stays at 0.
    if (selected_ >= position && selected_ > 0)
        --selected_;
    if (items_.empty())
        selected_ = -1;
    setDirty(true);
    return true;
}

bool DropList::removeAll()
{
    items_.clear();
    // Submenu lists are forgotten, not deleted, since they belong to others.
    submenus_.clear();
    selected_ = -1;
    selectable_ = 0;
    setDirty(true);
    return true;
}

bool DropList::setItemChecked(int position, bool checked)
{
    if (position < 0 || position >= int(items_.size()))
        return false;
    items_[size_t(position)].checked = checked;
    setDirty(true);
    return true;
}

// A position out of range still clears all checks, and then returns false.
bool DropList::checkOnly(int position)
{
    for (Item& item : items_)
        item.checked = false;
    return setItemChecked(position, true);
}

bool DropList::isItemChecked(int position) const
{
    return position >= 0 && position < int(items_.size()) && items_[size_t(position)].checked;
}

int32_t DropList::getIntValue() const
{
    if (!multi())
        return getSelected(nullptr, false);
    // Bit i stands for raw position i, so checks on items 0 and 2 give 5. Items from position 32
    // on have no bit.
    uint32_t mask = 0;
    for (size_t i = 0; i < items_.size() && i < 32; ++i)
        if (items_[i].checked)
            mask |= 1u << i;
    return int32_t(mask);
}

void DropList::setIntValue(int32_t n)
{
    if (!multi()) {
        selectItem(n, false);
        return;
    }
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i].checked = i < 32 && (uint32_t(n) >> i & 1u);
    setDirty(true);
}

void DropList::setValue(float v)
{
    // Written so that NaN is refused too. The value is a raw position whose fraction is dropped:
    // 2.7 selects item 2.
    if (!(v >= 0.0f) || v >= float(items_.size()))
        return;
    const int position = int(std::trunc(v));
    selected_ = position;
    // In a multiple-choice list, choosing an item toggles its check.
    if (multi())
        items_[size_t(position)].checked = !items_[size_t(position)].checked;
    value_ = v;
    setDirty(true);
}

void DropList::draw(DrawContext& context)
{
    if (!(buttonMask_ & MouseButton::left))
        return;
    const char* text = selected_ >= 0 && selected_ < int(items_.size()) ? visibleText(selected_) : nullptr;
    drawBox(context, text, open_ && openBitmap_ ? openBitmap_ : nullptr);
}

int DropList::mouseDown(DrawContext&, Point local, uint32_t buttons)
{
    if (!parent_ || !parent_->drawContext())
        return 0;
    // beginEditing reads the buttons and the click point, so both are stored before it runs.
    lastButtons_ = buttons;
    clickPoint_ = local;
    parent_->setEditingView(this);
    beginEditing();
    return 2;
}

std::vector<MenuEntry> DropList::buildMenu(int32_t& next) const
{
    std::vector<MenuEntry> menu;
    const int32_t base = next;
    // The whole block of numbers is claimed before any submenu is built. A list of 3 items uses 0
    // to 2, and a submenu of 2 items gets 3 and 4. findOwner must advance in the same way.
    next += int32_t(items_.size());
    size_t submenu = 0;
    bool breakNext = false;
    for (int i = 0; i < int(items_.size()); ++i) {
        const std::string& s = items_[size_t(i)].text;
        // A column break makes no entry of its own, but still uses up a number, so the commands
        // stay equal to base plus raw position.
        if (s == "^") {
            breakNext = true;
            continue;
        }
        MenuEntry e;
        e.newColumn = breakNext || (itemsPerColumn_ > 0 && i > 0 && i % itemsPerColumn_ == 0);
        breakNext = false;
        if (s == "-") {
            e.kind = MenuEntry::Kind::separator;
        } else if (startsWith(s, "-M")) {
            // A submenu item with no list left to match is omitted.
            if (submenu >= submenus_.size())
                continue;
            e.kind = MenuEntry::Kind::submenu;
            e.text = s.substr(2);
            e.submenu = submenus_[submenu++]->buildMenu(next);
        } else if (startsWith(s, "-G")) {
            e.kind = MenuEntry::Kind::grayed;
            e.text = s.substr(2);
        } else if (startsWith(s, "-T")) {
            e.kind = MenuEntry::Kind::title;
            e.text = s.substr(2);
        } else {
            e.text = s.empty() ? "" : s.substr(1);
            e.command = base + i;
            // Multiple choice shows each item's own check; otherwise the mark follows the
            // selection, if the flag asks for marks.
            e.checked = multi() ? items_[size_t(i)].checked : (flags_ & LabelFlag::checkMarks) && i == selected_;
        }
        menu.push_back(std::move(e));
    }
    return menu;
}

// Repeats buildMenu's numbering: each list takes its block, then its submenus in order. base
// carries the next free number through the recursion, so a failed branch still moves it on.
DropList* DropList::findOwner(int32_t command, int32_t& base, int& position)
{
    const int32_t own = base;
    base += int32_t(items_.size());
    if (command >= own && command < own + int32_t(items_.size())) {
        position = int(command - own);
        return this;
    }
    size_t submenu = 0;
    for (const Item& item : items_) {
        if (!startsWith(item.text, "-M") || submenu >= submenus_.size())
            continue;
        if (DropList* owner = submenus_[submenu++]->findOwner(command, base, position))
            return owner;
    }
    return nullptr;
}

void DropList::beginEditing()
{
    if (!parent_)
        return;
    lastOwner_ = nullptr;
    const float zoom = parent_->zoom();
    Point anchor;
    parent_->getWindowPosition(anchor);
    // The menu opens at the click unless the position is fixed. Frame distances are multiplied by
    // the zoom to become window pixels.
    if (!fixedPosition_) {
        anchor.x += int32_t(float(clickPoint_.x) * zoom);
        anchor.y += int32_t(float(clickPoint_.y) * zoom);
    }
    anchor.x += int32_t(float(size_.left) * zoom);
    anchor.y += int32_t(float((flags_ & LabelFlag::contextLook) ? size_.top : size_.bottom) * zoom);

    int32_t next = 0;
    const std::vector<MenuEntry> menu = buildMenu(next);
    // Set before the redraw, so that draw picks the open bitmap while the menu is up.
    open_ = true;
    if (openBitmap_)
        redraw(true);
    int32_t choice = -1;
    MenuPresenter* presenter = menuPresenter();
    X11PopupMenu x11;
    // The X11 menu serves when no presenter is set and the window has a native handle. With
    // neither, choice stays -1 and counts as cancelled.
    if (!presenter && parent_->port() && parent_->port()->nativeHandle())
        presenter = &x11;
    if (presenter)
        choice = presenter->popup(*parent_, menu, anchor, (lastButtons_ & MouseButton::right) != 0);
    open_ = false;
    // Editing may have passed to another view during the popup, so it is ended just when this list
    // still holds it.
    if (parent_->editingView() == this)
        parent_->setEditingView(nullptr);
    if (choice < 0 || choice > 65535) {
        if (openBitmap_)
            setDirty(true);
        return;
    }
    // Starts from 0 as the menu build did, so that the numbers match.
    int32_t base = 0;
    int position = -1;
    DropList* owner = findOwner(choice, base, position);
    if (!owner)
        return;
    lastOwner_ = owner;
    // The choice is stored in the list that holds the item, possibly a submenu, and the listener
    // receives that list; this one is only marked for repainting.
    owner->setValue(float(position));
    setDirty(true);
    if (listener_)
        listener_->valueChanged(owner);
}

bool DropList::onWheel(DrawContext*, Point, float distance)
{
    const int n = selectable_;
    // Also avoids the remainder by zero below.
    if (n == 0)
        return true;
    const int current = getSelected(nullptr, false);
    const int step = int(std::trunc(distance));
    // Wraps at both ends; the second + n is for steps larger than the list. With n = 4 and current
    // 0, step 1 gives 3, and step 6 gives -2, then 2.
    const int index = ((current + n - step) % n + n) % n;
    selectItem(index, false);
    if (isDirty() && listener_)
        listener_->valueChanged(this);
    return true;
}

} // namespace orvan
