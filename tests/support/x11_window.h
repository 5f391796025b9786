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

// The sizes a window manager may give the window, as the window asks for them (WM_NORMAL_HINTS);
// a bound the window does not set stays 0 (min) or the largest int (max).
struct WindowSizeHints {
    int min_width = 0, min_height = 0;
    int max_width = 0x7FFFFFFF, max_height = 0x7FFFFFFF;
};
// False when the window's hints could not be read.
bool ReadSizeHints(unsigned long window, WindowSizeHints* hints);

// How many pixels of the pointer's image the X server shows now are not see-through (XFixes);
// 0 for an invisible pointer, -1 when it cannot be told.
int PointerOpaquePixels();
