#pragma once
// The one global application context: through it every part of the engine finds the device,
// the application, the thing list, the managers and the step state.
#include <cstdint>

#include "shell/mod_info.h"

namespace platform { class Device; }
namespace zfx { class SoundManagerDX; }
class CD3DApplication;
class CInput;
class CCamera;
class CTerrain;
class CManager;
class CMap;
class CItemManager;
class CGridTile;
class CThingFont;
class CBuildingManager;
class CEntMower;
class CScriptEngine;
class CThingList;
class CConsole;
class CWeather;
class CLogListener;
class CCameraView;
class CTextDrawer;

// The fixed logic step in seconds.
inline constexpr float g_step = 0.01f;

class CAppContext {
public:
    CAppContext();
    ~CAppContext() = default;
    CAppContext(const CAppContext&) = delete;
    CAppContext& operator=(const CAppContext&) = delete;

    void Init();
    int32_t GetScreenWidth() const;
    int32_t GetScreenHeight() const;

    int32_t i_step_count = 0;
    float f_step_accumulator = 0;
    platform::Device* p_device = nullptr;
    CD3DApplication* p_application = nullptr;
    CInput* p_input = nullptr;
    CCamera* p_camera = nullptr;
    CTerrain* p_terrain = nullptr;
    CManager* p_manager = nullptr;
    CMap* p_map = nullptr;
    CItemManager* p_item_manager = nullptr;
    CGridTile* p_grid_tile = nullptr;
    CThingFont* p_thing_font = nullptr;
    CBuildingManager* p_building_manager = nullptr;
    CEntMower* p_player_mower = nullptr;
    CScriptEngine* p_script_engine = nullptr;
    zfx::SoundManagerDX* zfxSound = nullptr;
    int32_t i_mesh_lod = 10;
    bool b_engine_running = false;
    CThingList* p_thing_list = nullptr;
    CConsole* p_console = nullptr;
    int32_t i_pause_level = 0;
    int32_t i_host_id = 0;
    bool b_reset_frame_timer = false;
    CWeather* p_weather = nullptr;
    int32_t i_pic_input_count = 0;
    CModInfo mod_info;

    // Receives every log line: the console while it exists, or a tool that prints the log.
    CLogListener* p_log_listener = nullptr;

    // The camera as the scene reads it (set by the camera's CCameraView base while it lives).
    CCameraView* p_camera_view = nullptr;
    // Draws text into textures: the font thing while it lives.
    CTextDrawer* p_text_drawer = nullptr;
};

extern CAppContext g_app;

// Moves a position laid out for a screen of old_width x old_height so it stays centred on the
// current screen; false (and nothing changed) when the screen has that size.
bool RecentreForScreen(float position[2], int32_t old_width, int32_t old_height);
