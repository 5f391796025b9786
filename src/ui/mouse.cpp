#include "ui/mouse.h"

#include <algorithm>

#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "world/camera.h"

CMouse::CMouse() {
    SetName("Mouse");
    SetLayer(kLayer);
}

int32_t CMouse::Click() {
    Vector3 near_point, far_point;
    // Pictures answer from the screen point alone, so a click reaches them without a camera.
    if (CCamera* camera = g_app.p_camera) {
        const int sx = int(v_pos.x), sy = int(v_pos.y);
        camera->ScreenToWorld(&near_point, sx, sy, 0.001f);
        camera->ScreenToWorld(&far_point, sx, sy, 1000.0f);
    }
    float point[2] = {v_pos.x, v_pos.y};
    const int32_t hit = PickAlongRay(p_list, near_point, far_point, -1, nullptr, 0, nullptr, point);
    if (hit) LogMsg("Clicked thing.");
    return hit;
}

void CMouse::Think() {
    const float width = std::max(float(g_app.GetScreenWidth()), 0.0f);
    const float height = std::max(float(g_app.GetScreenHeight()), 0.0f);
    float x = std::clamp(v_pos.x, 0.0f, width);
    float y = std::clamp(v_pos.y, 0.0f, height);
    if (CInput* input = g_app.p_input) {
        if (input->b_mouse_placed) {
            // Where the system pointer was reported, whatever moved it (a mouse, a tablet, a
            // virtual machine's pointer reporting positions only); movement alone moves the
            // cursor from where it stands.
            x = std::clamp(float(input->i_mouse_x), 0.0f, width);
            y = std::clamp(float(input->i_mouse_y), 0.0f, height);
        } else {
            x += float(input->i_mouse_dx);
            y += float(input->i_mouse_dy);
        }
    }
    SetScreenPos(x, y);
    if (g_app.p_input && g_app.p_input->mouse_edge[0].pressed) Click();
    CPic::Think();
}
