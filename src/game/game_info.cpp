/*
 * Defines the game's static objects and the record of the running build. The constructor fills the
 * version texts and the title and makes the player data; the destructor frees it. ParseCommandLine
 * switches to the executable's directory and sets the debug and windowed flags from the command
 * line's words.
 */
#include "game/game_info.h"

#include <cstdio>
#include <string>

#include "game/player_data.h"
#include "platform/paths.h"
#include "scene/thing_list.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "shell/text_parse.h"
#include "sound/sound_manager.h"
#include "world/map.h"

// The game's static objects, constructed in this order and destroyed in the reverse: only
// within one source file is the order of construction fixed.
CInput g_input;
CThingList g_thing_list;
CMap g_map;
CSettings g_settings;
zfx::SoundManagerDX g_sound_manager_dx;
// Constructed last, so it is destroyed first, before the objects above it.
CGameInfo g_game_info;

CGameInfo::CGameInfo() {
    // With the default version 1.05 both texts begin "V1.05"; snprintf cuts a longer text to its
    // buffer and keeps it terminated.
    std::snprintf(st_version_line, sizeof st_version_line, "V%.2f - Compiled %s at %s.", double(f_version), __DATE__,
                  __TIME__);
    std::snprintf(st_version, sizeof st_version, "V%.2f", double(f_version));
    CopyText(st_title, sizeof st_title, "Pellovar");
    p_player_data = new CPlayerData;
}

CGameInfo::~CGameInfo() {
    delete p_player_data;
    p_player_data = nullptr;
}

void CGameInfo::ParseCommandLine(const char* command_line) {
    ChdirToExeDir();
    CopyText(st_command_line, sizeof st_command_line, command_line ? command_line : "");
    if (!st_command_line[0]) return;
    // At most the first 19 words are read.
    for (int32_t n = 1; n <= 19; ++n) {
        char word[100];
        GetField(st_command_line, n, ' ', word, sizeof word);
        if (!word[0]) break;
        if (platform::EqualNoCase(word, "-DEBUG")) {
            // The old debug.txt is removed before debug logging is switched on, so the log starts
            // fresh.
            platform::RemoveFile(LogDirectory() + "debug.txt");
            b_debug = 1;
            SetLogDebugMode(true);
            LogMsg("Game started in debug mode.");
        } else if (platform::EqualNoCase(word, "-WINDOWED")) {
            b_windowed = 1;
            LogMsg("Game started in windowed mode. (-windowed parm)");
        }
    }
}
