/*
 * Plays the host of a plug-in editor in an X11 window of its own. It loads the plug-in and its
 * state, maps the window, runs the extra open/close rounds, and then keeps the editor open through
 * the idle calls, the drags, the chunk files and the screenshot. That order lets the saved chunks
 * and the picture show the result of the drags. Every round shares one idle step, which also
 * empties the X event queue.
 */
#include "gui/PngWriter.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/ProgramFile.h"
#include "tools/testhost/cli/Commands.h"
#include "tools/testhost/cli/DragGesture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace orvan::testhost::cli {

namespace {

// In microseconds, so at most about fifty rounds a second.
constexpr useconds_t kIdlePause = 20000; // between idle calls, as a DAW's GUI timer

// Lets unique_ptr close the connection on every way out of runEdit, exceptions included.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// What the window shows, children included, as B, G, R, A pixels into a PNG file.
bool saveWindow(Display* display, Window window, int width, int height, const std::string& path)
{
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The mask picks the colour's bits and the shift brings them down to bit 0: with a red
            // mask of 0xFF0000, pixel 0x123456 gives red 0x12. The test for zero also keeps
            // __builtin_ctzl from being called with an empty mask, for which it has no defined
            // result.
            out[0] = uint8_t(p & image->blue_mask ? (p & image->blue_mask) >> __builtin_ctzl(image->blue_mask) : 0);
            out[1] = uint8_t(p & image->green_mask ? (p & image->green_mask) >> __builtin_ctzl(image->green_mask) : 0);
            out[2] = uint8_t(p & image->red_mask ? (p & image->red_mask) >> __builtin_ctzl(image->red_mask) : 0);
            // The window's pixels need not carry alpha, so the picture is made opaque.
            out[3] = 255;
        }
    XDestroyImage(image);
    return writePng(path.c_str(), PixelView{pixels.data(), width, height, width * 4});
}

} // namespace

int runEdit(const Options& options)
{
    std::vector<DragGesture> drags;
    // Parsed before the plug-in is loaded, so a malformed drag ends the command before a window
    // appears.
    for (const std::string& drag : options.drags)
        drags.push_back(parseDragGesture(drag));
    HostConfig config;
    std::string error;
    auto plugin = Plugin::load(options.plugin, config, &error);
    if (!plugin)
        throw std::runtime_error(error);
    if (!(plugin->effect()->flags & vst::effFlagsHasEditor))
        throw std::runtime_error("the plug-in has no editor");
    // Starts as null so that a plug-in which leaves the pointer alone is caught below, along with
    // an empty or inverted rectangle.
    vst::ERect* rect = nullptr;
    plugin->dispatch(vst::effEditGetRect, 0, 0, &rect);
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        throw std::runtime_error("the editor gives no size");
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // A project's state, and notes that sound while the editor is shown, as in a DAW.
    plugin->setSampleRate(float(options.rate));
    plugin->setBlockSize(options.block);
    // The second argument is true for a preset, hence the negation of --bank.
    if (!options.chunk.empty())
        plugin->setChunk(readBinaryFile(options.chunk), !options.bank);
    const bool playing = !options.notes.empty();
    // Without notes no audio is processed here, so the plug-in is not resumed. No note-off is
    // sent, so a length given with --note has no effect on this command.
    if (playing) {
        plugin->resume();
        for (const HeldNote& note : options.notes)
            plugin->noteOn(0, note.key, note.velocity);
    }

    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        throw std::runtime_error("cannot open the X display");
    Display* d = display.get();
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(width), unsigned(height), 0, 0,
                                              BlackPixel(d, DefaultScreen(d)));
    XStoreName(d, window, plugin->effectName().c_str());
    // This mask brings the MapNotify that the loop below waits for; without it XNextEvent would
    // block for good.
    XSelectInput(d, window, StructureNotifyMask);
    XMapWindow(d, window);
    // XGetImage needs a viewable window, and the editor should open in one that is already mapped.
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    // XSync waits until the server has handled the requests sent so far. The events that arrive on
    // this connection are read and dropped, so the queue does not grow.
    const auto idle = [&] {
        plugin->dispatch(vst::effEditIdle);
        XSync(d, False);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    };
    // Opens and closes the editor in the same parent window, which shows whether it can be opened
    // again after a close.
    for (int round = 0; round < options.cycles; ++round) {
        plugin->dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(window));
        idle();
        plugin->dispatch(vst::effEditClose);
    }
    plugin->dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(window));
    for (int i = 0; i < options.idles; ++i) {
        if (playing)
            plugin->processBlock(options.block);
        idle();
        usleep(kIdlePause);
    }
    // From here on failures are noted instead of thrown, so the editor is still closed and the
    // checks are still reported.
    int status = 0;
    for (const DragGesture& drag : drags) {
        std::printf("drag %d %d %d\n", drag.x, drag.y, drag.dy);
        if (!performDrag(d, window, drag, *plugin, idle)) {
            std::fprintf(stderr, "orvan-host: the X server has no test extension for --drag\n");
            status = 1;
            break;
        }
    }
    if (!options.saveChunks.empty()) { // what the drags left in the plug-in's state
        writeBinaryFile(options.saveChunks + ".preset", plugin->getChunk(true));
        writeBinaryFile(options.saveChunks + ".bank", plugin->getChunk(false));
    }
    if (!options.screenshot.empty() && !saveWindow(d, window, width, height, options.screenshot)) {
        std::fprintf(stderr, "orvan-host: cannot write %s\n", options.screenshot.c_str());
        status = 1;
    }
    std::printf("editor %dx%d, %d open/close rounds, %d idle calls%s%s\n", width, height, options.cycles, options.idles,
                options.screenshot.empty() ? "" : ", screenshot ", options.screenshot.c_str());
    // The editor lives inside this window, so it is closed before its parent is destroyed.
    plugin->dispatch(vst::effEditClose);
    XDestroyWindow(d, window);
    XSync(d, False);
    return reportChecks(*plugin) ? 1 : status;
}

} // namespace orvan::testhost::cli
