#pragma once
// The signals a player's system sends the game besides SIGTERM and SIGINT (which SDL turns into
// a quit request, so the game ends its own way and saves its settings):
// - SIGPIPE: output into a pipe nobody reads any more (the game's log piped into a program that
//   stopped) is no reason to end; the write fails and the game goes on.
// - SIGHUP: the terminal the game was started from went away; the game ends as on SIGTERM.
//   A SIGHUP that was ignored when the game started (nohup) stays ignored.
namespace platform {

void InstallProcessSignals();

}  // namespace platform
