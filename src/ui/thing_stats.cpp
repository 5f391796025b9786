/*
 * Draws a debug overlay of frame, device and camera statistics with fast font 0, and answers hot
 * keys each Think. Think reads key presses from the app's input: F11, F9 and F8 log sound, script,
 * resource and sort-level listings. Ctrl+H adds or removes the tile grid thing, and Ctrl+F toggles
 * b_shown, which Render checks before drawing anything.
 */
#include "ui/thing_stats.h"

#include <cstdio>

#include "scene/manager.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "shell/input.h"
#include "shell/log.h"
#include "sound/sound_manager.h"
#include "ui/thing_font.h"
#include "world/camera.h"
#include "world/grid_tile.h"

CThingStats::CThingStats() {
    i_sort_level = kSortLevel;
    SetName("Stats");
}

void CThingStats::ToggleTileGrid() {
    if (!p_list) return;
    // An existing grid is only marked for killing, so the list removes it; the next Ctrl+H then
    // adds a fresh one.
    if (CThing* grid = p_list->FindByName("TILEGRID")) {
        grid->b_kill = 1;
        return;
    }
    auto* grid = new CGridTile;
    // A refused add returns -1 and the list never took the grid, so it is deleted here.
    if (p_list->AddThing(grid) == -1) {
        delete grid;
        return;
    }
    // The grid joins after the device already exists, so it is handed the creation event to build
    // its device objects now.
    grid->OnDeviceCreated();
}

void CThingStats::Think() {
    CInput* input = g_app.p_input;
    if (!input) return;
    if (input->KeyPressed(kKeyF11)) {
        if (g_app.zfxSound)
            LogMsg("Currently there are %d sound instances running.", g_app.zfxSound->GetInstanceCount());
        else
            LogMsg("Sound not initted, can't list sounce resources.");
        if (CScriptEngine* engine = g_app.p_script_engine) {
            LogMsg("Currently %d scripts running.", engine->CountActiveScripts());
            engine->LogScripts();
        }
    }
    if (input->KeyPressed(kKeyF9) && g_app.p_manager) g_app.p_manager->ListResources();
    if (input->KeyPressed(kKeyF8) && p_list) p_list->DumpSortLevels();
    const bool ctrl = input->KeyHeld(kKeyLeftCtrl);
    if (ctrl && input->KeyPressed(kKeyH) && g_app.i_host_id == 1) ToggleTileGrid();
    if (ctrl && input->KeyPressed(kKeyF)) b_shown = !b_shown;
}

void CThingStats::Render() {
    CThingFont* fonts = g_app.p_thing_font;
    CD3DApplication* app = g_app.p_application;
    if (!b_shown || !fonts || !app) return;
    // FPS-only mode draws one line at y 1. The full view draws frame stats at y 0, device stats at
    // y 20, and the camera position 20 pixels above the bottom edge.
    if (b_fps_only) {
        char text[64];
        snprintf(text, sizeof text, "FPS: %.2f", double(app->f_fps));
        fonts->DrawFastText(0, 2, 1, kTextColor, text);
        return;
    }
    fonts->DrawFastText(0, 2, 0, kTextColor, app->st_frame_stats);
    fonts->DrawFastText(0, 2, 20, kTextColor, app->st_device_stats);
    if (CCamera* camera = g_app.p_camera) {
        char text[128];
        snprintf(text, sizeof text, "Pos is X: %.3f Y: %.3f Z: %.3f", double(camera->v_pos.x),
                 double(camera->v_pos.y), double(camera->v_pos.z));
        fonts->DrawFastText(0, 2, float(g_app.GetScreenHeight() - 20), kTextColor, text);
    }
}
