/*
 * Helpers for tests that run under an X display: a shell runner, a window lookup through xdotool,
 * and three X requests. For each request, libX11 (and libXfixes) is loaded with dlopen at every
 * call, and the display is closed and the libraries unloaded before the call returns.
 */
#include "support/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdio>
#include <sstream>

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // The exit status is discarded; only the output is returned.
        pclose(pipe);
    }
    return out;
}

unsigned long FindXWindow(const std::string& title, bool only_visible) {
    const std::string visible = only_visible ? " --onlyvisible" : "";
    // Single-quoted for the shell; a quote of the title's own closes, escapes and reopens it.
    std::string quoted;
    // For the title it's this gives it'\''s. With ^ and $ around it, xdotool matches only the
    // whole title.
    for (const char c : title) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    std::istringstream ids(RunCommand("xdotool search" + visible + " --name '^" + quoted + "$' 2>/dev/null"));
    unsigned long window = 0;
    // Only the first id printed is read; with no output, window stays 0.
    ids >> window;
    return window;
}

// libX11 is opened at run time so the tests need no link flags of their own.
bool SendWmClose(unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    // Every symbol must resolve; otherwise nothing is sent and false is returned.
    if (open_display && intern_atom && send_event && flush && close_display) {
        if (Display* display = open_display(nullptr)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            // This is the ICCCM form of a close request: a ClientMessage of type WM_PROTOCOLS
            // whose first 32-bit datum is the WM_DELETE_WINDOW atom and whose second is a
            // timestamp.
            event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(intern_atom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With no event mask, the event goes to the client that created the window. A nonzero
            // status only means the request could be formed.
            sent = send_event(display, window, False, NoEventMask, &event) != 0;
            flush(display);
            close_display(display);
        }
    }
    dlclose(x11);
    return sent;
}

bool ReadSizeHints(unsigned long window, WindowSizeHints* hints) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto get_hints = reinterpret_cast<Status (*)(Display*, Window, XSizeHints*, long*)>(dlsym(x11, "XGetWMNormalHints"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool read = false;
    if (open_display && get_hints && close_display) {
        if (Display* display = open_display(nullptr)) {
            XSizeHints size{};
            long supplied = 0;
            if (get_hints(display, window, &size, &supplied) != 0) {
                *hints = {};
                if (size.flags & PMinSize) hints->min_width = size.min_width, hints->min_height = size.min_height;
                if (size.flags & PMaxSize) hints->max_width = size.max_width, hints->max_height = size.max_height;
                read = true;
            }
            close_display(display);
        }
    }
    dlclose(x11);
    return read;
}

int PointerOpaquePixels() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xfixes = dlopen("libXfixes.so.3", RTLD_NOW);
    int opaque = -1;
    if (x11 && xfixes) {
        // Mirrors the layout of XFixesCursorImage, since no XFixes header is included. Each pixel
        // is an unsigned long holding ARGB, with alpha in bits 24 to 31.
        struct CursorImage {
            short x, y;
            unsigned short width, height, xhot, yhot;
            unsigned long cursor_serial;
            unsigned long* pixels;
            Atom atom;
            const char* name;
        };
        auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
        auto free_data = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
        auto cursor_image = reinterpret_cast<CursorImage* (*)(Display*)>(dlsym(xfixes, "XFixesGetCursorImage"));
        if (open_display && close_display && free_data && cursor_image) {
            if (Display* display = open_display(nullptr)) {
                if (CursorImage* image = cursor_image(display)) {
                    // opaque becomes 0 only once an image is obtained, so every failure before
                    // this point leaves -1.
                    opaque = 0;
                    // A 16 by 16 pointer has 256 pixels; each is counted when its alpha byte is
                    // nonzero.
                    for (size_t i = 0; i < size_t(image->width) * image->height; ++i)
                        if ((image->pixels[i] >> 24) & 0xFF) ++opaque;
                    free_data(image);
                }
                close_display(display);
            }
        }
    }
    if (xfixes) dlclose(xfixes);
    if (x11) dlclose(x11);
    return opaque;
}
