#pragma once
// The game's end when memory runs out: an allocation of its own that cannot be met writes one
// line in errors.txt, saves the settings and ends the process with a failure status, instead
// of an abort that leaves nothing said.

// The exit status of that end.
inline constexpr int kOutOfMemoryExitStatus = 3;

// Keeps a reserve for the end and makes EndOutOfMemory the handler of failed allocations.
void InstallOutOfMemoryHandler();
// What a failed allocation comes to once the handler is installed: the reserve is given back
// so that the line and the settings can be written, and the process ends.
[[noreturn]] void EndOutOfMemory();
