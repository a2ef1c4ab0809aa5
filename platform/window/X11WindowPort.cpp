/*
 * Runs a window over its own X11 connection, either inside a host's window or directly on the
 * root. The open functions at the end build the port and return null when no window came about.
 * After that, pump takes events off the connection and translate turns them into port events,
 * while a drag passes through several messages that share the drag fields. Pictures go the other
 * way: present clips them, stretches them if needed and sends the rows. The alive flag, cleared
 * when the window is destroyed, stops drawing, cursor and focus requests.
 */
#include "platform/window/X11WindowPort.h"

#include "platform/window/UriList.h"
#include "platform/window/X11KeyMap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <vector>

namespace orvan {
namespace {

// The first code point of a UTF-8 text as Xutf8LookupString gives it; 0 for a broken one.
uint32_t firstCodePoint(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // The lead byte tells how many continuation bytes follow; 0x80 to 0xBF cannot start a
    // character and gives -1.
    const int extra = p[0] < 0x80 ? 0 : p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F, so c runs 0x2, 0x82, 0x20AC.
    uint32_t c = extra == 0 ? p[0] : p[0] & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i) {
        // The terminating NUL fails this test too, so a text cut off in the middle of a character
        // is not read past its end.
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (p[i] & 0x3Fu);
    }
    return c;
}

// Xlib's default error handler ends the process; a host destroying its window before
// closing the editor would take it down. While a port is open, errors on our own
// connections are dropped and every other one goes to the handler that was there.
class ErrorGuard {
public:
    // Xlib has one error handler for the whole process, so the first open port installs ours and
    // later ports just add their display to the list.
    static void enter(Display* display)
    {
        std::lock_guard lock(mutex());
        displays().push_back(display);
        if (displays().size() == 1)
            previous() = XSetErrorHandler(&handle);
    }

    // Must come after the connection's last errors have been received, since from here on they
    // would go to the earlier handler.
    static void leave(Display* display)
    {
        std::lock_guard lock(mutex());
        auto& list = displays();
        list.erase(std::remove(list.begin(), list.end(), display), list.end());
        if (list.empty()) {
            // XSetErrorHandler is also the way to find out which handler is installed: it returns
            // the one it replaces, which is put back if it is not ours.
            XErrorHandler current = XSetErrorHandler(previous());
            if (current != &handle) // someone installed another handler since: keep theirs
                XSetErrorHandler(current);
        }
    }

private:
    static int handle(Display* display, XErrorEvent* error)
    {
        {
            // The lock ends with this block, so the earlier handler is called without it.
            std::lock_guard lock(mutex());
            const auto& list = displays();
            if (std::find(list.begin(), list.end(), display) != list.end())
                return 0;
        }
        return previous() ? previous()(display, error) : 0;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Display*>& displays()
    {
        static std::vector<Display*> list;
        return list;
    }
    static XErrorHandler& previous()
    {
        static XErrorHandler handler = nullptr;
        return handler;
    }
};

constexpr long kXdndVersion = 5;
constexpr uint32_t kDefaultDoubleClickMs = 400;
constexpr uint32_t kMinDoubleClickMs = 250;

// X numbers the middle button 2 and the right one 3. The masks of buttons 4 and 5 are left out
// because those are wheel steps here.
uint32_t stateBits(unsigned int x)
{
    uint32_t s = 0;
    if (x & Button1Mask)
        s |= PortState::left;
    if (x & Button2Mask)
        s |= PortState::middle;
    if (x & Button3Mask)
        s |= PortState::right;
    if (x & ShiftMask)
        s |= PortState::shift;
    if (x & ControlMask)
        s |= PortState::ctrl;
    if (x & Mod1Mask)
        s |= PortState::alt;
    return s;
}

// Gives 0 for buttons the port does not report, which translate takes as the sign to drop the
// event.
uint32_t buttonBit(unsigned int button)
{
    switch (button) {
    case Button1: return PortState::left;
    case Button2: return PortState::middle;
    case Button3: return PortState::right;
    default: return 0;
    }
}

// Owns the display connection from the constructor on, even if creating the window fails, and
// closes it in the destructor. window_ keeps its number after the window is gone, so code that
// needs a living window has to test alive_ instead.
class X11WindowPort : public WindowPort {
public:
    X11WindowPort(Display* display, Window parent, int32_t width, int32_t height, const X11TopLevel* topLevel);
    ~X11WindowPort() override;

    // The constructor has no return value, so the open functions ask this right after it.
    bool valid() const { return window_ != 0; }

    bool isAlive() const override { return alive_; }
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    void pump(const Handler& handler) override;
    void present(const PortImage& image, const PortRect& source, const PortRect& window) override;
    void sync() override;
    void wait(int timeoutMs) override;
    void setCursor(PortCursor cursor) override;
    void setKeyFocus(bool focus) override;
    bool screenPosition(int32_t& x, int32_t& y) const override;
    uint32_t doubleClickTime() const override { return doubleClickTime_; }
    uintptr_t nativeHandle() const override { return alive_ ? window_ : 0; }

private:
    // XInternAtoms fills this struct as if it were an array, so the fields must stay of type Atom
    // and in the order of the names in the constructor.
    struct Atoms {
        Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy;
        Atom uriList, utf8, textPlainUtf8, textPlain, property, protocols, deleteWindow, netName, windowType,
            dialogType;
    };

    void describeTopLevel(const X11TopLevel& options, int x, int y);
    void translate(const XEvent& x, const Handler& handler);
    void clientMessage(const XClientMessageEvent& message, const Handler& handler);
    void selectionArrived(const XSelectionEvent& selection, const Handler& handler);
    void sendToSource(Atom type, long l1, long l2, long l3, long l4);
    void chooseDropType(const XClientMessageEvent& enter);
    void putRows(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t sx, int32_t sy,
        int32_t dx, int32_t dy);

    void openInputContext();
    void grabInput();

    Display* display_;
    Window parent_;
    Window window_ = 0;
    XIM inputMethod_ = nullptr;
    XIC inputContext_ = nullptr;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool directBgrx_ = false; // the visual takes our B, G, R, A bytes as they are
    int32_t width_;
    int32_t height_;
    bool alive_ = false;
    // Key events are dropped while this is false, even if X delivers them.
    bool keyFocus_ = false;
    bool topLevel_ = false;
    uint32_t doubleClickTime_ = kDefaultDoubleClickMs;
    // One slot for each PortCursor value, filled on first use and freed in the destructor. Slot 0
    // stays empty, as the standard cursor is just the absence of one.
    std::array<Cursor, 7> cursors_{};
    // Stretched pixels, kept between calls so that the memory is reused.
    std::vector<uint8_t> staging_;
    Atoms atoms_{};

    // The drag in progress.
    Window dragSource_ = 0;
    // None means that nothing offered can be used, and the drag is refused.
    Atom dragType_ = None;
    // Kept from the last position message, because the drop message that follows carries no
    // coordinates.
    int32_t dragX_ = 0, dragY_ = 0;
    Time dragTime_ = CurrentTime;
};

X11WindowPort::X11WindowPort(Display* display, Window parent, int32_t width, int32_t height,
    const X11TopLevel* topLevel)
    : display_(display), parent_(parent), width_(width), height_(height), topLevel_(topLevel != nullptr)
{
    // Entered before the first request, so that a parent already destroyed makes the constructor
    // return with window_ at 0 and does not end the process. The destructor undoes it on that path
    // as well.
    ErrorGuard::enter(display_);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display_, parent_, &parentAttributes))
        return;
    visual_ = parentAttributes.visual;
    depth_ = parentAttributes.depth;
    int formats = 0;
    // Pixels can be sent unchanged if each takes 32 bits, the value is 0xRRGGBB and the server
    // stores the low byte first, as that lays the bytes out as B, G, R. Otherwise putRows converts
    // them.
    if (XPixmapFormatValues* list = XListPixmapFormats(display_, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == depth_)
                directBgrx_ = list[i].bits_per_pixel == 32 && visual_->red_mask == 0xFF0000 &&
                    visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF &&
                    ImageByteOrder(display_) == LSBFirst;
        XFree(list);
    }

    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
        KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    // Visual, depth and colormap all come from the parent; X refuses a window whose colormap
    // belongs to another visual.
    attributes.colormap = parentAttributes.colormap;
    int x = 0, y = 0;
    unsigned long valueMask = CWEventMask | CWBackPixel | CWBorderPixel | CWColormap;
    if (topLevel && topLevel->popup) {
        x = topLevel->x;
        y = topLevel->y;
        // The window manager leaves such a window alone: it keeps the given position and gets no
        // frame. It is not given the keyboard either, hence grabInput.
        attributes.override_redirect = True;
        attributes.save_under = True;
        valueMask |= CWOverrideRedirect | CWSaveUnder;
    } else if (topLevel) {
        // Centred on the screen: 800 pixels on a width of 1920 start at 560. A window larger than
        // the screen starts at 0, so its top-left corner stays visible.
        x = std::max(0, (DisplayWidth(display_, DefaultScreen(display_)) - width_) / 2);
        y = std::max(0, (DisplayHeight(display_, DefaultScreen(display_)) - height_) / 2);
    }
    // X refuses a window of zero width or height, so the size is at least 1 by 1.
    window_ = XCreateWindow(display_, parent_, x, y, unsigned(std::max(width_, 1)), unsigned(std::max(height_, 1)), 0,
        depth_, InputOutput, visual_, valueMask, &attributes);
    if (!window_)
        return;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    const char* names[] = {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
        "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionCopy", "text/uri-list", "UTF8_STRING",
        "text/plain;charset=utf-8", "text/plain", "ORVAN_DROP", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"};
    // This compares the counts alone; swapping two names would still compile and mix up the atoms.
    static_assert(sizeof(Atoms) == sizeof(names) / sizeof(names[0]) * sizeof(Atom));
    // One request for all names saves a round trip for each. False creates the atoms that do not
    // exist yet.
    XInternAtoms(display_, const_cast<char**>(names), int(std::size(names)), False, reinterpret_cast<Atom*>(&atoms_));
    if (!topLevel)
        XStoreName(display_, window_, "Orvan");
    if (topLevel && !topLevel->popup)
        describeTopLevel(*topLevel, x, y);
    if (topLevel && topLevel->popup)
        XStoreName(display_, window_, topLevel->title ? topLevel->title : "");
    // Announces the drag and drop version to sources. Xlib expects 32-bit property items as longs,
    // also where a long has 64 bits, and an Atom has that size.
    const Atom version = kXdndVersion;
    XChangeProperty(display_, window_, atoms_.aware, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&version), 1);

    // The user's X resources may set the time. A value of 100 is raised to 250 and 600 stays; text
    // that is no positive number leaves the default of 400.
    if (const char* value = XGetDefault(display_, "*", "multiClickTime")) {
        const long ms = std::strtol(value, nullptr, 10);
        if (ms > 0)
            doubleClickTime_ = uint32_t(std::max<long>(ms, kMinDoubleClickMs));
    }

    // Done before mapping, so that the events the input method wants are selected by the time the
    // window can get keys.
    openInputContext();
    XMapWindow(display_, window_);
    // Waits until the server has handled the creation and the mapping. A popup is viewable after
    // this, as no window manager steps in, and a grab needs a viewable window.
    XSync(display_, False);
    alive_ = true;
    if (topLevel && topLevel->popup)
        grabInput();
}

// Tries for the pointer and then for the keyboard, up to 50 times each with 2 ms between, so each
// can block for about 0.1 s. A grab that still fails is given up and the popup stays open without
// it.
void X11WindowPort::grabInput()
{
    // Another client may hold a grab for a moment (a button still held elsewhere).
    constexpr int kGrabAttempts = 50;
    constexpr long kGrabPauseNs = 2000000;
    for (int i = 0; i < kGrabAttempts; ++i) {
        // With owner_events False, pointer events anywhere on the screen are reported relative to
        // this window, so a click beside the popup arrives with coordinates outside its area.
        const int pointer = XGrabPointer(display_, window_, False,
            ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
            CurrentTime);
        if (pointer == GrabSuccess)
            break;
        timespec pause{0, kGrabPauseNs};
        nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < kGrabAttempts; ++i) {
        if (XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) {
            // The grab brings the keys in, so the flag is set directly; a later setKeyFocus(true)
            // then finds nothing to change.
            keyFocus_ = true;
            break;
        }
        timespec pause{0, kGrabPauseNs};
        nanosleep(&pause, nullptr);
    }
    XSync(display_, False);
}

// Typed text comes as UTF-8 through the input method, whatever the process's locale;
// without one, key symbols alone give the characters.
void X11WindowPort::openInputContext()
{
    inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (!inputMethod_) {
        // The second attempt asks Xlib to do without an external input method, which helps when
        // the configured one is not running.
        XSetLocaleModifiers("@im=none");
        inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    }
    if (!inputMethod_)
        return;
    // This style has the input method draw its own composing text and status, so the port needs no
    // callbacks for them.
    inputContext_ = XCreateIC(inputMethod_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
        window_, XNFocusWindow, window_, nullptr);
    if (!inputContext_) {
        XCloseIM(inputMethod_);
        inputMethod_ = nullptr;
        return;
    }
    unsigned long filtered = 0;
    // XGetICValues returns null on success. XSelectInput replaces the whole mask, so the input
    // method's events are added to the ones already selected; otherwise the window would lose its
    // own.
    if (!XGetICValues(inputContext_, XNFilterEvents, &filtered, nullptr) && filtered) {
        XWindowAttributes a;
        XGetWindowAttributes(display_, window_, &a);
        XSelectInput(display_, window_, a.your_event_mask | long(filtered));
    }
}

// Used for ordinary top-level windows and dialogs, not for popups. The title is set twice: as the
// old window name and as the UTF-8 property that current window managers prefer.
void X11WindowPort::describeTopLevel(const X11TopLevel& options, int x, int y)
{
    const char* title = options.title ? options.title : "";
    XStoreName(display_, window_, title);
    XChangeProperty(display_, window_, atoms_.netName, atoms_.utf8, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    // With this protocol the close button sends a message, which clientMessage reports as
    // closeRequested, and the window stays until the port is deleted. Without it the window
    // manager may cut the connection.
    XSetWMProtocols(display_, window_, &atoms_.deleteWindow, 1);
    if (options.dialog) {
        XChangeProperty(display_, window_, atoms_.windowType, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&atoms_.dialogType), 1);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        // Equal minimum and maximum sizes keep the user from resizing a dialog.
        hints->min_width = hints->max_width = width_;
        hints->min_height = hints->max_height = height_;
        XSetWMNormalHints(display_, window_, hints);
        XFree(hints);
    }
}

// Releases things in the order of their dependence: the input context before its input method, the
// window's resources before the window, the connection last. A window that is already destroyed is
// left out, since its number no longer means anything.
X11WindowPort::~X11WindowPort()
{
    if (window_ && alive_) {
        XUngrabPointer(display_, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
    }
    if (inputContext_)
        XDestroyIC(inputContext_);
    if (inputMethod_)
        XCloseIM(inputMethod_);
    for (Cursor cursor : cursors_)
        if (cursor)
            XFreeCursor(display_, cursor);
    if (gc_)
        XFreeGC(display_, gc_);
    if (window_ && alive_)
        XDestroyWindow(display_, window_);
    // Fetches the errors of the requests above while the display is still on the guard's list;
    // after leave they would reach the process's own handler.
    XSync(display_, False);
    ErrorGuard::leave(display_);
    XCloseDisplay(display_);
}

void X11WindowPort::pump(const Handler& handler)
{
    // alive_ is tested again after each event because a DestroyNotify clears it in the middle of
    // the loop. The handler must therefore not delete the port during pump.
    while (alive_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (XFilterEvent(&event, None))
            continue; // taken by the input method (a compose sequence, say)
        translate(event, handler);
    }
}

void X11WindowPort::translate(const XEvent& x, const Handler& handler)
{
    PortEvent e;
    switch (x.type) {
    case Expose:
        e.kind = PortEvent::Kind::expose;
        // X gives a position and a size, the port wants exclusive edges: x 10 with width 20
        // becomes 10 to 30.
        e.area = PortRect{x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width, x.xexpose.y + x.xexpose.height};
        handler(e);
        return;
    case MotionNotify:
        e.kind = PortEvent::Kind::mouseMove;
        e.x = x.xmotion.x;
        e.y = x.xmotion.y;
        e.state = stateBits(x.xmotion.state);
        e.time = uint32_t(x.xmotion.time);
        handler(e);
        return;
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = x.xbutton;
        e.x = b.x;
        e.y = b.y;
        e.time = uint32_t(b.time);
        // X reports a wheel step as a press and release of button 4 or 5. The press makes the
        // event and the release is dropped, or one step would count twice.
        if (b.button == Button4 || b.button == Button5) {
            if (x.type == ButtonRelease)
                return;
            e.kind = PortEvent::Kind::wheel;
            e.wheel = b.button == Button4 ? 1.0f : -1.0f;
            e.state = stateBits(b.state);
            handler(e);
            return;
        }
        e.button = buttonBit(b.button);
        if (!e.button)
            return;
        // The state of an X button event is the one before it.
        const bool down = x.type == ButtonPress;
        e.kind = down ? PortEvent::Kind::buttonDown : PortEvent::Kind::buttonUp;
        // Pressing the left button alone has state 0 from X and becomes left; releasing it has
        // left set and becomes 0.
        e.state = down ? stateBits(b.state) | e.button : stateBits(b.state) & ~e.button;
        handler(e);
        return;
    }
    case KeyPress:
    case KeyRelease: {
        if (!keyFocus_)
            return;
        XKeyEvent key = x.xkey;
        char text[32] = {};
        KeySym keysym = NoSymbol;
        int typed = 0;
        // Xutf8LookupString is defined for presses alone, so a release goes through XLookupString
        // and gets its character from the key symbol.
        if (x.type == KeyPress && inputContext_) {
            Status status = 0;
            typed = Xutf8LookupString(inputContext_, &key, text, sizeof text - 1, &keysym, &status);
            // The status says which of the two results is valid. A text too long for the buffer
            // has another status and sets typed to 0, which keeps the index used for the NUL below
            // inside the array.
            if (status != XLookupChars && status != XLookupBoth)
                typed = 0;
            if (status != XLookupKeySym && status != XLookupBoth)
                keysym = NoSymbol;
        } else {
            XLookupString(&key, text, sizeof text, &keysym, nullptr);
        }
        e.kind = x.type == KeyPress ? PortEvent::Kind::keyDown : PortEvent::Kind::keyUp;
        e.key = keyCodeFromKeySym(keysym, key.state);
        // A character the key symbol does not name (or that the input method composed)
        // comes from the text.
        if (typed > 0 && e.key.virt == 0 && uint8_t(text[0]) >= 0x20 && text[0] != 0x7F) {
            // Control bytes do not get here: Ctrl+A types the byte 1, so the character stays the
            // 'a' of the key symbol.
            text[typed] = '\0';
            e.key.character = int32_t(firstCodePoint(text));
        }
        e.state = stateBits(key.state);
        e.time = uint32_t(key.time);
        // Keys with neither a number nor a character, such as Caps Lock, are not reported.
        if (e.key.character || e.key.virt)
            handler(e);
        return;
    }
    case MappingNotify:
        // Keys remapped (by a keyboard layout switch, or a tool typing characters the map
        // lacked): look them up afresh.
        XRefreshKeyboardMapping(const_cast<XMappingEvent*>(&x.xmapping));
        return;
    case FocusOut:
        // The keyboard went to another window: an open edit ends, and the focus is not
        // taken back from that window afterwards.
        if (keyFocus_ && x.xfocus.mode != NotifyGrab && x.xfocus.detail != NotifyInferior &&
            x.xfocus.detail != NotifyPointer) {
            // A top-level window gets the keyboard back when the user returns to it.
            if (!topLevel_)
                keyFocus_ = false;
            // Inside a host the flag is already cleared here, so a handler that calls
            // setKeyFocus(false) returns early there and does not pull the focus to the parent.
            e.kind = PortEvent::Kind::focusLost;
            handler(e);
        }
        return;
    // Makes up for a focus request that came too early. A popup also takes the focus here on its
    // first pump, since its MapNotify is still queued when grabInput sets the flag.
    case MapNotify:
        // Focus can only go to a viewable window.
        if (keyFocus_ && x.xmap.window == window_)
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        return;
    case DestroyNotify:
        if (x.xdestroywindow.window == window_) {
            // Cleared before the handler runs, so calls it makes, such as present or setCursor,
            // return without touching the destroyed window.
            alive_ = false;
            e.kind = PortEvent::Kind::closed;
            handler(e);
        }
        return;
    case ClientMessage:
        clientMessage(x.xclient, handler);
        return;
    case SelectionNotify:
        selectionArrived(x.xselection, handler);
        return;
    default:
        return;
    }
}

// Drag replies share one layout: our window comes first, so the source knows who answers, and the
// other four values depend on the message type.
void X11WindowPort::sendToSource(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display_;
    reply.xclient.window = dragSource_;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(window_);
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[3] = l3;
    reply.xclient.data.l[4] = l4;
    // With an empty event mask, X sends the event to the client that created the window, which is
    // the drag source.
    XSendEvent(display_, dragSource_, False, NoEventMask, &reply);
    XFlush(display_);
}

void X11WindowPort::chooseDropType(const XClientMessageEvent& enter)
{
    std::vector<Atom> offered;
    // The message itself has room for three types. Bit 0 says that there are more, and then the
    // full list is read from a property on the source's window.
    if (enter.data.l[1] & 1) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, dragSource_, atoms_.typeList, 0, 1024, False, XA_ATOM, &type, &format, &count,
                &after, &data) == Success && data && format == 32)
            offered.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        // Xlib allocated the list, and it must be freed even if its format was not the expected
        // one.
        if (data)
            XFree(data);
    } else {
        for (int i = 2; i < 5; ++i)
            if (enter.data.l[i])
                offered.push_back(Atom(enter.data.l[i]));
    }
    // Files first: file managers offer their files as text as well.
    for (Atom wanted : {atoms_.uriList, atoms_.utf8, atoms_.textPlainUtf8, atoms_.textPlain})
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
            // The outer loop follows our preference, so a source that names plain text before its
            // file list still gives files. Without a match the type stays None.
            dragType_ = wanted;
            return;
        }
}

void X11WindowPort::clientMessage(const XClientMessageEvent& m, const Handler& handler)
{
    // The fields read below are the 32-bit view of the message data and mean nothing in another
    // format.
    if (m.format != 32)
        return;
    const Atom type = m.message_type;
    if (type == atoms_.protocols && Atom(m.data.l[0]) == atoms_.deleteWindow) {
        PortEvent e;
        e.kind = PortEvent::Kind::closeRequested;
        handler(e);
        return;
    }
    if (type == atoms_.enter) {
        dragSource_ = Window(m.data.l[0]);
        dragType_ = None;
        // The top byte holds the source's protocol version: 0x05000000 gives 5. Below 3 no type is
        // chosen, so the drag is refused.
        if ((m.data.l[1] >> 24) >= 3)
            chooseDropType(m);
    } else if (type == atoms_.position && Window(m.data.l[0]) == dragSource_) {
        int wx = 0, wy = 0;
        Window child;
        // The pointer comes in screen coordinates packed into one value, x in the upper 16 bits:
        // 0x012C0064 is 300, 100.
        XTranslateCoordinates(display_, DefaultRootWindow(display_), window_, int(m.data.l[2] >> 16) & 0xFFFF,
            int(m.data.l[2] & 0xFFFF), &wx, &wy, &child);
        dragX_ = wx;
        dragY_ = wy;
        const bool accepted = dragType_ != None;
        // Bit 1: send positions also while the pointer stays inside.
        sendToSource(atoms_.status, accepted ? 3 : 2, 0, 0, accepted ? long(atoms_.actionCopy) : long(None));
    } else if (type == atoms_.leave && Window(m.data.l[0]) == dragSource_) {
        dragSource_ = 0;
        dragType_ = None;
    } else if (type == atoms_.drop && Window(m.data.l[0]) == dragSource_) {
        dragTime_ = Time(m.data.l[2]);
        // A refused drop is answered as well, since the source waits for the finished message
        // before it ends the drag.
        if (dragType_ == None) {
            sendToSource(atoms_.finished, 0, long(None), 0, 0);
            dragSource_ = 0;
            return;
        }
        // This just asks for the data. It arrives later as a SelectionNotify handled by
        // selectionArrived, so the drag fields have to stay set until then.
        XConvertSelection(display_, atoms_.selection, dragType_, atoms_.property, window_, dragTime_);
        XFlush(display_);
    }
}

void X11WindowPort::selectionArrived(const XSelectionEvent& s, const Handler& handler)
{
    if (s.selection != atoms_.selection || !dragSource_)
        return;
    std::string data;
    // None means that the source could not deliver the type asked for.
    if (s.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* bytes = nullptr;
        // The length counts units of 4 bytes, so up to 64 MiB are read. True deletes the property
        // after it has been read completely, which leaves it free for the next drop.
        if (XGetWindowProperty(display_, window_, s.property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                &count, &after, &bytes) == Success && bytes && format == 8)
            data.assign(reinterpret_cast<const char*>(bytes), count);
        if (bytes)
            XFree(bytes);
    }
    PortEvent e;
    e.kind = PortEvent::Kind::drop;
    e.x = dragX_;
    e.y = dragY_;
    e.time = uint32_t(dragTime_);
    if (dragType_ == atoms_.uriList) {
        e.dropKind = PortDropKind::files;
        e.dropItems = pathsFromUriList(data);
    } else {
        e.dropKind = PortDropKind::text;
        e.dropItems.push_back(std::move(data));
    }
    // A file list without one usable local path counts as failed, while an empty text that did
    // arrive counts as delivered.
    const bool delivered = s.property != None && !(e.dropKind == PortDropKind::files && e.dropItems.empty());
    // The source is answered and the drag fields are reset before the handler runs, so slow work
    // there, such as loading the files, does not hold up the other program.
    sendToSource(atoms_.finished, delivered ? 1 : 0, delivered ? long(atoms_.actionCopy) : long(None), 0, 0);
    dragSource_ = 0;
    dragType_ = None;
    if (delivered)
        handler(e);
}

// width and height reach from the start of pixels to the end of the part to show, including the sx
// columns and sy rows that are skipped. With sx 20 and width 120, 100 columns are drawn. The
// caller clips beforehand; nothing is checked here.
void X11WindowPort::putRows(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t sx,
    int32_t sy, int32_t dx, int32_t dy)
{
    const bool direct = directBgrx_;
    // For converted pixels the stride is given as 0, so Xlib works out its own row length, and the
    // buffer can be sized from that afterwards.
    XImage* image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0,
        direct ? const_cast<char*>(reinterpret_cast<const char*>(pixels)) : nullptr, unsigned(width),
        unsigned(height), 32, direct ? stride : 0);
    if (!image)
        return;
    std::vector<char> converted;
    if (!direct) {
        // Another visual: Xlib converts pixel by pixel into a buffer of its layout.
        converted.resize(size_t(image->bytes_per_line) * size_t(height));
        image->data = converted.data();
        for (int32_t y = sy; y < height; ++y)
            for (int32_t x = sx; x < width; ++x) {
                const uint8_t* p = pixels + intptr_t(y) * stride + intptr_t(x) * 4;
                XPutPixel(image, x, y, (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0]);
            }
    }
    // Xlib copies the pixels into its request before this returns, so the caller's image, the
    // converted buffer and staging_ may change right after.
    XPutImage(display_, window_, gc_, image, sx, sy, dx, dy, unsigned(width - sx), unsigned(height - sy));
    image->data = nullptr; // the pixels are not Xlib's to free
    XDestroyImage(image);
}

void X11WindowPort::present(const PortImage& image, const PortRect& source, const PortRect& window)
{
    if (!alive_ || !image.pixels || source.isEmpty() || window.isEmpty())
        return;
    // The visible part is used for drawing alone. The scale still comes from the full rectangles,
    // so a picture partly outside the window does not shift or change size.
    const PortRect shown{std::max(window.left, 0), std::max(window.top, 0), std::min(window.right, width_),
        std::min(window.bottom, height_)};
    if (shown.isEmpty())
        return;
    // The direct route reads the caller's memory without checking columns or rows, so the source
    // must lie completely inside the image. A source reaching beyond it goes through
    // stretchNearest, which fills the outside with zeros.
    const bool oneToOne = source.width() == window.width() && source.height() == window.height() &&
        source.left >= 0 && source.top >= 0 && source.right <= image.width && source.bottom <= image.height;
    if (oneToOne) {
        // Straight from the caller's pixels: the image spans the rows up to the source's end.
        const int32_t sx = source.left + (shown.left - window.left);
        // What was clipped off the window is skipped in the source too: a window top of -10 is
        // shown from 0, so a source top of 30 becomes row 40.
        const int32_t sy = source.top + (shown.top - window.top);
        const int32_t rows = shown.height();
        const uint8_t* first = image.pixels + intptr_t(sy) * image.stride;
        putRows(first, image.stride, sx + shown.width(), rows, sx, 0, shown.left, shown.top);
    } else {
        const int32_t stride = window.width() * 4;
        // The buffer holds the whole window rectangle, clipped parts included, so the visible part
        // starts at its offset from the rectangle's corner.
        staging_.resize(size_t(stride) * size_t(window.height()));
        stretchNearest(image, source, window, staging_.data(), stride);
        const uint8_t* first = staging_.data() + intptr_t(shown.top - window.top) * stride;
        putRows(first, stride, (shown.left - window.left) + shown.width(), shown.height(), shown.left - window.left, 0,
            shown.left, shown.top);
    }
    XFlush(display_);
}

void X11WindowPort::sync()
{
    // False keeps the events received meanwhile in the queue for the next pump.
    XSync(display_, False);
}

void X11WindowPort::wait(int timeoutMs)
{
    XFlush(display_);
    // Xlib may already have read events from the socket into its own queue. poll would not see
    // those and would sleep although work is waiting.
    if (XPending(display_))
        return;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    // A negative timeout waits without limit. A signal can also end the wait early, so a return
    // does not prove that there is an event.
    poll(&p, 1, timeoutMs);
}

void X11WindowPort::setCursor(PortCursor cursor)
{
    if (!alive_)
        return;
    // In the order of PortCursor; the first entry is a filler, as the standard cursor is handled
    // separately.
    static constexpr unsigned int kShapes[] = {0, XC_watch, XC_sb_h_double_arrow, XC_sb_v_double_arrow, XC_fleur,
        XC_top_right_corner, XC_bottom_right_corner};
    const size_t index = size_t(cursor);
    if (index == 0) {
        // Without a cursor of its own the window shows its parent's.
        XUndefineCursor(display_, window_);
    } else if (index < cursors_.size()) {
        if (!cursors_[index])
            cursors_[index] = XCreateFontCursor(display_, kShapes[index]);
        XDefineCursor(display_, window_, cursors_[index]);
    }
    XFlush(display_);
}

void X11WindowPort::setKeyFocus(bool focus)
{
    // An unchanged value sends nothing, so repeated calls do not take the focus from a window that
    // received it in between.
    if (!alive_ || focus == keyFocus_)
        return;
    keyFocus_ = focus;
    if (inputContext_) {
        if (focus)
            XSetICFocus(inputContext_);
        else
            XUnsetICFocus(inputContext_);
    }
    // Giving up the focus hands it to the parent, so that the host gets the keys again.
    XSetInputFocus(display_, focus ? window_ : parent_, RevertToParent, CurrentTime);
    XFlush(display_);
}

bool X11WindowPort::screenPosition(int32_t& x, int32_t& y) const
{
    if (!alive_)
        return false;
    int sx = 0, sy = 0;
    Window child;
    // On failure x and y keep the caller's values.
    if (!XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &sx, &sy, &child))
        return false;
    x = sx;
    y = sy;
    return true;
}

} // namespace

// Opens a separate connection for the port, so its events do not mix with those of the host. The
// returned port must be deleted to close it.
std::unique_ptr<WindowPort> openX11WindowPort(uintptr_t parent, int32_t width, int32_t height)
{
    if (!parent)
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    auto port = std::make_unique<X11WindowPort>(display, Window(parent), width, height, nullptr);
    // Returning here deletes the port, and its destructor closes the connection, so there is no
    // XCloseDisplay to add.
    if (!port->valid())
        return nullptr;
    return port;
}

std::unique_ptr<WindowPort> openX11TopLevelPort(const X11TopLevel& options, int32_t width, int32_t height)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    // The root window as parent is what makes this a top-level window; the options reach the
    // constructor by pointer and are read there, not kept.
    const Window root = DefaultRootWindow(display);
    auto port = std::make_unique<X11WindowPort>(display, root, width, height, &options);
    if (!port->valid())
        return nullptr;
    return port;
}

} // namespace orvan
