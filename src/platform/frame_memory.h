#pragma once
// How the heap treats the memory a frame's drawing frees.
//
// Mesa's software renderer bins each frame's triangles, with their plane equations and states,
// into 64 KiB blocks on the heap and frees them once the frame is drawn: several megabytes a
// frame when many particles are drawn. With glibc's defaults the freed top of the heap goes back
// to the system at once, and the next frame grows the heap again and faults every page of it in
// (zeroed by the kernel) - a third of the main thread's time in a frame of 20,000 particles.

namespace platform {

// The heap keeps up to 32 MiB freed at its top, and blocks below 4 MiB come from the heap (the
// bounds glibc's own adaptive thresholds reach). Idempotent; the device calls it when made.
void KeepFrameMemoryInHeap();

}  // namespace platform
