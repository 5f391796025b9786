/*
 * Defines the global application context. Its constructor moves to the executable's directory
 * before Init resets the step and camera state. The screen size is read from the application's
 * back buffer and is 0 while there is no application. RecentreForScreen shifts a position by half
 * of any change in screen size.
 */
#include "shell/app_context.h"

#include "shell/d3d_application.h"
#include "shell/file_helpers.h"

CAppContext g_app;

CAppContext::CAppContext() {
    ChdirToExeDir();
    Init();
}

void CAppContext::Init() {
    i_mesh_lod = 10;
    i_step_count = 0;
    f_step_accumulator = 0;
    p_camera = nullptr;
    b_engine_running = false;
    b_reset_frame_timer = false;
}

int32_t CAppContext::GetScreenWidth() const {
    return p_application ? int32_t(p_application->back_buffer_desc.width) : 0;
}

int32_t CAppContext::GetScreenHeight() const {
    return p_application ? int32_t(p_application->back_buffer_desc.height) : 0;
}

bool RecentreForScreen(float position[2], int32_t old_width, int32_t old_height) {
    const int32_t width = g_app.GetScreenWidth();
    const int32_t height = g_app.GetScreenHeight();
    if (width == old_width && height == old_height) return false;
    // The halving is integer division before the conversion to float. A width going from 800 to
    // 1025 shifts by 112, not 112.5, and a screen that shrinks gives a negative shift.
    position[0] += float((width - old_width) / 2);
    position[1] += float((height - old_height) / 2);
    return true;
}
