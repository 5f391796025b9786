#pragma once
// Finding and driving windows on the X display a test runs under, through the shell's tools
// (xdotool).
#include <string>

// What a shell command writes to its standard output ("" when it cannot be started).
std::string RunCommand(const std::string& command);

// The id of the first window titled exactly `title` (shown ones only when asked), found with
// xdotool; 0 when there is none.
unsigned long FindXWindow(const std::string& title, bool only_visible);

// Sends the window the WM_DELETE_WINDOW request a window manager sends when its close box is
// clicked; false when it could not be sent.
bool SendWmClose(unsigned long window);
