#pragma once
// The game from its command line to the end of its message loop: everything the executable's
// entry does once its arguments are joined. Returns the quit message's code.
int GameMain(const char* command_line);

class CMyD3DApplication;

// What the game does once the platform has passed its probe: reads the settings and the
// command line, then makes the window and its device. The result is Create's (negative when
// the window or device could not be made, the error box having been shown).
int CreateGame(CMyD3DApplication& app, const char* command_line);
