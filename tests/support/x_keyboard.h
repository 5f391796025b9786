#pragma once
// Keys pressed through the XTest extension of an X server: the server takes them for its own
// keyboard's, so they reach the focused window, and whatever reads that window's keyboard, as
// typed keys do (unlike events sent to a window, which a program can tell apart). libX11 and
// libXtst are opened at run time, so tests need no link flags of their own.
#include <set>
#include <string>

class XTestKeyboard {
public:
    // Connects to the display (":N"); Ok() tells whether it has XTest.
    explicit XTestKeyboard(const std::string& display);
    // Lets go of every key still held, then disconnects.
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool Ok() const { return display_ != nullptr; }
    // Presses or releases the key of an X keysym (XK_Up, XK_Return, ...) when it is not so
    // already; false when the key could not be sent.
    bool Hold(unsigned long keysym, bool held);
    void ReleaseAll();
    // Returns once the server has taken every key sent so far and passed it on to the window
    // that has the focus.
    void Sync();
    bool Holding(unsigned long keysym) const { return held_.count(keysym) != 0; }

private:
    struct Api;
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Api* api_ = nullptr;
    void* display_ = nullptr;
    std::set<unsigned long> held_;
};
