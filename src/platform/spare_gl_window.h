#pragma once
// The hidden GL window the start-up probe makes to see that GL runs, kept rather than dropped:
// the display's capabilities are read from its context and the game's window is this window
// shown. A software renderer pays for every window and context it makes, and the start made
// three of each for the one the game draws in.
#include <string>

struct SDL_Window;

namespace platform {

// The GL attributes every window of the game is made with: 2.1, double-buffered, 8 bits a
// colour channel, a 24-bit depth buffer or none.
void SetGlWindowAttributes(bool depth_buffer);

struct SpareGlWindow {
    SDL_Window* window = nullptr;
    void* context = nullptr;  // an SDL_GLContext, current after it was made
    bool depth_buffer = false;
};

// Makes the hidden spare window and its context unless one is kept: with a depth buffer when the
// display gives one, else without. False, with what could not be made in *error ("a GL window:
// ..." or "an OpenGL 2.1 context: ..."), when no 2.1 context can be had at all. Video must be
// started.
bool KeepSpareGlWindow(std::string* error);

// The kept window, still kept; null when there is none.
const SpareGlWindow* PeekSpareGlWindow();

// Hands the kept window over when its depth buffer is the one asked for; the caller owns it
// then. Otherwise the kept one, which no window of the run will be made of, is destroyed and the
// record is empty.
SpareGlWindow TakeSpareGlWindow(bool depth_buffer);

}  // namespace platform
