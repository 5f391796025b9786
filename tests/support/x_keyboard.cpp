/*
 * Sends key presses and releases through XTest. The constructor looks up the libX11 and libXtst
 * functions into an Api table and connects, Hold sends keys and records which are down, and the
 * destructor releases those keys before disconnecting.
 */
#include "support/x_keyboard.h"

#include <dlfcn.h>

#include <vector>

namespace {

using Display = void;
using OpenDisplay = Display* (*)(const char*);
using CloseDisplay = int (*)(Display*);
using Flush = int (*)(Display*);
using SyncDisplay = int (*)(Display*, int);
using KeysymToKeycode = unsigned char (*)(Display*, unsigned long);
using QueryExtension = int (*)(Display*, int*, int*, int*, int*);
using FakeKeyEvent = int (*)(Display*, unsigned int, int, unsigned long);

template <class F>
F Symbol(void* library, const char* name) {
    // A missing library gives null pointers, which make Complete() false.
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

struct XTestKeyboard::Api {
    OpenDisplay open_display = nullptr;
    CloseDisplay close_display = nullptr;
    Flush flush = nullptr;
    SyncDisplay sync = nullptr;
    KeysymToKeycode keysym_to_keycode = nullptr;
    QueryExtension query_extension = nullptr;
    FakeKeyEvent fake_key_event = nullptr;

    bool Complete() const {
        return open_display && close_display && flush && sync && keysym_to_keycode && query_extension &&
               fake_key_event;
    }
};

XTestKeyboard::XTestKeyboard(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    api_ = new Api;
    api_->open_display = Symbol<OpenDisplay>(x11_, "XOpenDisplay");
    api_->close_display = Symbol<CloseDisplay>(x11_, "XCloseDisplay");
    api_->flush = Symbol<Flush>(x11_, "XFlush");
    api_->sync = Symbol<SyncDisplay>(x11_, "XSync");
    api_->keysym_to_keycode = Symbol<KeysymToKeycode>(x11_, "XKeysymToKeycode");
    api_->query_extension = Symbol<QueryExtension>(xtst_, "XTestQueryExtension");
    api_->fake_key_event = Symbol<FakeKeyEvent>(xtst_, "XTestFakeKeyEvent");
    // Any early return leaves display_ null, so Ok() is false and Hold returns false.
    if (!api_->Complete()) return;
    display_ = api_->open_display(display.c_str());
    if (!display_) return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!api_->query_extension(display_, &event_base, &error_base, &major, &minor)) {
        api_->close_display(display_);
        display_ = nullptr;
    }
}

XTestKeyboard::~XTestKeyboard() {
    if (display_) {
        // Keys are released while the connection is still open, so none stays down on the server
        // after the test.
        ReleaseAll();
        api_->close_display(display_);
    }
    delete api_;
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
}

bool XTestKeyboard::Hold(unsigned long keysym, bool held) {
    if (!display_) return false;
    // If the key is already in that state, nothing is sent, so repeated presses do not reach the
    // server.
    if (Holding(keysym) == held) return true;
    const unsigned int keycode = api_->keysym_to_keycode(display_, keysym);
    // Keycode 0 means the keysym has no key in the server's keyboard map. The last argument, 0,
    // sends the event without delay.
    if (keycode == 0 || !api_->fake_key_event(display_, keycode, held ? 1 : 0, 0)) return false;
    // Sent at once: the game reads its keyboard at its next message pump, not at ours.
    api_->flush(display_);
    if (held)
        held_.insert(keysym);
    else
        held_.erase(keysym);
    return true;
}

void XTestKeyboard::ReleaseAll() {
    // Copied first because Hold erases from held_ while the loop runs.
    const std::vector<unsigned long> keys(held_.begin(), held_.end());
    for (unsigned long keysym : keys) Hold(keysym, false);
    Sync();
}

void XTestKeyboard::Sync() {
    if (display_) api_->sync(display_, 0);
}
