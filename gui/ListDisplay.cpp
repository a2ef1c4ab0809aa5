/*
 * Keeps the entries of a scrolling list, draws the rows in view and turns presses, drags, the
 * wheel and keys into selection, scrolling and activation. The view's position is one fraction
 * from 0 to 1, scroll_; updateScrollGeometry() derives the first row, page step and thumb length
 * from it, and drawing, presses, the wheel and scrollTo() call it before they use those values. A
 * selecting click and an activation both reach the listener through valueChanged(), told apart by
 * wasActivated(). Renaming places a TextEdit over the selected row and leaves the entry itself
 * unchanged.
 */
#include "gui/ListDisplay.h"

#include "gui/Bitmap.h"
#include "gui/DrawContext.h"
#include "gui/DropList.h"
#include "gui/Frame.h"
#include "gui/TextEdit.h"
#include "platform/TextHelpers.h"
#include "platform/window/X11KeyMap.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace orvan {

namespace {

constexpr int kLastEntry = 1024; // selectIndex of this or more: the last entry

// Limits text to a number of bytes and reads null as empty. The buffer fits the longer limit,
// kMaxName, and the added byte is for the terminator: a limit of 63 passes a size of 64.
std::string cut(const char* text, size_t bytes)
{
    char buffer[ListDisplay::kMaxName + 1];
    copyTextCut(buffer, std::min(bytes + 1, sizeof buffer), text ? text : "");
    return buffer;
}

bool byTypeThenName(const ListDisplay::Entry& a, const ListDisplay::Entry& b)
{
    if (a.type != b.type)
        return a.type < b.type;
    return naturalCompare(a.name.c_str(), b.name.c_str()) < 0;
}

} // namespace

ListDisplay::ListDisplay(const Rect& size, ControlListener* listener)
    : Control(size, listener, nullptr), visibleRows_(size.height() / 17)
{
}

ListDisplay::~ListDisplay()
{
    // An editor still in a frame is deleted by that frame, so deleting it here would free it
    // twice.
    if (renamer_ && !renamer_->parentFrame())
        delete renamer_;
}

// A rename ends with its list's place in the frame: the list takes its editor back, unless
// the frame is letting go of all its views and deletes the editor with them.
bool ListDisplay::removed(Frame* frame)
{
    if (renamer_ && frame && renamer_->parentFrame() == frame) {
        // isChild() tells the two cases apart. Dropping the pointer in the second one keeps the
        // destructor from reading an editor that the frame has deleted.
        if (frame->isChild(renamer_))
            frame->removeView(renamer_, false, false);
        else
            renamer_ = nullptr;
    }
    return Control::removed(frame);
}

void ListDisplay::setFont(int32_t index, float size, float weight, float interval, float width)
{
    font_ = FontStyle{index, size, weight, interval, width};
    setDirty(true);
}

void ListDisplay::setDetailFont(int32_t index, float size, float weight, float interval, float width)
{
    detailFont_ = FontStyle{index, size, weight, interval, width};
    setDirty(true);
}

// The bitmap is only pointed to, so it must outlive its use here; null takes the icon away.
void ListDisplay::setIcon(int index, const Bitmap* bitmap)
{
    if (index >= 0 && index < kIcons)
        icons_[index] = bitmap;
}

void ListDisplay::setRowHeight(int32_t pixels)
{
    // draw() and mouseDown() divide by the row height, so zero must never be stored.
    if (pixels <= 0)
        return;
    rowHeight_ = pixels;
    visibleRows_ = size_.height() / rowHeight_;
    setDirty(true);
}

void ListDisplay::setShowDetail(bool show)
{
    showDetail_ = show;
    setDirty(true);
}

void ListDisplay::setShowIcons(bool show)
{
    showIcons_ = show;
    setDirty(true);
}

void ListDisplay::sort(Comparator comparator)
{
    const Comparator less = comparator ? comparator : byTypeThenName;
    std::stable_sort(entries_.begin(), entries_.end(),
        [less](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) { return less(*a, *b); });
    setDirty(true);
}

int ListDisplay::addEntry(const char* name, uint8_t type, int8_t icon)
{
    auto entry = std::make_unique<Entry>();
    entry->icon = icon;
    entry->type = type;
    entry->name = cut(name, kMaxName);
    entries_.push_back(std::move(entry));
    setDirty(true);
    return int(entries_.size()) - 1;
}

// Overwrites the entry in place, so its index and address stay the same. The old detail is lost;
// setDetailText() has to come after this call.
bool ListDisplay::replaceEntry(int index, const char* name, uint8_t type, int8_t icon)
{
    if (index < 0 || index >= int(entries_.size()))
        return false;
    Entry& e = *entries_[size_t(index)];
    e.icon = icon;
    e.type = type;
    e.name = cut(name, kMaxName);
    e.detail.clear();
    setDirty(true);
    return true;
}

void ListDisplay::removeEntry(int index)
{
    if (index < 0 || index >= int(entries_.size()))
        return;
    entries_.erase(entries_.begin() + index);
    // Removing the last of 5 entries while index 4 is selected moves the selection to 3; emptying
    // the list gives -1.
    if (selected_ >= int(entries_.size()))
        selected_ = int(entries_.size()) - 1;
    setDirty(true);
}

void ListDisplay::clear()
{
    entries_.clear();
    scroll_ = 0.0f;
    // Index 0 is active although the list is empty, so the next entry added comes up selected.
    // Until then getSelectedEntry() returns null.
    selected_ = 0;
    selectionActive_ = true;
    setDirty(true);
}

void ListDisplay::setDetailText(int index, const char* text)
{
    if (index >= 0 && index < int(entries_.size())) {
        entries_[size_t(index)]->detail = cut(text, kMaxDetail);
        setDirty(true);
    }
}

// The returned pointer leads into the entry and lasts until its detail changes or the entry goes.
// A buffer passed as text must hold kMaxDetail + 1 bytes.
const char* ListDisplay::getDetailText(int index, char* text) const
{
    if (index < 0 || index >= int(entries_.size()))
        return nullptr;
    const std::string& d = entries_[size_t(index)]->detail;
    if (text)
        copyTextCut(text, kMaxDetail + 1, d.c_str());
    return d.c_str();
}

// Ignores case, and the first match wins. No match gives -1 here, but the entry count in
// findEntryByName().
int ListDisplay::findEntry(const char* name, uint8_t type) const
{
    for (size_t i = 0; name && i < entries_.size(); ++i)
        if (entries_[i]->type == type && strcasecmp(entries_[i]->name.c_str(), name) == 0)
            return int(i);
    return -1;
}

int ListDisplay::findEntryByName(const char* text) const
{
    for (int i = 0; text && i < int(entries_.size()); ++i)
        if (strcasecmp(entryName(i).c_str(), text) == 0)
            return i;
    return int(entries_.size());
}

std::string ListDisplay::entryName(int index) const
{
    if (index < 0 || index >= int(entries_.size()))
        return {};
    const Entry& e = *entries_[size_t(index)];
    return std::string(1, char(e.type)) + e.name;
}

// Does not look at selectionActive_, so an entry whose selection is inactive is still returned.
// The pointer survives additions and sorting, which move only the owning pointers; out receives a
// copy.
const ListDisplay::Entry* ListDisplay::getSelectedEntry(Entry* out) const
{
    if (selected_ < 0 || selected_ >= int(entries_.size()))
        return nullptr;
    if (out)
        *out = *entries_[size_t(selected_)];
    return entries_[size_t(selected_)].get();
}

void ListDisplay::selectIndex(int index)
{
    const int count = int(entries_.size());
    if (index >= kLastEntry)
        index = count > 0 ? count - 1 : 0;
    if (index == selected_ && selectionActive_)
        return;
    selected_ = index;
    selectionActive_ = true;
    setDirty(true);
}

void ListDisplay::setSelectionActive(bool active)
{
    selectionActive_ = active;
    setDirty(true);
}

// Stops at either end and scrolls the new row into view. From index 2 of 10 entries, a delta of
// -10 gives 0 and one of 10 gives 9, which is how Home and End work.
void ListDisplay::moveSelection(int delta)
{
    const int count = int(entries_.size());
    if (count == 0)
        return;
    const long wanted = long(selected_) + long(delta);
    const int index = int(std::clamp<long>(wanted, 0, count - 1));
    if (index == selected_ && selectionActive_)
        return;
    selected_ = index;
    selectionActive_ = true;
    scrollTo(index);
}

// With a height of 172, 10 visible rows and 40 entries, the track is 170 high, the thumb is 170 *
// 10 / 40 rounded to 43, and the page step is 10 / 30, about 0.33.
void ListDisplay::updateScrollGeometry()
{
    const int32_t b = size_.height() - 2;
    const int count = int(entries_.size());
    const int d = visibleRows_;
    if (count == 0) {
        firstVisible_ = 0;
        pageStep_ = 0.0f;
        thumbLength_ = b;
        return;
    }
    thumbLength_ = int32_t(std::trunc(float(b) * float(d) / float(count) + 0.5f));
    // With every entry visible there is nothing to page through.
    pageStep_ = count > d ? float(d) / float(count - d) : 0.0f;
    // The 0.99 lets the last possible first row be reached at the end of the track: 40 entries and
    // 10 rows give 30.99 at scroll 1, cut to 30. The clamp covers lists shorter than the view.
    firstVisible_ = int(std::trunc((float(count) - (float(d) - 0.99f)) * scroll_));
    firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, count - d));
    // A long list would shrink the thumb to nothing, so it keeps 10 pixels, or the whole track if
    // that is shorter.
    thumbLength_ = std::clamp(thumbLength_, std::min<int32_t>(10, b), std::max<int32_t>(b, 0));
}

// Moves the view by as few rows as bring the index into sight; a negative index means the selected
// row. From first row 0 with 10 of 40 entries visible, index 25 needs first row 16, so scroll_
// becomes 16 / 30. updateScrollGeometry() later gets about 16.5 from that and cuts it back to 16.
void ListDisplay::scrollTo(int index)
{
    const int count = int(entries_.size());
    if (index < 0)
        index = selected_;
    if (index < 0 || index >= count)
        return;
    updateScrollGeometry();
    int first = firstVisible_;
    if (index < first)
        first = index;
    else if (index >= first + visibleRows_)
        first = index - visibleRows_ + 1;
    // A list that fits shows from its first row; the position would divide by zero.
    scroll_ = count > visibleRows_ ? std::clamp(float(first) / float(count - visibleRows_), 0.0f, 1.0f) : 0.0f;
    setDirty(true);
}

// A list that exactly fills the height already has a scrollbar: 10 rows of 17 in a height of 170.
bool ListDisplay::hasScrollbar() const
{
    return int32_t(entries_.size()) * rowHeight_ >= size_.height();
}

// Icon 0 sets the column for the whole list, so names line up even on rows without an icon.
int32_t ListDisplay::iconColumn() const
{
    return showIcons_ && icons_[0] ? icons_[0]->width() + 1 : 0;
}

void ListDisplay::draw(DrawContext& context)
{
    drawnScroll_ = scroll_;
    visibleRows_ = size_.height() / rowHeight_;
    updateScrollGeometry();
    const int32_t b = size_.height() - 2;
    int32_t rowRight = size_.right;
    if (hasScrollbar()) {
        const float trackLeft = float(size_.right - kScrollbarWidth);
        context.setDrawColor(scrollbarColor);
        context.fillRect(trackLeft, float(size_.top), float(size_.right), float(size_.bottom - 1), 2.0f, 15);
        // mouseDown() uses the same formula to find the thumb, so the two must change together.
        const float k = (float(b - thumbLength_) + 0.99f) * scroll_;
        const bool overThumb = hover_ && hoverPoint_.x >= size_.width() - kScrollbarWidth;
        context.setDrawColor(dragging_ ? textHighlight : overThumb ? scrollbarColor : textColor);
        context.fillRect(trackLeft + 1.0f, float(size_.top) + 1.0f + k, float(size_.right - 1),
            float(size_.top) + k + float(thumbLength_) - 1.0f, 2.0f, 15);
        rowRight = size_.right - kScrollbarWidth - 1;
    }
    const Rect savedClip = context.clipRect();
    // Keeps long names out of the scrollbar and a cut-off last row inside the list.
    context.setClip(Rect{size_.left, size_.top, rowRight, size_.bottom});
    const int32_t lift = int32_t(std::trunc(font_.size * 0.1f));
    // Rounds up so that a cut-off bottom row is drawn too: a height of 100 with rows of 17 draws
    // 6, though visibleRows_ is 5.
    const int rows = (size_.height() + rowHeight_ - 1) / rowHeight_;
    const int32_t icons = iconColumn();
    for (int i = 0; i < rows; ++i) {
        const int row = firstVisible_ + i;
        if (row >= int(entries_.size()))
            break;
        const Entry& e = *entries_[size_t(row)];
        const int32_t y = size_.top + i * rowHeight_;
        const RectF box{float(size_.left + 1 + icons), float(y - 1), float(rowRight), float(y - 1 + rowHeight_)};
        const bool isSelected = selectable_ && row == selected_;
        if (isSelected) {
            if (selectionActive_) {
                context.setDrawColor(selectionBack.normal);
                context.fillRectR(box, 2.0f, 15);
            } else {
                context.setDrawColor(selectionBack.highlight);
                context.setLineWidth(0.5f);
                context.frameRect(box.left, box.top, box.right, box.bottom, 2.0f, 15);
            }
        } else if (selectable_ && hover_ && hoverPoint_.y >= i * rowHeight_ && hoverPoint_.y < (i + 1) * rowHeight_ &&
            hoverPoint_.x < rowRight - size_.left) {
            context.setDrawColor(selectionBack.highlight);
            context.fillRectR(box, 2.0f, 15);
        }
        if (showIcons_ && e.icon >= 0 && icons_[e.icon]) {
            const Bitmap* icon = icons_[e.icon];
            context.drawBitmapAt(icon, Rect{size_.left + 1, y + lift, size_.left + 1 + icon->width(), y + lift + icon->height()},
                1.0f, 0.5f, Point{0, 0});
        }
        const int32_t textHeight = showDetail_ ? rowHeight_ / 2 : rowHeight_;
        const Rect text{size_.left + 3 + icons, y - lift, rowRight, y - lift + textHeight};
        context.setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
        context.setFontColor(packColor(isSelected ? selectedText : rowText));
        context.drawText(e.name.c_str(), text, DrawContext::kAlignLeft, true);
        if (showDetail_ && !e.detail.empty()) {
            // Measured while the name's font is still set, so the distance follows the first line.
            // A font height of 12 gives 13.44, cut to 13 pixels.
            const int32_t down = int32_t(std::trunc(1.4f * float(context.fontHeight()) * 0.8f));
            context.setFont(detailFont_.index, detailFont_.size, detailFont_.weight, detailFont_.interval, detailFont_.width);
            context.setFontColor(packColor(isSelected ? selectedDetail : detailColor));
            context.drawText(e.detail.c_str(), Rect{text.left, text.top + down, text.right, text.bottom + down},
                DrawContext::kAlignLeft, true);
        }
    }
    context.setClip(savedClip);
}

bool ListDisplay::inScrollbar(Point p) const
{
    return p.x >= size_.width() - kScrollbarWidth && p.x < size_.width() && p.y > 1 && p.y < size_.height();
}

// Returns 1 when a thumb drag begins and 2 for other presses. The geometry is refreshed first
// because entries may have changed since the last drawing.
int ListDisplay::mouseDown(DrawContext&, Point local, uint32_t buttons)
{
    updateScrollGeometry();
    if (inScrollbar(local)) {
        if (!(buttons & MouseButton::left))
            return 2;
        // Without a scrollbar there is no thumb to drag or page to step.
        if (!hasScrollbar())
            return 2;
        const int32_t b = size_.height() - 2;
        const int32_t thumbTop = 1 + int32_t((float(b - thumbLength_) + 0.99f) * scroll_);
        const float before = scroll_;
        // A press beside the thumb moves by one page; a press on it records where it was grabbed,
        // for mouseMoved() to measure from.
        if (local.y < thumbTop) {
            scroll_ = std::max(0.0f, scroll_ - pageStep_);
        } else if (local.y >= thumbTop + thumbLength_) {
            scroll_ = std::min(1.0f, scroll_ + pageStep_);
        } else {
            dragging_ = true;
            grabTop_ = thumbTop;
            grabY_ = local.y;
            redraw(true);
            return 1;
        }
        if (scroll_ != before)
            redraw(true);
        return 2;
    }
    if (!selectable_)
        return 2;
    const int row = local.y / rowHeight_ + firstVisible_;
    if (row >= 0 && row < int(entries_.size())) {
        // Taken before the new selection, so a double click whose first press hit another row does
        // not activate.
        const int before = selected_;
        selectIndex(row);
        // The listener hears of the selection first, with the flag off; a double click then calls
        // it again with the flag on.
        activated_ = false;
        if (listener_)
            listener_->valueChanged(this);
        redraw(true);
        if (hasContextEntries_ && (buttons & MouseButton::right)) {
            openContextMenu(local);
        } else if ((buttons & MouseButton::left) && isDoubleClick() && before == row) {
            activated_ = true;
            if (listener_)
                listener_->valueChanged(this);
        }
    } else if (selectionActive_) {
        // A press below the last entry keeps selected_, so a later arrow key goes on from there.
        selectionActive_ = false;
        redraw(true);
    }
    return 2;
}

// Adds a DropList to the frame at the pressed point, opens it by passing it a left press, then
// removes it. The menu reports to the list's own listener. The context word and text are cleared
// first so that nothing from an earlier menu remains.
void ListDisplay::openContextMenu(Point local)
{
    if (!parent_)
        return;
    auto* menu = new DropList(Rect{size_.left + local.x, size_.top + local.y, size_.right, size_.top + local.y}, listener_,
        nullptr, nullptr, 0);
    menu->setFullName((std::string(fullName()) + ".context").c_str());
    menu->setEntries(contextEntries_.c_str(), -1);
    contextWord_ = 0;
    contextText_[0] = '\0';
    Frame* frame = parent_;
    frame->addView(menu);
    if (DrawContext* context = frame->drawContext())
        menu->mouseDown(*context, Point{0, 0}, MouseButton::left);
    frame->removeView(menu, true, false);
}

// Places the thumb by how far the pointer has moved since the press. With a height of 172 and a
// thumb of 43, travel is 127, so a thumb grabbed at 1 and pulled down 60 pixels gives 61 / 127,
// about 0.48.
bool ListDisplay::mouseMoved(DrawContext&, Point local, uint32_t buttons)
{
    if (dragging_ && (buttons & MouseButton::left)) {
        const int32_t room = size_.height() - thumbLength_;
        const int32_t top = std::clamp(grabTop_ + local.y - grabY_, 0, std::max(room, 0));
        const int32_t travel = room - 2;
        scroll_ = travel > 0 ? std::clamp(float(top) / float(travel), 0.0f, 1.0f) : 0.0f;
        if (scroll_ != drawnScroll_)
            redraw(true);
    }
    return (buttons & MouseButton::left) != 0;
}

void ListDisplay::mouseUp(DrawContext&, Point, uint32_t)
{
    dragging_ = false;
    redraw(true);
}

void ListDisplay::mouseHovered(Point local)
{
    hoverPoint_ = local;
    setDirty(true);
    redraw(false);
}

bool ListDisplay::onWheel(DrawContext*, Point, float distance)
{
    updateScrollGeometry();
    const float before = scroll_;
    // A positive distance moves towards the top. At speed 0.6 with 10 of 40 entries visible, one
    // unit moves 0.6 * 10 / 30 = 0.2, or 6 rows. A list that fits has a page step of 0 and stays
    // put.
    scroll_ = std::clamp(scroll_ - scrollSpeed_ * pageStep_ * distance, 0.0f, 1.0f);
    if (scroll_ != before)
        redraw(true);
    return true;
}

// Movement keys do not call the listener; Right does, as an activation. A handled key returns true
// even when nothing could move.
bool ListDisplay::onKeyDown(vst::VstKeyCode& key)
{
    const int count = int(entries_.size());
    switch (key.virt) {
    case VstKey::end: moveSelection(count); break;
    case VstKey::home: moveSelection(-count); break;
    case VstKey::up: moveSelection(-1); break;
    case VstKey::down: moveSelection(1); break;
    case VstKey::pageUp: moveSelection(-visibleRows_); break;
    case VstKey::pageDown: moveSelection(visibleRows_); break;
    case VstKey::right:
        if (selectionActive_) {
            activated_ = true;
            if (listener_)
                listener_->valueChanged(this);
        }
        return true;
    default: return false;
    }
    redraw(true);
    return true;
}

void ListDisplay::setContextEntries(const char* text)
{
    hasContextEntries_ = text != nullptr;
    contextEntries_ = text ? text : "";
}

// Does nothing unless the list is in a frame, no view there is being edited and the selection is
// active and valid. After endRename() a caller can read the new name from renameEditor() and store
// it with replaceEntry().
void ListDisplay::beginRename(ControlListener* listener, bool fileNameSafe)
{
    if (!parent_ || parent_->editingView() || !selectionActive_ || selected_ < 0 || selected_ >= int(entries_.size()))
        return;
    const int32_t left = size_.left + (icons_[0] ? icons_[0]->width() + 2 : 1);
    const int32_t top = size_.top + (selected_ - firstVisible_) * rowHeight_;
    const Rect area{left, top, size_.right - kScrollbarWidth - 2, top + rowHeight_};
    // The editor of an earlier rename lives until here, so its text stays readable; it must leave
    // the frame before it is deleted.
    if (renamer_) {
        if (Frame* frame = renamer_->parentFrame())
            frame->removeView(renamer_, false, false);
        delete renamer_;
    }
    const std::string& name = entries_[size_t(selected_)]->name;
    renamer_ = new TextEdit(area, listener, nullptr, nullptr, fileNameSafe ? 0 : LabelFlag::anyCharacter);
    renamer_->setFullName((std::string(fullName()) + ".renamer").c_str());
    renamer_->setCommitAlways(true);
    renamer_->setAlignment(0);
    renamer_->setFont(font_.index, font_.size, font_.weight, font_.interval, font_.width);
    renamer_->setTextLiteral(name.c_str());
    parent_->addView(renamer_);
    parent_->setEditingView(renamer_);
    renamer_->beginEditing();
}

// Takes the editor out of the frame without deleting it and returns whether its text was changed.
bool ListDisplay::endRename()
{
    if (!renamer_)
        return false;
    const bool changed = renamer_->wasChanged();
    if (Frame* frame = renamer_->parentFrame()) {
        if (frame->editingView() == renamer_)
            frame->setEditingView(nullptr);
        frame->removeView(renamer_, false, false);
    }
    return changed;
}

} // namespace orvan
