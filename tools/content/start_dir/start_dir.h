#pragma once
// The game's context moves the working directory to the executable's before main runs, which is
// the game's rule for finding its data. A tool linked with it takes its paths from where it was
// run instead: the directory is remembered before any other static constructor runs, and the
// tool goes back to it first thing in main.

// False (with a line on stderr) when the directory the tool was started in cannot be entered
// again; the tool should stop, since every relative path it was given would name another file.
bool ReturnToStartDirectory(const char* tool_name);
// The directory the tool was started in ("" when it could not be told).
const char* StartDirectory();
