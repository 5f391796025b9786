#pragma once
// Runs the real game as a child process the way a player would start it, with message boxes
// answered from the log, no browser and SDL's disk driver standing in for a sound card (the
// dummy driver counts as no device, which the error log would report).
#include <sys/types.h>

#include <string>
#include <vector>

// Starts build/pellovar/pellovar with the arguments; its sound goes to audio_file. The child's
// pid, or -1.
pid_t StartGameProcess(const std::vector<std::string>& args, const std::string& audio_file);
// The same with the game executable at `exe` (a GameCopy's), and the environment changed after
// that: "NAME=VALUE" sets a variable, "NAME" removes it. With an `output_fd`, the game's stdout
// and stderr go there. The game starts with the signals of `ignored_signals` ignored, as `nohup`
// starts a program with SIGHUP ignored, and every other signal as a terminal leaves it.
pid_t StartGameProcessFrom(const std::string& exe, const std::vector<std::string>& args,
                           const std::string& audio_file, const std::vector<std::string>& env = {},
                           int output_fd = -1, const std::vector<int>& ignored_signals = {});

// Waits up to `seconds` for the child to end; false when it is still running.
bool WaitForExit(pid_t pid, int seconds, int* status);

// The peak resident memory of the process so far, in kB; 0 when it cannot be read.
long PeakResidentKb(pid_t pid);
