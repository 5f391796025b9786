/*
 * Drives the scene camera each step. With a parent in first person, it copies the parent's pose.
 * In third person, it chases an offset point from the parent and clips each move against the map.
 * Unparented, it eases toward v_target and turns toward a look-at thing or a target heading. Each
 * moving path builds mat_world and passes it through SetViewFromWorld, which keeps the placement
 * and sends its inverse to the device as the view. Think also moves the sound listener on a timer.
 */
#include "world/camera.h"

#include <cmath>

#include "platform/device.h"
#include "scene/visual_multi.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "sound/sound_manager.h"
#include "world/map.h"
#include "world/terrain.h"

namespace {

using platform::kPi;

// With no terrain, the ground is taken as height 0.
float GroundAt(float x, float z) { return g_app.p_terrain ? g_app.p_terrain->GetHeight(x, z) : 0.0f; }

// Only multi-part visuals carry a radius. Any other visual gives 0, so the aim point is its
// position.
float RadiusOf(const CVisual* v) {
    const auto* multi = dynamic_cast<const CVisualMulti*>(v);
    return multi ? multi->f_radius : 0.0f;
}

// The share of each half of the view by which a camera turning toward a thing may trail it: the
// thing stays in the middle half of the view, clear of the panels along the screen's edges.
constexpr float kLookLagShare = 0.5f;
// Nearer than this along the ground, the way to the thing gives no heading.
constexpr float kNoHeadingWithin = 0.1f;

// The angle a, moved to within `most` of b the short way round.
float WithinAngle(float a, float b, float most) {
    // std::remainder folds the difference into [-pi, pi], so angles either side of zero compare
    // the short way. For example, with most 0.3 and d -0.5, the result is b - 0.3.
    const float d = std::remainder(a - b, platform::kTwoPi);
    if (d > most) return b + most;
    if (d < -most) return b - most;
    return a;
}

Matrix EyeMatrix(float tilt, float direction, const Vector3& pos) {
    return platform::MatrixRotationX(tilt) * platform::MatrixRotationY(direction) *
           platform::MatrixTranslation(pos.x, pos.y, pos.z);
}

}  // namespace

// SetDefaults runs first; the fields assigned after it keep these constructor values.
CCamera::CCamera() {
    SetDefaults();
    i_sort_level = 30000;
    SetName("Main Camera");
    i_type = kThingCamera;
    b_fade_switch = 1;
}

// The app's camera pointer is cleared only while it still names this camera, so deleting another
// camera leaves it alone.
CCamera::~CCamera() {
    if (g_app.p_camera == this) g_app.p_camera = nullptr;
}

void CCamera::SetDefaults() {
    mat_camera = Matrix::Identity();
    v_up = Vector3(0, 1, 0);
    v_look_point = Vector3(0, 0, 0);
    // Zero projection values mean none has been set yet. While they are zero, TurnToward falls
    // back to a pi/4 field of view and a 4:3 aspect.
    f_fov = f_aspect = f_near = f_far = 0;
    mat_projection = mat_rebuild = Matrix::Identity();
    b_third_person = 0;
    f_follow_heading = 0;
    v_target = Vector3(0, 0, 0);
    f_target_tilt = f_target_heading = 0;
    f_follow_rate = 6.0f;
    f_follow_turn_rate = 6.0f;
    f_move_rate = 1.0f;
    f_turn_rate = 2.0f;
    f_look_turn_rate = 1.0f;
    b_timed_third_person = 0;
    f_look_height = 1.5f;
    b_no_clip = 0;
    b_look_pitch = 0;
    timer_listener.SetInterval(1);
    b_frozen = 0;
    b_keep_in_view = 0;
    b_fade_switch = 1;
    f_direction = 0.5f;
    f_roll = 0.03f;
}

void CCamera::SetThirdPerson(uint8_t on) {
    b_third_person = on;
    // Any explicit switch cancels a timed third-person spell. Think calls this with 0 when that
    // timer is ready.
    SetTimedThirdPerson(0);
    if (on && !p_parent) LogError("Third person isn't going to work without a follow target.");
}

void CCamera::SetTimedThirdPerson(int ms) {
    // Zero turns the timer off rather than arming an immediate one. Otherwise Think drops third
    // person once timer_third_person reports ready.
    if (ms == 0) {
        b_timed_third_person = 0;
        return;
    }
    b_timed_third_person = 1;
    timer_third_person.SetInterval(ms);
}

void CCamera::SuspendCollision(int ms) {
    // Collision stays off until FollowThirdPerson finds timer_no_clip ready.
    b_no_clip = 1;
    timer_no_clip.SetInterval(ms);
}

void CCamera::SetProjection(float fov, float aspect, float z_near, float z_far) {
    f_fov = fov;
    f_aspect = aspect;
    f_near = z_near;
    f_far = z_far;
    // Also rebuilds the view from v_pos, v_look_point and v_up. Both matrices reach the device
    // only when there is one.
    mat_projection = platform::MatrixPerspectiveFovLH(fov, aspect, z_near, z_far);
    mat_world = platform::MatrixLookAtLH(v_pos, v_look_point, v_up);
    if (platform::Device* device = g_app.p_device) {
        device->SetTransform(platform::TransformState::Projection, mat_projection);
        device->SetTransform(platform::TransformState::View, mat_world);
    }
}

void CCamera::SetViewFromWorld() {
    // mat_world comes in as the camera's placement. It is kept in mat_camera for ScreenToWorld and
    // replaced by its inverse, the view. A matrix that cannot be inverted is left as it is.
    mat_camera = mat_world;
    Matrix inverse;
    if (platform::MatrixInverse(mat_world, &inverse)) mat_world = inverse;
    if (platform::Device* device = g_app.p_device) device->SetTransform(platform::TransformState::View, mat_world);
}

void CCamera::RebuildView() {
    const platform::Quaternion q = platform::QuaternionRotationYawPitchRoll(f_roll, f_direction, 0);
    // Unit scale and no rotation centre: the placement is just the rotation moved to v_pos.
    mat_rebuild = platform::MatrixAffineTransformation(1.0f, nullptr, &q, &v_pos);
    mat_world = mat_rebuild;
    SetViewFromWorld();
}

void CCamera::ScreenToWorld(Vector3* out, int sx, int sy, float depth) const {
    if (!out) return;
    const float w = float(g_app.GetScreenWidth()), h = float(g_app.GetScreenHeight());
    // The negated tests also catch NaN. A zero or unknown screen size returns the eye position
    // instead of dividing by zero.
    if (!(w > 0) || !(h > 0)) {
        *out = v_pos;
        return;
    }
    // Pixels become -1..1 about the screen centre. On 800x600, sx 600 gives nx 0.5 and sy 150
    // gives ny -0.5. Both are scaled by the tangent of half the field of view, x is widened by
    // w/h, and y is flipped because screen y grows downward.
    const float nx = (float(sx) - w / 2) / (w / 2);
    const float ny = (float(sy) - h / 2) / (h / 2);
    const float t = std::tan(f_fov / 2);
    const Vector3 local(nx * w / h * t * depth, -ny * t * depth, depth);
    *out = platform::Vec3TransformCoord(local, mat_camera);
}

void CCamera::StandWatching(CVisual* thing) {
    // From the seat the eye stood its offset above the camera's position (see Think).
    if (p_parent && !b_third_person) v_pos += v_offset;
    // The current pose becomes the targets, so the unparented branch of Think holds the camera
    // still and only turns it to keep the thing in view.
    SetParent(nullptr);
    SetLookAt(thing);
    v_target = v_pos;
    f_target_heading = f_direction;
    f_target_tilt = f_tilt;
    b_keep_in_view = 1;
}

void CCamera::StopFollowing() {
    SetParent(nullptr);
    b_keep_in_view = 0;
}

void CCamera::TurnToward(const Vector3& aim) {
    const float dx = aim.x - v_pos.x, dz = aim.z - v_pos.z;
    const float flat = std::sqrt(dx * dx + dz * dz);
    // half_wide is derived from half_high through the tangent. For example, fov pi/4 and aspect
    // 4/3 give atan(tan(pi/8) * 4/3), which is about 0.50 rad.
    const float half_high = (f_fov > 0 ? f_fov : kPi / 4) * 0.5f;
    const float half_wide = std::atan(std::tan(half_high) * (f_aspect > 0 ? f_aspect : 4.0f / 3.0f));
    const float rate = g_step * f_look_turn_rate;
    // Almost directly above or below the thing, the ground offsets are too small to give a
    // heading, so the heading is left as it is.
    if (flat > kNoHeadingWithin) {
        f_target_heading = AngleFromXY(dx, dz);
        // After easing, the heading is clamped to half of half_wide from the target. A fast thing
        // therefore stays in the middle half of the view however slow f_look_turn_rate is.
        f_direction = WithinAngle(LerpAngle(f_direction, f_target_heading, rate), f_target_heading,
                                  half_wide * kLookLagShare);
    }
    // The tilt is positive when the aim point lies below the eye.
    f_target_tilt = std::atan2(v_pos.y - aim.y, flat);
    f_tilt = WithinAngle(Lerp(f_tilt, f_target_tilt, rate), f_target_tilt, half_high * kLookLagShare);
}

void CCamera::Think() {
    // Having a parent always cancels keep-in-view, so StandWatching's tracking runs only while
    // unparented.
    if (p_parent) b_keep_in_view = 0;
    if (p_parent && b_third_person) {
        v_target = p_parent->v_pos;
        f_target_heading = p_parent->f_direction + kPi;
        f_roll = p_parent->f_roll;
        f_script_tilt = p_parent->f_script_tilt;
        f_follow_heading = p_parent->f_dir;
        FollowThirdPerson();
        SetViewFromWorld();
        // The timer is checked after the view is built, so the last third-person frame still uses
        // this step's view.
        if (b_timed_third_person && timer_third_person.IsReady()) SetThirdPerson(0);
    } else if (p_parent) {
        v_pos = p_parent->v_pos;
        f_direction = p_parent->f_direction + kPi;
        f_roll = p_parent->f_roll;
        f_script_tilt = p_parent->f_script_tilt;
        v_pos.y += v_offset.y;
        f_dir = p_parent->f_dir;
        // The visual's own matrix adds the offset once more: the eye sits twice its height up.
        UpdateWorldMatrix();
        SetViewFromWorld();
    } else if (g_app.i_host_id != 0 && !b_frozen) {
        // The angles are those seen from where the eye stands at the start of the step.
        if (p_look_at && b_keep_in_view) {
            TurnToward(p_look_at->v_pos + Vector3(0, RadiusOf(p_look_at) * f_look_height, 0));
        } else {
            // Without keep-in-view, the heading eases toward the thing unclamped, and the tilt
            // eases toward whatever f_target_tilt was last set to.
            if (p_look_at) {
                f_target_heading = AngleFromXY(p_look_at->v_pos.x - v_pos.x, p_look_at->v_pos.z - v_pos.z);
                f_direction = LerpAngle(f_direction, f_target_heading, g_step * f_look_turn_rate);
            } else {
                f_direction = LerpAngle(f_direction, f_target_heading, g_step * f_turn_rate);
            }
            f_tilt = Lerp(f_tilt, f_target_tilt, g_step * f_move_rate);
        }
        // Each step closes the fraction g_step * f_move_rate of the gap to v_target. For example,
        // with rate 1 and g_step 0.016, that is 1.6% of the gap.
        LerpVec3(&v_pos, v_pos, v_target, g_step * f_move_rate);
        mat_world = EyeMatrix(f_tilt, f_direction, v_pos);
        SetViewFromWorld();
    } else {
        f_dir = f_direction;
    }

    // The listener faces (sin f_dir, 0, cos f_dir), the heading on the ground plane.
    if (g_app.zfxSound && timer_listener.IsReady()) {
        g_app.zfxSound->SetListenerPosition(v_pos.x, v_pos.y, v_pos.z);
        g_app.zfxSound->SetListenerOrientation(std::sin(f_dir), 0, std::cos(f_dir));
    }
}

void CCamera::FollowThirdPerson() {
    const float h = f_follow_heading;
    f_dir = h;
    const Vector3 p0 = v_pos;
    // v_target arrives as the parent's position. v_offset.x is then laid along (sin h, cos h), and
    // v_offset.y is added as height.
    v_target.x += std::sin(h) * v_offset.x;
    v_target.z += std::cos(h) * v_offset.x;
    v_target.y += v_offset.y;

    const float g = GroundAt(v_target.x, v_target.z);
    // The goal is kept 0.25 above the ground. A ceiling below the goal pulls it to 0.5 under that
    // ceiling.
    if (v_target.y < g + 0.25f) v_target.y = g + 0.25f;
    if (g_app.p_map) {
        const float c = g_app.p_map->GetCeilingHeight(v_target.x, v_target.z);
        if (c < v_target.y) v_target.y = c - 0.5f;
    }

    float goal_distance = 0;
    if (p_look_at) goal_distance = platform::Vec3Length(v_target - p_look_at->v_pos);

    Vector3 next;
    // The eased step is applied as height at once, then as z and as x separately, each clipped
    // against the map. A blocked axis stops only its own component, so the camera slides along
    // walls.
    LerpVec3(&next, p0, v_target, g_step * f_follow_rate);
    const Vector3 d = next - p0;
    v_pos.y += d.y;

    if (b_no_clip && timer_no_clip.IsReady()) b_no_clip = 0;

    Vector3 move_z(0, d.y, d.z);
    if (!b_no_clip) ClipCameraMove(&move_z, &v_pos, 0.01f);
    v_pos.z += move_z.z;
    Vector3 move_x(d.x, d.y, 0);
    if (!b_no_clip) ClipCameraMove(&move_x, &v_pos, 0.01f);
    v_pos.x += move_x.x;

    const float g2 = GroundAt(v_pos.x, v_pos.z);
    // The ground is checked again at the new spot, since the horizontal move may have climbed a
    // slope.
    if (v_pos.y < g2 + 0.25f) v_pos.y = g2 + 0.25f;

    float look_distance = 0;
    if (p_look_at) {
        // If the camera ends more than 1.3 times as far from the thing as its goal is, such as 6.5
        // against 5, collision is suspended for 1000 ms so the camera can pass whatever held it
        // back.
        look_distance = platform::Vec3Length(p_look_at->v_pos - v_pos);
        // A goal right on the look-at thing gives no ratio to judge being stuck by.
        if (goal_distance != 0 && look_distance / goal_distance > 1.3f && !b_no_clip) SuspendCollision(1000);
    }

    if (p_look_at) {
        // With a look-at thing, the heading snaps to it every step; without one, it eases toward
        // f_target_heading.
        f_target_heading = f_direction = AngleFromXY(p_look_at->v_pos.x - v_pos.x, p_look_at->v_pos.z - v_pos.z);
    } else {
        f_direction = LerpAngle(f_direction, f_target_heading, g_step * f_follow_turn_rate);
    }

    // With b_look_pitch, the pitch toward the thing's aim point is written into v_offset.z. f_tilt
    // then eases toward that at twice the follow rate.
    if (p_look_at && b_look_pitch)
        v_offset.z = -AngleFromXY(p_look_at->v_pos.y + RadiusOf(p_look_at) * f_look_height - v_pos.y, look_distance);
    f_tilt = LerpAngle(f_tilt, v_offset.z, g_step * 2 * f_follow_rate);
    // The unparented branch starts from the current tilt.
    f_target_tilt = f_tilt;

    mat_world = EyeMatrix(f_tilt, f_direction, v_pos);
}

// Returns true without touching move when there is no map or a pointer is null. Each pass zeroes
// one blocked component, testing x before z, and retests the moved point; it returns true once
// nothing blocks. A point blocks only where the map is blocked and the floor is at or above the
// camera's height. For example, a diagonal move into a corner zeroes x, then z, and passes on the
// third pass.
bool ClipCameraMove(Vector3* move, const Vector3* position, float margin) {
    const CMap* map = g_app.p_map;
    if (!move || !position || !map) return true;
    const float r = margin;
    auto stops = [map](float x, float z, float y) { return map->IsBlocked(x, z) && map->GetFloorHeight(x, z) >= y; };
    for (int pass = 0; pass < 10; ++pass) {
        const Vector3 p = *position + *move;
        if (move->x < 0 && stops(p.x - r, p.z, p.y)) {
            move->x = 0;
        } else if (move->x > 0 && stops(p.x + r, p.z, p.y)) {
            move->x = 0;
        } else if (move->z > 0 && stops(p.x, p.z + r, p.y)) {
            move->z = 0;
        } else if (move->z < 0 && stops(p.x, p.z - r, p.y)) {
            move->z = 0;
        } else {
            return true;
        }
    }
    LogMsg("Camera got locked up.");
    return false;
}
