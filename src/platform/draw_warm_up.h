#pragma once
// A renderer that builds code for each program in each state, the first time it draws so, makes
// the first frame wait for all of that code when its shader cache is empty (a player's first
// start, or the first after a driver update): Mesa's software renderer compiles each with LLVM,
// 50 to 250 ms apiece, and the game's first frame meets some forty of them. So the start has the
// set-ups its first frame draws with (draw_set_up.h, listed in the game's data) drawn
// beforehand, on threads and contexts of their own, while the main thread goes on with its
// start: what they build lands in the driver's shader cache, where the main thread's first
// frame finds it.
//
// The threads share nothing with the game but that cache and its display connection (Xlib made
// ready for threads before SDL opened it). Each draws with a device of its own (gl_device.h) on
// a context of its own, of the window's pixel format, on stand-in textures of the sizes and
// formats listed (set_up_replay.h). The first draws the list in order; the others take runs of
// it ahead of the first, so that most of what the first draws is in the cache already. The main
// thread's draws of listed set-ups wait until the first thread has drawn them. Where the cache is
// warm, the first thread's first draw takes next to none of its time, and all of them stop.
#include <cstddef>
#include <vector>

#include "platform/draw_set_up.h"

namespace platform {

// Starts drawing `set_ups` in the pixel format of the GL context current on this thread, which
// is the thread the game draws on. Does nothing without such a context on an X display whose
// Xlib was made ready for threads (BeginLoadingGlDriver), under an address-space limit
// (address_space.h), or when a warm-up has run already in this process.
void BeginWarmingUp(std::vector<DrawSetUp> set_ups);

// Has the threads stop after the draw each is at and waits for them: before the display
// connection closes. Also done when the process exits.
void EndWarmingUp();

// How many of the set-ups the first thread has drawn so far.
size_t SetUpsWarmedUp();

}  // namespace platform
