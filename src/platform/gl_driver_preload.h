#pragma once
// The GL driver is the largest library a start loads: the vendor's GLX library and, on Mesa,
// its DRI driver with LLVM under it, whose mapping and relocation cost as much CPU as the rest of
// the window's start. The probe has it loaded on a thread of its own while SDL starts video on
// the main thread; when SDL then loads the driver for its own display connection, the loader
// finds it in memory.
//
// The thread asks GLX, over a display connection of its own, for the extensions of the default
// screen: that loads the very driver that screen is served by, as SDL's own query does a moment
// later. Nothing it makes is used; its connection is closed once the main thread's driver is
// loaded, so the driver is never unloaded in between.
namespace platform {

// Starts the loading, once a run, on an X display that SDL will use (later calls, a run without
// one, and one under an address-space limit, do nothing). Must come before SDL starts video.
void BeginLoadingGlDriver();

// Whether the loading was begun, with Xlib made ready for threads before SDL started video (other
// threads that draw beside the game's use that: draw_warm_up.h).
bool GlDriverLoadingBegan();

// Waits for the loading to end and closes its connection. Call it once the main thread has made
// its GL context (or has failed to). True when the thread had the driver loaded; false when
// nothing was begun, or the thread found no display or no GLX on it.
bool EndLoadingGlDriver();

}  // namespace platform
