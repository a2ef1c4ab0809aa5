/*
 * Runs a frame inside a real X server and compares what it logs and paints with fixed expectations
 * or with a headless twin. Input reaches the window as it would from a user: xdotool moves the
 * pointer, and a second X window plays the source of a drag. The events wait in the connection
 * until pumpUntil lets the frame handle them, and the probe controls write what they receive into
 * the scene's log. Each test therefore opens a scene, causes events, pumps, and only then
 * compares. The parent window belongs to the fixture and has to exist before the port is opened.
 */
#include "X11Fixture.h"

#include "platform/window/HeadlessWindowPort.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orvan {
namespace {

using test::CallLog;
using test::ProbeControl;
using test::RecordingEditor;
using Lines = std::vector<std::string>;

// The scene both ports show: a background picture, two controls and a translucent
// copy of the picture above them.
struct Scene {
    static constexpr int32_t kWidth = 300, kHeight = 200;

    // Members are built in this order and destroyed in reverse. The editor needs the log, and the
    // frame, which holds pointers to the editor and both layers, has to go before them.
    CallLog log;
    RecordingEditor editor{log};
    BitmapLayer background{Rect{0, 0, kWidth, kHeight}, &test::backgroundPicture(kWidth, kHeight), nullptr};
    BitmapLayer veil{Rect{50, 50, 250, 150}, &test::backgroundPicture(kWidth, kHeight), nullptr};
    std::unique_ptr<Frame> frame;
    // Plain pointers for the tests to reach into; the scene itself does not delete the controls
    // once they are handed to the frame.
    ProbeControl* a;
    ProbeControl* b;

    Scene(std::unique_ptr<WindowPort> port, float zoom)
        : frame(std::make_unique<Frame>(Rect{0, 0, kWidth, kHeight}, std::move(port), &editor, zoom)),
          a(new ProbeControl(log, "a", Rect{10, 10, 60, 40})),
          b(new ProbeControl(log, "b", Rect{40, 20, 100, 60}, Color{30, 160, 90, 128}))
    {
        // The tags identify the controls in the log's edit lines: "begin 5" belongs to a, "begin
        // 7" to b.
        a->setTag(5);
        b->setTag(7);
        veil.setOpacity(0.5f);
        frame->addBackground(&background);
        frame->addView(a);
        frame->addView(b);
        frame->addLayer(&veil);
    }

    // Returns the log without pointer crossings, whose number depends on how the pointer
    // travelled. The filter drops a line that contains "enter" or "exit" anywhere, and keeps the
    // order of the rest.
    Lines presses() const
    {
        Lines out;
        for (const std::string& line : log.lines)
            if (line.find("enter") == std::string::npos && line.find("exit") == std::string::npos)
                out.push_back(line);
        return out;
    }
};

class X11Frame : public test::X11Test {
protected:
    std::unique_ptr<Scene> openScene(float zoom)
    {
        // The port takes its size in window pixels while the scene stays in unzoomed units: zoom 2
        // gives a 600 by 400 window for the 300 by 200 scene.
        const int32_t w = int32_t(Scene::kWidth * zoom), h = int32_t(Scene::kHeight * zoom);
        makeParent(w, h);
        std::unique_ptr<WindowPort> port = openX11WindowPort(parent, w, h);
        // Without a port there is no scene; callers assert on the null result.
        if (!port)
            return nullptr;
        return std::make_unique<Scene>(std::move(port), zoom);
    }
};

TEST_F(X11Frame, ClicksAndDragsFromXdotoolReachTheViews)
{
    struct Case {
        const char* name;
        bool captures;
        const char* input;
        Lines expected;
    };
    // Expected positions are relative to the control's corner. In the drag, a starts at 10,10, so
    // the press at 30,30 logs 20,20 and the move to 60,45 logs 50,35. The right click at 70,50
    // logs 30,30 in b, which starts at 40,20. A release is logged only in the case that captures.
    const Case cases[] = {
        {"a drag", true, "mousemove 30 30 mousedown 1 mousemove 60 45 mouseup 1",
            {"begin 5", "a down 20,20 0x1", "a moved 50,35 0x1", "a up 50,35 0", "end 5"}},
        {"a shift-click", false, "mousemove 30 30 keydown shift click 1 keyup shift",
            {"begin 5", "a down 20,20 0x10003", "end 5"}},
        {"a right click on the upper view", false, "mousemove 70 50 click 3",
            {"begin 7", "b down 30,30 0x2", "end 7", "gesture null"}},
    };
    std::unique_ptr<Scene> s = openScene(1.0f);
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One scene serves all cases, so the lines of the case before have to go first.
        s->log.lines.clear();
        s->a->captures = c.captures;
        // The closing move parks the pointer away from both controls, so the next case enters them
        // afresh.
        const std::string command = std::string("xdotool ") + c.input + " mousemove 200 180";
        // system() returns when xdotool has finished. The frame handles none of the input until
        // the pump below.
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The pump's result needs no check of its own: missing lines make the comparison fail, and
        // that shows which ones.
        pumpUntil(*s->frame, [&] { return s->presses().size() >= c.expected.size(); });
        EXPECT_EQ(s->presses(), c.expected);
    }
}

TEST_F(X11Frame, TheWindowShowsTheHeadlessPicturePixelForPixel)
{
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        std::unique_ptr<Scene> shown = openScene(zoom);
        ASSERT_TRUE(shown);
        const int32_t w = int32_t(Scene::kWidth * zoom), h = int32_t(Scene::kHeight * zoom);
        // The scene takes ownership of the port; this pointer stays usable for reading the image
        // because the reference scene lives until the end of the pass.
        auto* headlessPort = new HeadlessWindowPort(w, h);
        Scene reference(std::unique_ptr<WindowPort>(headlessPort), zoom);
        reference.frame->idle();
        shown->frame->idle();
        shown->b->setValue(0.5f); // a second, partial present
        reference.b->setValue(0.5f);
        reference.frame->idle();
        shown->frame->idle();
        // XGetImage reads what the server holds, so the last present has to be through before the
        // capture.
        shown->frame->port()->sync();

        const Window window = Window(shown->frame->port()->nativeHandle());
        XImage* image = XGetImage(display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const PortImage expected = headlessPort->image();
        int mismatches = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Rows are stride bytes apart, which need not equal w * 4.
                const uint8_t* p = expected.pixels + y * expected.stride + x * 4;
                // The headless image stores blue, green, red. Bytes 10, 20, 30 become 0x1E140A,
                // the layout XGetPixel is compared in.
                const unsigned long want = (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0];
                // The mask leaves out the byte above the colour. Only the first four differences
                // are printed, but all are counted for the check after the loop.
                if ((XGetPixel(image, x, y) & 0xFFFFFF) != want && ++mismatches < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << XGetPixel(image, x, y)
                                  << " instead of " << want;
            }
        EXPECT_EQ(mismatches, 0);
        XDestroyImage(image);
        // Destroying the parent takes the frame's window with it, so the frame is torn down after
        // its window. The zero keeps the dead id from being used again, and the next zoom makes a
        // new parent.
        XDestroyWindow(display, parent);
        parent = 0;
        shown.reset();
    }
}

// A drag source of the test's own: offers its types, then hands over the data.
struct DragSource {
    Display* display;
    Window window;
    Window target;
    Atom enter, position, status, drop, finished, selection, actionCopy;
    std::vector<std::pair<Atom, std::string>> offers;
    bool accepted = false;
    bool gotStatus = false;
    bool gotFinished = false;
    // Stays -1 until XdndFinished arrives, which tells no answer apart from a refusal, 0.
    long finishedAccepted = -1;

    DragSource(Display* d, Window targetWindow) : display(d), target(targetWindow)
    {
        // The window is never mapped. It serves as the return address for the target's messages
        // and as owner of the selection.
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        enter = XInternAtom(d, "XdndEnter", False);
        position = XInternAtom(d, "XdndPosition", False);
        status = XInternAtom(d, "XdndStatus", False);
        drop = XInternAtom(d, "XdndDrop", False);
        finished = XInternAtom(d, "XdndFinished", False);
        selection = XInternAtom(d, "XdndSelection", False);
        actionCopy = XInternAtom(d, "XdndActionCopy", False);
        // Ownership has to be in place before the target asks for data, since the server sends
        // SelectionRequest to the owner.
        XSetSelectionOwner(d, selection, window, CurrentTime);
    }
    ~DragSource() { XDestroyWindow(display, window); }

    void send(Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        // Xdnd messages carry the sender's window in the first slot; the four arguments fill the
        // rest.
        e.xclient.data.l[0] = long(window);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        // With an empty event mask the server delivers to the client that created the target
        // window.
        XSendEvent(display, target, False, NoEventMask, &e);
        XFlush(display);
    }
    void start(int x, int y)
    {
        // XdndEnter has room for three types. Unused slots stay 0, which is None.
        long types[3] = {};
        for (size_t i = 0; i < offers.size() && i < 3; ++i)
            types[i] = long(offers[i].first);
        // The protocol version, 5, sits in the top byte. The lowest bit stays clear, which says
        // that the three slots are the whole list.
        send(enter, 5L << 24, types[0], types[1], types[2]);
        // Both coordinates share one value, x in the upper 16 bits: 30,30 is sent as 0x1E001E.
        send(position, 0, long(x) << 16 | y, CurrentTime, long(actionCopy));
    }
    void handle(XEvent& e)
    {
        if (e.type == ClientMessage && e.xclient.message_type == status) {
            gotStatus = true;
            // Bit 0 of the second slot tells whether the target would take the drop.
            accepted = e.xclient.data.l[1] & 1;
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
            gotFinished = true;
            finishedAccepted = e.xclient.data.l[1] & 1;
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // A None property tells the requestor that the conversion failed. It is replaced only
            // if the requested type was offered, after the data has been written.
            reply.xselection.property = None;
            for (const auto& [type, data] : offers)
                if (type == r.target) {
                    XChangeProperty(display, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                    reply.xselection.property = r.property;
                }
            XSendEvent(display, r.requestor, False, NoEventMask, &reply);
            XFlush(display);
        }
    }
};

TEST_F(X11Frame, DropsArriveThroughXdnd)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the final name into this array, so it cannot be a string constant.
    char pattern[] = "/tmp/orvan-drop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The expected lines hold resolved paths. Without canonical they would differ wherever /tmp is
    // itself a link.
    const fs::path dir = fs::canonical(pattern);
    const fs::path file = dir / "a b.wav";
    { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    fs::create_symlink(file, dir / "link");

    std::unique_ptr<Scene> s = openScene(1.0f);
    ASSERT_TRUE(s);
    const Atom uriList = XInternAtom(display, "text/uri-list", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom png = XInternAtom(display, "image/png", False);
    // Four entries of which two are local files: one with an escaped space, one with a host name
    // and a link to the same file. Hence a count of 2 and the same path twice.
    const std::string uris = "file://" + dir.string() + "/a%20b.wav\r\n# a comment\r\nhttp://example.org/x\r\n" +
        "file://localhost" + dir.string() + "/link\r\n";
    struct Case {
        const char* name;
        std::vector<std::pair<Atom, std::string>> offers;
        bool accepted;
        Lines expected;
    };
    // File drops log 0 and the number of paths, text logs 1 and its length in bytes: the é takes
    // two, so the word counts 6. The second case offers text first and still expects the files.
    const Case cases[] = {
        {"files, links resolved", {{uriList, uris}}, true,
            {"a drop 0 2 at 30,30 [" + file.string() + "] [" + file.string() + "]"}},
        {"files before their text", {{utf8, "not this"}, {uriList, uris}}, true,
            {"a drop 0 2 at 30,30 [" + file.string() + "] [" + file.string() + "]"}},
        {"text", {{utf8, "h\xC3\xA9llo"}}, true, {"a drop 1 6 at 30,30 [h\xC3\xA9llo]"}},
        {"nothing the kit takes", {{png, "\x89PNG"}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->log.lines.clear();
        DragSource source(display, Window(s->frame->port()->nativeHandle()));
        source.offers = c.offers;
        source.start(30, 30);
        const auto handle = [&](XEvent& e) { source.handle(e); };
        // The drop may follow only after the target has answered the position.
        ASSERT_TRUE(pumpUntil(*s->frame, [&] { return source.gotStatus; }, handle));
        EXPECT_EQ(source.accepted, c.accepted);
        source.send(source.drop, 0, CurrentTime, 0, 0);
        // The same handler also serves the data request that comes between drop and finish;
        // without it the target would get no data. A refused drop is finished too, with 0.
        ASSERT_TRUE(pumpUntil(*s->frame, [&] { return source.gotFinished; }, handle));
        EXPECT_EQ(source.finishedAccepted, c.accepted ? 1 : 0);
        EXPECT_EQ(s->presses(), c.expected);
    }
    fs::remove_all(dir);
}

TEST_F(X11Frame, TheWindowGoesWithItsParent)
{
    std::unique_ptr<Scene> s = openScene(1.0f);
    ASSERT_TRUE(s);
    XDestroyWindow(display, parent);
    parent = 0;
    // Makes the server carry out the destruction before the pump starts looking for its notice.
    XSync(display, False);
    ASSERT_TRUE(pumpUntil(*s->frame, [&] { return !s->frame->isWindowAlive(); }));
    // Gives the idle call a change that it would otherwise draw.
    s->a->setValue(0.7f);
    s->frame->idle(); // nothing to draw into, and no X error ends the process
    s.reset();
}

} // namespace
} // namespace orvan
