/*
 * Holds the entity's physics step and its blocked-cell clipping, inline for its two callers. Each
 * step turns the heading toward the target and reads the terrain's height and normal under the
 * entity. It then settles the entity on the ground or bounces it off, eases speed and thrust,
 * applies gravity, slope slide and friction, clips the summed move against blocked cells, moves,
 * and rolls. In shadow mode 1 it also builds a flattened shadow matrix before the visual's own
 * Think runs. The ground normal lives in g_ground_normal, shared by every entity, so a step off
 * the terrain uses whatever the last step found.
 */
#pragma once
// The entity's physics step, inline for the entity's own Think and for the scripted item's,
// whose step runs it for every moving item on every step. Included only by the two.
#include <bit>
#include <cmath>

#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "world/ent.h"
#include "world/map.h"
#include "world/terrain.h"

namespace ent_step {

using platform::kPi;
inline constexpr uint8_t kDebugKey = 0x17;  // I

// Scratch of the step shared by every entity (see SharedGroundNormal).
extern Vector3 g_ground_normal;

inline void ReflectOnPlane(Vector3* v, const Vector3& n, float restitution) {
    // Removes (1 + restitution) times the part along n: v (0, -1, 0) on n (0, 1, 0) with
    // restitution 0.5 gives d = -1 and leaves (0, 0.5, 0).
    const float d = platform::Vec3Dot(*v, n);
    *v -= n * ((1.0f + restitution) * d);
}

// ClipMoveByBlocked on a map, for the step itself to have it inline.
[[gnu::always_inline]] inline bool ClipByBlocked(const CMap& map, Vector3* move, const Vector3& position,
                                                 float scale, float margin) {
    const float s = g_step * scale;
    const float r = margin;
    bool result = true;
    const BlockedCells blocked(map);
    float mx = move->x, mz = move->z;
    const float px = position.x, pz = position.z;
    float nx = px, nz = pz;
    // Each pass clears the first axis whose probe, a margin ahead in its direction, hits a blocked
    // cell, in the order -x, +x, +z, -z, then probes again. Moving (-1, 0) into a blocked cell on
    // the left clears x; the next pass has nothing to probe and checks only the destination cell.
    for (int pass = 0; pass < 10; ++pass) {
        nx = px + s * mx;
        nz = pz + s * mz;
        // Each probe shares a coordinate with the last one.
        const uint32_t column = blocked.Cell(nx), row = blocked.Cell(nz);
        if (mx < 0 && blocked.At(blocked.Cell(nx - r), row)) {
            mx = 0;
        } else if (mx > 0 && blocked.At(blocked.Cell(nx + r), row)) {
            mx = 0;
        } else if (mz > 0 && blocked.At(column, blocked.Cell(nz + r))) {
            mz = 0;
        } else if (mz < 0 && blocked.At(column, blocked.Cell(nz - r))) {
            mz = 0;
        } else {
            if (blocked.At(column, row)) {
                mx = mz = 0;
                result = false;
            }
            break;
        }
        result = false;
    }
    const float width = float(map.TilesAcross()) * map.TileSize();
    const float depth = float(map.TilesDown()) * map.TileSize();
    // A destination outside the map's extent, tiles times tile size, stops the move whatever the
    // passes found.
    if (nx < 0 || nx > width || nz < 0 || nz > depth) {
        mx = mz = 0;
        result = false;
    }
    move->x = mx;
    move->z = mz;
    return result;
}

}  // namespace ent_step

inline void CEnt::PhysicsStep() {
    using ent_step::kPi;
    // Mode 0 only turns, with no ground, gravity or move; f_direction is taken from the heading
    // before it turns.
    if (i_collision_mode == 0) {
        b_rebuild_matrix = 1;
        f_direction = f_dir + kPi;
        f_dir = LerpAngle(f_dir, f_target_dir, g_step * f_turn_rate);
        return;
    }
    f_dir = LerpAngle(f_dir, f_target_dir, g_step * f_turn_rate);
    // This is the height of the entity's position above the ground: the ground offset for a
    // non-zero collision type, otherwise the radius.
    const float off = i_collision_type != 0 ? f_ground_offset : f_radius;

    Vector3& n = ent_step::g_ground_normal;
    const GroundFacet* facet = nullptr;
    f_ground_height = 0.0f;
    if (g_app.p_terrain) {
        facet = ground_.GroundAt(*g_app.p_terrain, v_pos.x, v_pos.z, &f_ground_height);
        if (facet) n = {facet->plane.a, facet->plane.b, facet->plane.c};
    }
    // The angles that lay the model along n, worked out only when something uses them.
    float tx = 0, tz = 0;
    bool have_tilts = false;
    auto tilts = [&] {
        if (have_tilts) return;
        have_tilts = true;
        if (facet) {
            tx = facet->tilt_x;
            tz = facet->tilt_z;
        } else {
            GroundTilts(n, &tx, &tz);
        }
    };

    // Compared bit for bit, so the sine and cosine are recomputed only when the heading's bits
    // change.
    if (std::bit_cast<uint32_t>(f_dir) != std::bit_cast<uint32_t>(thrust_dir_)) {
        thrust_dir_ = f_dir;
        thrust_sin_ = std::sin(f_dir);
        thrust_cos_ = std::cos(f_dir);
    }
    const Vector3 thrust = Vector3(thrust_sin_, 0, thrust_cos_) * (g_step * f_speed);

    // The entity counts as on the ground within 0.05 above it. Falling faster than 0.03 bounces
    // it, while slower falls land and drop any downward impulse.
    if (f_ground_height + 0.05f >= v_pos.y - off) {
        if (v_impulse.y < -0.03f) {
            ent_step::ReflectOnPlane(&v_impulse, n, f_bounce);
            ent_step::ReflectOnPlane(&v_force, n, f_bounce);
            v_pos.y = f_ground_height + off;
            if (st_bounce_sound[0] && timer_bounce_sound.IsReady()) PlaySoundAt(&v_pos, st_bounce_sound, 1);
        } else {
            v_pos.y = f_ground_height + off;
            if (v_impulse.y < 0) v_impulse.y = 0;
        }
        // Each grounded step moves the speed toward the target by g_step * f_skid * 100.
        StepToward(&f_speed, f_target_speed, g_step * f_skid * 100.0f);
        if (b_ground_tilt) {
            tilts();
            f_roll = Lerp(f_roll, tz, g_step * f_tilt_rate);
            f_tilt = Lerp(f_tilt, tx, g_step * f_tilt_rate);
        }
        LerpVec3(&v_force, v_force, thrust * (100.0f * g_step), 13.0f * g_step);
    }

    // Eased toward 0, where it stays (a -0 becomes +0, and a rate past the float range makes
    // even +0 NaN, so only +0 at a finite rate is skipped).
    const float tilt_step = g_step * f_tilt_rate;
    if (std::bit_cast<uint32_t>(f_script_tilt) != 0 || !std::isfinite(tilt_step))
        f_script_tilt = Lerp(f_script_tilt, 0, tilt_step);
    const float gravity = g_app.p_map ? g_app.p_map->header.gravity : 0.0f;
    v_impulse.y -= gravity * g_step;

    // On the ground only, the slope's normal pushes the impulse downhill by f_slide, and friction
    // steps x and z toward 0.
    if (v_pos.y - off <= f_ground_height) {
        v_impulse.x += n.x * f_slide;
        v_impulse.z += n.z * f_slide;
        StepToward(&v_impulse.x, 0, f_ground_friction);
        StepToward(&v_impulse.z, 0, f_ground_friction);
    }

    if (i_billboard == 0) f_direction = f_dir + kPi;
    v_move = v_force + v_impulse;

    bool clear = true;
    if (i_collision_mode == 1) {
        if (const CMap* map = g_app.p_map) clear = ent_step::ClipByBlocked(*map, &v_move, v_pos, 100.0f, f_radius * 0.5f);
    } else if (i_collision_mode == 2) {
        clear = ClipMoveByBlockTypes(&v_move, &v_pos, 100.0f, f_radius * 0.5f);
    }
    // With wall bounce on, a clipped move turns the entity round and reverses its thrust; the
    // clipped move still applies on this step.
    if (!clear && i_wall_bounce == 1) {
        f_dir += kPi;
        SetTargetDirection(f_dir);
        v_force = -v_force;
    }

    v_pos += v_move * (100.0f * g_step);

    if (b_roll) {
        // Smaller entities roll faster: a radius of 5 gives 50 - 20 = 30, and a radius of 12.5 or
        // more floors the rate at 0.001.
        float rate = 50.0f - 4.0f * f_radius;
        if (rate < 0.001f) rate = 0.001f;
        rate *= f_roll_factor;
        f_roll += rate * v_move.x * g_step;
        f_tilt += rate * v_move.z * g_step;
    }

    if (g_app.p_input && g_app.p_input->KeyHeld(ent_step::kDebugKey)) {
        tilts();
        LogMsg("Accel x:%f, z: %f - f_dir is %f. Normal is %s - X Tilt: %f - Z Tilt: %f", v_force.x, v_force.z,
               f_dir, FormatVec3(n.x, n.y, n.z), tx, tz);
    }

    if (i_billboard == 0) b_rebuild_matrix = 1;

    if (i_shadow_mode == 1) {
        // The model's tilt, roll and scale are borrowed for the shadow's matrix and restored
        // afterwards, so the model keeps its own.
        const float keep_tilt = f_tilt, keep_roll = f_roll;
        const Vector3 keep_scale = v_scale;
        tilts();
        f_tilt = tx;
        f_roll = tz;
        // The shadow shrinks with height: 15 above the ground gives 1 - 15 / 30 = 0.5, and a y of
        // exactly 0 keeps full size.
        const float f = v_pos.y == 0.0f ? 1.0f : 1.0f - (v_pos.y - f_ground_height) * 0.033333335f;
        v_scale = Vector3(keep_scale.x * f, 0.02f, keep_scale.z * f);
        UpdateWorldMatrix();
        mat_shadow = mat_world;
        // The shadow sits just above the ground height, whatever the entity's height.
        mat_shadow.m[3][1] = f_ground_height + 0.03f;
        f_tilt = keep_tilt;
        f_roll = keep_roll;
        v_scale = keep_scale;
    }

    CVisual::Think();
}
