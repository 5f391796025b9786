/*
 * Builds a visual's world matrix, keeps its parent and look-at links, and sets device states
 * around drawing. Each link is mirrored in the target's follower list, so whichever side is
 * destroyed first clears the other. Render puts back the fill mode and lighting that
 * ApplyRenderStates changed.
 */
#include "scene/visual.h"

#include <algorithm>
#include <cmath>

#include "platform/device.h"
#include "scene/camera_view.h"
#include "shell/app_context.h"
#include "shell/render_helpers.h"

namespace {

using platform::kTwoPi;

Matrix Scaling(const Vector3& s) { return platform::MatrixScaling(s.x, s.y, s.z); }
Matrix RotX(float a) { return platform::MatrixRotationX(a); }
Matrix RotY(float a) { return platform::MatrixRotationY(a); }
Matrix RotZ(float a) { return platform::MatrixRotationZ(a); }
Matrix Translation(const Vector3& t) { return platform::MatrixTranslation(t.x, t.y, t.z); }

}  // namespace

CVisual::CVisual() = default;

CVisual::~CVisual() {
    // Whoever follows this visual loses the link before it goes.
    const std::vector<CVisual*> followers = m_followers;
    for (CVisual* follower : followers) follower->OnVisualDeleted(this);
    // Removes this visual from its targets' follower lists, so they keep no pointer to it.
    if (p_parent) Unlink(p_parent);
    if (p_look_at) Unlink(p_look_at);
}

void CVisual::Link(CVisual* target) {
    // A visual that is both parent and look-at target is pushed twice. Unlink erases only the
    // first match, so each link removes just its own entry.
    if (target) target->m_followers.push_back(this);
}

void CVisual::Unlink(CVisual* target) {
    if (!target) return;
    auto& list = target->m_followers;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
}

void CVisual::FollowParent() {
    // Only the position is taken from the parent. Heading and scale stay this visual's own. Think
    // checks that p_parent is set before calling this.
    v_pos = p_parent->v_pos;
    UpdateWorldMatrix();
}

void CVisual::Render() {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    // A fill mode of 3, the default, leaves the device's fill mode untouched here and in
    // ApplyRenderStates.
    if (i_fill_mode != 3) device->SetRenderState(platform::RenderState::FillMode, platform::FillMode::Solid);
    if (b_no_lighting) device->SetRenderState(platform::RenderState::Lighting, true);
}

void CVisual::ApplyRenderStates() {
    if (platform::Device* device = g_app.p_device) {
        if (i_fill_mode != 3) device->SetRenderState(platform::RenderState::FillMode, uint32_t(i_fill_mode));
        if (b_no_lighting) device->SetRenderState(platform::RenderState::Lighting, false);
    }
    if (b_rebuild_matrix) UpdateWorldMatrix();
}

void CVisual::SetScale(float x, float y, float z) { v_scale = Vector3(x, y, z); }
void CVisual::SetScaleUniform(float s) { v_scale = Vector3(s, s, s); }
void CVisual::SetOffset(float x, float y, float z) { v_offset = Vector3(x, y, z); }

void CVisual::SetBaseRotation(float y_angle, float x_angle) { mat_base = RotY(y_angle) * RotX(x_angle); }

void CVisual::SetParent(CVisual* parent) {
    if (parent == this) parent = nullptr;  // following itself would never move
    if (p_parent) Unlink(p_parent);
    p_parent = parent;
    Link(p_parent);
    if (parent) {
        // fmod keeps the sign: 7.0 becomes about 0.717 and -7.0 about -0.717, so headings stay
        // within plus or minus 2 pi.
        parent->f_dir = std::fmod(parent->f_dir, kTwoPi);
        parent->f_target_dir = std::fmod(parent->f_target_dir, kTwoPi);
    }
    f_dir = std::fmod(f_dir, kTwoPi);
    f_target_dir = std::fmod(f_target_dir, kTwoPi);
}

void CVisual::SetLookAt(CVisual* target) {
    if (target == this) target = nullptr;
    if (p_look_at) Unlink(p_look_at);
    p_look_at = target;
    Link(p_look_at);
}

void CVisual::OnVisualDeleted(CVisual* gone) {
    if (!gone) return;
    if (gone == p_parent) SetParent(nullptr);
    if (gone == p_look_at) SetLookAt(nullptr);
}

void CVisual::UpdateWorldMatrix() {
    mat_world = mat_base;
    // A nonzero script tilt replaces the tilt and roll path, turning only about x and then y.
    if (f_script_tilt != 0) {
        mat_rot_x = RotX(f_script_tilt);
        mat_rot_y = RotY(f_direction);
        mat_world = mat_world * Scaling(v_scale) * mat_rot_x * mat_rot_y;
    } else {
        mat_rot_y = RotY(f_direction);
        mat_rot_z = RotZ(f_roll);
        mat_rot_x = RotX(f_tilt);
        mat_world = mat_world * Scaling(v_scale) * mat_rot_y * mat_rot_z * mat_rot_x;
    }
    ApplyTranslation();
}

void CVisual::ApplyTranslation() {
    // The offset moves only the drawn matrix. v_pos itself is unchanged.
    mat_translation = Translation(v_pos + v_offset);
    mat_world = mat_world * mat_translation;
}

void CVisual::BillboardY() {
    float angle = 0;
    if (const CCameraView* camera = SceneCamera())
        angle = AngleFromXY(camera->v_pos.x - v_pos.x, camera->v_pos.z - v_pos.z);
    // The scaling times the turn about y, written out: every upright billboard runs this each
    // step, and a diagonal scaling only scales the turn's rows.
    const float c = std::cos(angle), s = std::sin(angle);
    // Rows 0 and 2 carry the y turn scaled per axis, and row 3 the position. With no camera the
    // angle stays 0, leaving only scale and position.
    mat_world = Matrix();
    mat_world.m[0][0] = v_scale.x * c;
    mat_world.m[0][2] = v_scale.x * -s;
    mat_world.m[1][1] = v_scale.y;
    mat_world.m[2][0] = v_scale.z * s;
    mat_world.m[2][2] = v_scale.z * c;
    mat_world.m[3][0] = v_pos.x;
    mat_world.m[3][1] = v_pos.y;
    mat_world.m[3][2] = v_pos.z;
}

void CVisual::Billboard() {
    Matrix orientation;
    if (const CCameraView* camera = SceneCamera()) {
        orientation = camera->mat_camera;
        // Clearing the camera matrix's translation row keeps only its orientation. The visual's
        // own position is written afterwards.
        orientation.m[3][0] = orientation.m[3][1] = orientation.m[3][2] = 0;
    }
    mat_world = Scaling(v_scale) * orientation;
    mat_world.m[3][0] = v_pos.x;
    mat_world.m[3][1] = v_pos.y;
    mat_world.m[3][2] = v_pos.z;
}

void CVisual::SortByCameraDistance() {
    const CCameraView* camera = SceneCamera();
    if (!camera) return;
    const float dx = v_pos.x - camera->v_pos.x;
    const float dz = v_pos.z - camera->v_pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // At 100 units the level is 20000 - 1000 = 19000, and at 2000 units it is 0. Farther visuals
    // get lower levels and come earlier in the ascending list.
    SetSortLevel(platform::ClampToInt(20000.0 - 10.0 * double(d)));
}
