#pragma once
// The game's record of what build is running and how it was started.
#include <cstdint>

#include "game/mod_list.h"
#include "game/mod_session.h"

class CPlayerData;

inline constexpr float kGameVersion = 1.05f;

class CGameInfo {
public:
    CGameInfo();
    ~CGameInfo();
    CGameInfo(const CGameInfo&) = delete;
    CGameInfo& operator=(const CGameInfo&) = delete;

    // Makes the executable's directory current, keeps a copy of the command line and acts on
    // its words ("-DEBUG", "-WINDOWED", without case; the first empty word ends the scan).
    void ParseCommandLine(const char* command_line);

    char st_version_line[100] = {};
    char st_version[12] = {};
    float f_version = kGameVersion;
    char st_title[100] = {};
    uint8_t b_debug = 0;
    char st_command_line[259] = {};
    // Owned.
    CPlayerData* p_player_data = nullptr;
    uint8_t b_windowed = 0;
    // The mods the start menu offers.
    CModListing mod_listing;
    // The mod that runs, if one does.
    CModSession mod_session;
    // The ids of the banner and of the start script's item (game_things.h).
    int32_t i_banner = -1;
    int32_t i_start_item = -1;
};

extern CGameInfo g_game_info;

// The other static objects of the game's source unit.
class CMap;
namespace zfx { class SoundManagerDX; }
extern CMap g_map;
extern zfx::SoundManagerDX g_sound_manager_dx;
