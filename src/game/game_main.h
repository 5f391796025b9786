#pragma once
// The game from its command line to the end of its message loop: everything the executable's
// entry does once its arguments are joined. Returns the quit message's code.
int GameMain(const char* command_line);
