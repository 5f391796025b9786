#include "support/x11_window.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <sstream>

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

unsigned long FindXWindow(const std::string& title, bool only_visible) {
    const std::string visible = only_visible ? " --onlyvisible" : "";
    std::istringstream ids(RunCommand("xdotool search" + visible + " --name '^" + title + "$' 2>/dev/null"));
    unsigned long window = 0;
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
    if (open_display && intern_atom && send_event && flush && close_display) {
        if (Display* display = open_display(nullptr)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(intern_atom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            sent = send_event(display, window, False, NoEventMask, &event) != 0;
            flush(display);
            close_display(display);
        }
    }
    dlclose(x11);
    return sent;
}
