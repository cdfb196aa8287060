// SPDX-License-Identifier: GPL-3.0-or-later
// bench_firstframe: starts a program and reports how long it took until its
// window was mapped and until a colour of its own first reached the screen.
//
//   bench_firstframe [--name TITLE] [--rgb RRGGBB] [--timeout SECONDS] -- PROGRAM [ARGS…]
//
// Prints one line "mapped_ms=… painted_ms=…", both counted from just before
// the fork. "Painted" is the first poll at which the window's pixels, read
// back from the X server with XGetImage, hold the colour: with no compositor
// (Xvfb and a plain window manager) that is what the screen shows. The polls
// run every millisecond, so the figures are late by at most about that plus
// one XGetImage. The program is ended with SIGTERM afterwards.
//
// Exit status: 0 measured, 1 the window did not show the colour in time,
// 2 usage or X errors.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A window that vanished between two requests is no error of ours.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool named(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// Depth first through the whole tree: the window manager reparents the
// client window into a frame of its own.
std::optional<Window> findViewable(Display* display, Window parent, const std::string& title)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (named(display, children[i], title))
            found = children[i];
        else
            found = findViewable(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// 0xRRGGBB; a type of its own, so it cannot be swapped with a window id.
struct Rgb {
    unsigned long value;
};

bool showsColour(Display* display, Window window, Rgb colour)
{
    const unsigned long rgb = colour.value;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0) return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    // The pixel value of the colour in this visual (TrueColor, 8 bits a channel).
    auto place = [](unsigned long value, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return (value & 0xff) << shift;
    };
    const unsigned long wanted = place(rgb >> 16, image->red_mask) |
                                 place(rgb >> 8, image->green_mask) | place(rgb, image->blue_mask);
    bool found = false;
    const int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (image->bits_per_pixel == 32 && image->byte_order == hostOrder) {
        // The usual 24-bit visual in the host's byte order: read the words directly.
        for (int y = 0; y < image->height && !found; ++y) {
            const char* row = image->data + std::ptrdiff_t(y) * image->bytes_per_line;
            for (int x = 0; x < image->width && !found; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, row + std::ptrdiff_t(4) * x, 4);
                found = (pixel & 0xffffff) == wanted;
            }
        }
    } else {
        for (int y = 0; y < image->height && !found; ++y)
            for (int x = 0; x < image->width && !found; ++x)
                found = XGetPixel(image, x, y) == wanted;
    }
    XDestroyImage(image);
    return found;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: bench_firstframe [--name TITLE] [--rgb RRGGBB] [--timeout SECONDS] -- "
                 "PROGRAM [ARGS...]\n");
    std::exit(2);
}

// What the bench is called with; `program` is the index of PROGRAM in argv.
struct Call {
    std::string title = "Klingelwerk";
    unsigned long rgb = 0xf5d600;  // the countdown panel's yellow, 245/214/0
    double timeout = 20;
    int program = 0;
};

Call readCall(int argc, char** argv)
{
    Call call;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) usage();
        if (arg == "--name")
            call.title = argv[++i];
        else if (arg == "--rgb")
            call.rgb = std::strtoul(argv[++i], nullptr, 16);
        else if (arg == "--timeout")
            call.timeout = std::atof(argv[++i]);
        else
            usage();
    }
    if (i >= argc) usage();
    call.program = i;
    return call;
}

// When the window was mapped and first showed the colour, in ms from
// `start`; `ended` when the program ended before.
struct Frames {
    std::optional<double> mapped;
    std::optional<double> painted;
    bool ended = false;
};

// Polls every millisecond until the colour shows, the program ends or the
// time is up.
Frames watch(Display* display, const Call& call, pid_t child, Clock::time_point start)
{
    const Window root = DefaultRootWindow(display);
    auto ms = [start] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    Frames frames;
    std::optional<Window> window;
    while (!frames.painted && ms() < call.timeout * 1000) {
        if (!window) window = findViewable(display, root, call.title);
        if (window) {
            if (!frames.mapped) frames.mapped = ms();
            if (showsColour(display, *window, Rgb{call.rgb})) frames.painted = ms();
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            frames.ended = true;
            return frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    const Call call = readCall(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_firstframe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    if (findViewable(display, DefaultRootWindow(display), call.title)) {
        std::fprintf(stderr, "bench_firstframe: a window \"%s\" is already shown\n",
                     call.title.c_str());
        return 2;
    }

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[call.program], argv + call.program);
        std::perror("bench_firstframe: exec");
        _exit(127);
    }
    const Frames frames = watch(display, call, child, start);
    if (frames.ended) {
        std::fprintf(stderr, "bench_firstframe: the program ended before its first frame\n");
        return 1;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!frames.painted) {
        std::fprintf(stderr, "bench_firstframe: no frame within %.0f s\n", call.timeout);
        return 1;
    }
    std::printf("mapped_ms=%.1f painted_ms=%.1f\n", *frames.mapped, *frames.painted);
    return 0;
}
