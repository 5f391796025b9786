#pragma once
// The message box drawn with Xlib itself, in the screen's own black and white, so that its text
// and buttons show on a screen of any depth (a palette screen of 8 bits too). Its loop serves
// what every loop of the game serves: a button, Enter, Escape, the close box, and a quit request
// (SIGTERM, SIGINT or SIGHUP while SDL runs), which ends it as Escape does and stays queued for
// the game's own loop.
#include <string>
#include <vector>

namespace platform {

struct XMessageBoxRequest {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;  // left to right; the first is Enter's
    int escape_button = 0;             // the index Escape, the close box and a quit answer with
};

// The index of the button that answered; -1 when no box could be shown (no X display).
int ShowXMessageBox(const XMessageBoxRequest& request);

}  // namespace platform
