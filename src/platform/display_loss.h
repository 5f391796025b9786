#pragma once
// The X server going away under the game. Xlib ends the process from inside whatever call
// found the connection broken, so nothing of the game's ordinary way out (the window's close,
// the release of every object) can run; the handler set here runs instead, just before the
// process ends with status 1. It must not use the display.
namespace platform {

using DisplayLostHandler = void (*)(const char* display_name);

void SetDisplayLostHandler(DisplayLostHandler handler);
// Puts the handler in Xlib's place once SDL has connected to an X server (called by StartVideo).
void WatchDisplayLoss();

}  // namespace platform
