/*
 * Runs a modal file dialog built from the kit's own controls. run opens a window, wraps it in a
 * ClosingPort, puts a Frame on it and a Session on the frame, then calls frame.idle in a loop
 * until the session is finished, the close button was noted or the window is gone. Session keeps a
 * FolderBrowser as its state: a control's change reaches valueChanged, which moves the browser and
 * calls show to copy folder, entries and filter back to the controls. The result is path_, which
 * stays empty on a cancel.
 */
#include "gui/dialogs/KitFileDialog.h"

#include "gui/DrawContext.h"
#include "gui/Frame.h"
#include "gui/FrameEditor.h"
#include "gui/ListDisplay.h"
#include "gui/TextButton.h"
#include "gui/TextEdit.h"
#include "gui/dialogs/FolderBrowser.h"
#include "platform/window/X11WindowPort.h"

#include <fstream>
#include <iterator>

namespace orvan {
namespace {

using L = FileDialogLayout;

struct Palette {
    static constexpr Color background{236, 236, 236, 255};
    static constexpr Color text{20, 20, 20, 255};
    static constexpr Color button{214, 214, 214, 255};
    static constexpr Color buttonHover{196, 208, 226, 255};
    static constexpr Color field{255, 255, 255, 255};
    static constexpr Color selection{40, 110, 200, 255};
};
constexpr float kTextSize = 12.0f;
constexpr float kEdgeRadius = 4.0f;
constexpr int kAllCorners = 15;
constexpr size_t kShownFolder = 60;
constexpr uint8_t kFolderType = 1;

// Passes everything through and notes the window's close button, which the frame ignores.
class ClosingPort : public WindowPort {
public:
    // closed is held by reference, so the flag must outlive this port.
    ClosingPort(std::unique_ptr<WindowPort> port, bool& closed) : port_(std::move(port)), closed_(closed) {}
    bool isAlive() const override { return port_->isAlive(); }
    int32_t width() const override { return port_->width(); }
    int32_t height() const override { return port_->height(); }
    void pump(const Handler& handler) override
    {
        // The close request is noted first and then passed on like the other events, so the
        // handler still sees the full stream.
        port_->pump([&](const PortEvent& e) {
            if (e.kind == PortEvent::Kind::closeRequested)
                closed_ = true;
            handler(e);
        });
    }
    void present(const PortImage& image, const PortRect& source, const PortRect& window) override
    {
        port_->present(image, source, window);
    }
    void sync() override { port_->sync(); }
    void wait(int timeoutMs) override { port_->wait(timeoutMs); }
    void setCursor(PortCursor cursor) override { port_->setCursor(cursor); }
    void setKeyFocus(bool focus) override { port_->setKeyFocus(focus); }
    bool screenPosition(int32_t& x, int32_t& y) const override { return port_->screenPosition(x, y); }
    uint32_t doubleClickTime() const override { return port_->doubleClickTime(); }
    uintptr_t nativeHandle() const override { return port_->nativeHandle(); }

private:
    std::unique_ptr<WindowPort> port_;
    bool& closed_;
};

// The dialog's frame has no host behind it.
using DialogOwner = QuietFrameEditor;

TextButton* makeButton(Frame& frame, const Rect& rect, ControlListener* listener, const char* text)
{
    auto* button = new TextButton(rect, listener, nullptr);
    button->setFont(0, kTextSize, 0.0f, 0.0f, 1.0f);
    button->setTextLiteral(text);
    // Each pair gives the normal colour and then the hover colour.
    button->offColor = {Palette::button, Palette::buttonHover};
    button->onColor = {Palette::text, Palette::text};
    button->markedColor = {Palette::button, Palette::buttonHover};
    button->setEdge(kEdgeRadius, kAllCorners);
    frame.addView(button);
    return button;
}

TextButton* makeLabel(Frame& frame, const Rect& rect, Color back, int32_t alignment)
{
    // A label is a button without a listener: one colour for both states and no mouse, so it
    // neither reacts to hovering nor reports a click.
    TextButton* label = makeButton(frame, rect, nullptr, "");
    label->offColor = {back, back};
    label->setAlignment(alignment);
    label->setMouseEnabled(false);
    return label;
}

// One open dialog: its controls on the frame and what they do.
class Session : public ControlListener {
public:
    Session(const FileDialogSpec& spec, Frame& frame) : spec_(spec), browser_(spec), frame_(frame)
    {
        // The full-size background goes in before the controls, and further down the
        // field-coloured label goes in before the list with the same rectangle, so that both lie
        // behind what they belong to.
        makeLabel(frame, Rect{0, 0, L::width, L::height}, Palette::background, DrawContext::kAlignLeft);
        folder_ = makeLabel(frame, L::folder, Palette::background, DrawContext::kAlignLeft);
        up_ = makeButton(frame, L::up, this, "Up");
        list_ = new ListDisplay(L::list, this);
        list_->setFont(0, kTextSize, 0.0f, 0.0f, 1.0f);
        list_->setRowHeight(L::rowHeight);
        list_->selectionBack = {Palette::selection, Palette::selection};
        makeLabel(frame, L::list, Palette::field, DrawContext::kAlignLeft)->setEdge(0.0f, 0);
        frame.addView(list_);
        // name_ stays null in a folder choice and filter_ stays null without type filters;
        // listChanged, accept and show test for that before using them.
        if (spec.command != FileCommand::directory) {
            name_ = new TextEdit(L::name, this, "", nullptr, 0);
            name_->setFont(0, kTextSize, 0.0f, 0.0f, 1.0f);
            name_->setAlignment(DrawContext::kAlignLeft);
            name_->boxColor = {Palette::field, Palette::field};
            name_->textColor = {Palette::text, Palette::text};
            frame.addView(name_);
        }
        if (!spec.filters.empty())
            filter_ = makeButton(frame, L::filter, this, "");
        ok_ = makeButton(frame, L::ok, this, spec.command == FileCommand::save        ? "Save"
                                             : spec.command == FileCommand::directory ? "Select"
                                                                                      : "Open");
        cancel_ = makeButton(frame, L::cancel, this, "Cancel");
        // Comes last, because show writes to the labels and the list made above. The browser has
        // already opened its first folder in the initializer list.
        show();
    }

    bool finished() const { return finished_; }
    bool chosen() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    void valueChanged(Control* control) override
    {
        // The list and the name edit are dealt with before the reset below, which would otherwise
        // overwrite their values too.
        if (control == list_) {
            listChanged();
            return;
        }
        if (control == name_)
            return;
        control->setValue(0.0f); // the buttons act on a click, they hold no state
        if (control == up_) {
            if (browser_.up())
                show();
        } else if (control == filter_) {
            // The filter button steps through the types and wraps: with three filters, index 2
            // goes to (2 + 1) % 3 = 0. The button exists only when there are filters, so the
            // divisor is not zero.
            browser_.setFilter((browser_.filter() + 1) % int(spec_.filters.size()));
            show();
        } else if (control == ok_) {
            accept();
        } else if (control == cancel_) {
            finished_ = true;
        }
    }

private:
    void listChanged()
    {
        const int index = list_->getSelectedIndex();
        if (index < 0 || index >= int(browser_.entries().size()))
            return;
        // entry refers into the browser's list, which activate replaces when it enters a folder.
        // Only the branch that does not call activate reads it.
        const FolderBrowser::Entry& entry = browser_.entries()[size_t(index)];
        if (list_->wasActivated()) {
            // activate returns true only for a file and has then filled path_. On false a folder
            // may have been entered, so the controls are filled again.
            if (browser_.activate(index, path_))
                finished_ = true;
            else
                show();
        } else if (!entry.folder && name_) {
            name_->setTextLiteral(entry.name.c_str());
        }
    }

    // OK takes the typed name (or, in a folder choice, the folder shown); with a folder
    // selected in the list and no name that will do, it enters that folder.
    void accept()
    {
        // Starts as an empty string, which is what the browser gets in a folder choice, where
        // there is no name edit and the typed name is ignored.
        char typed[TextEdit::kMaxText + 1] = {};
        if (name_)
            name_->getText(typed, sizeof typed);
        std::string path;
        if (browser_.accept(typed, path)) {
            path_ = path;
            finished_ = true;
            return;
        }
        // Reached only when opening or saving, since a folder choice is accepted above. If no
        // folder is selected either, nothing happens and the dialog stays open.
        const int index = list_->getSelectedIndex();
        if (index >= 0 && index < int(browser_.entries().size()) && browser_.entries()[size_t(index)].folder) {
            browser_.activate(index, path);
            show();
        }
    }

    void show()
    {
        const std::string& folder = browser_.folder();
        // A long path keeps its end, the part that tells folders apart: of 70 characters the last
        // 60 are shown after "...".
        folder_->setTextLiteral(
            (folder.size() > kShownFolder ? "..." + folder.substr(folder.size() - kShownFolder) : folder).c_str());
        list_->clear();
        // Rows are added in the order of entries(), because listChanged and accept use the list's
        // index directly as an entry index.
        for (const FolderBrowser::Entry& entry : browser_.entries())
            list_->addEntry(entry.folder ? (entry.name + "/").c_str() : entry.name.c_str(),
                entry.folder ? kFolderType : 0, -1);
        // The old selection is dropped, as the same row now stands for another entry.
        list_->selectIndex(-1);
        if (filter_)
            filter_->setTextLiteral(spec_.filters[size_t(browser_.filter())].description.c_str());
        frame_.setDirty(true);
    }

    FileDialogSpec spec_;
    FolderBrowser browser_;
    Frame& frame_;
    TextButton* folder_ = nullptr;
    TextButton* up_ = nullptr;
    ListDisplay* list_ = nullptr;
    TextEdit* name_ = nullptr;
    TextButton* filter_ = nullptr;
    TextButton* ok_ = nullptr;
    TextButton* cancel_ = nullptr;
    std::string path_;
    bool finished_ = false;
};

} // namespace

KitFileDialog::KitFileDialog(const char* fontPath)
{
    // A font file that cannot be read leaves font_ empty, and run then registers no font.
    std::ifstream in(fontPath, std::ios::binary);
    font_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool KitFileDialog::run(const FileDialogSpec& spec, std::vector<std::string>& paths)
{
    const std::string title = !spec.title.empty()                   ? spec.title
                              : spec.command == FileCommand::save      ? "Save"
                              : spec.command == FileCommand::directory ? "Select Folder"
                                                                       : "Load";
    std::unique_ptr<WindowPort> port = portFactory_
                                           ? portFactory_(title, L::width, L::height)
                                           : openX11TopLevelPort(X11TopLevel{title.c_str(), true}, L::width, L::height);
    if (!port)
        return false;
    // closed and owner are declared before the frame because the frame's port and the frame keep
    // references to them; locals are destroyed in reverse order, so both outlive it.
    bool closed = false;
    DialogOwner owner;
    Frame frame(Rect{0, 0, L::width, L::height}, std::make_unique<ClosingPort>(std::move(port), closed), &owner, 1.0f);
    if (DrawContext* context = frame.drawContext(); context && !font_.empty())
        context->registerFont(0, "dialog", font_.data(), font_.size());
    Session session(spec, frame);
    while (!session.finished() && !closed && frame.isWindowAlive()) {
        if (roundHook_)
            roundHook_();
        frame.idle();
        // Waits at most 50 ms before the next round. The test skips the wait once a click has
        // ended the dialog.
        if (!session.finished())
            frame.port()->wait(50);
    }
    // The close button leaves the session unfinished, and Cancel finishes it without a path; both
    // return false and leave paths untouched.
    if (!session.finished() || !session.chosen())
        return false;
    paths.assign(1, session.path());
    return true;
}

} // namespace orvan
