/*
 * The player's lawn mower. The constructor places it at random on the map, attaches the camera,
 * makes an engine and a rolling 3D sound instance, takes the cell count of the sub-zone named Mow
 * as its goal and registers itself as g_app.p_player_mower. Each step, Think runs the engine-sound
 * state machine, reads keys, mows the tile below while the engine runs on the ground, steers, runs
 * the base entity step, touches and then pushes clear of scripted items, and checks the armed
 * blow-up height. Keys and SetPower only request engine changes; UpdateEngineSound carries them
 * out through Starting, Running, Stopping and Off.
 */
#include "game/ent_mower.h"

#include <algorithm>
#include <cmath>

#include "game/mower_effects.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/helpers.h"
#include "shell/input.h"
#include "shell/log.h"
#include "sound/sound_manager.h"
#include "world/camera.h"
#include "world/ent_item.h"
#include "world/map.h"
#include "world/terrain.h"

namespace {

zfx::SoundManagerDX* Sound() { return g_app.zfxSound; }

bool VKHeld(int32_t vk) { return g_app.p_input && g_app.p_input->VKHeld(vk); }
bool VKPressed(int32_t vk) { return g_app.p_input && g_app.p_input->VKPressed(vk); }
bool KeyPressed(uint8_t code) { return g_app.p_input && g_app.p_input->KeyPressed(code); }

// Returns handle 0, creating nothing, when there is no sound manager.
uint32_t MakeEngineInstance() {
    zfx::SoundManagerDX* sound = Sound();
    if (!sound) return 0;
    const uint32_t handle = sound->SoundInstanceCreate3D();
    sound->SoundInstance3DSetDistance(handle, 11.0f, 0.0f);
    sound->SoundInstanceSetStayAlive(handle, true);
    return handle;
}

void LoadSound(uint32_t handle, const char* file) {
    if (Sound()) Sound()->SoundInstanceLoadFromDir(handle, file, GetExeDirCached());
}

// The mower's touch reaches an item within the item's radius and this much more.
constexpr float kTouchRadius = 1.0f;
// How far inside that reach the mower is kept, so that the next step's touch finds the item.
constexpr float kTouchMargin = 0.01f;

// The share (0 to 1) of the move (step_x, step_z) from `offset` (the mower's middle less the
// item's) that ends within `reach` of the item, the height between them counted; 0 when the
// mower is not within it to begin with.
float ShareWithinReach(const Vector3& offset, float step_x, float step_z, float reach) {
    // Worked case: reach 2, offset (1, 0, 0), step (1, 0). Then flat_sq is 4, limit 1.99, c = 1 -
    // 3.9601 = -2.9601, a 1, b 2, and the share is (-2 + 3.98) / 2 = 0.99. That leaves the mower
    // 1.99 from the item's middle, just inside the limit.
    const float flat_sq = reach * reach - offset.y * offset.y;
    // A height difference at or beyond the reach, or a NaN, leaves no flat circle to stay within.
    if (!(flat_sq > 0)) return 0;
    const float limit = std::sqrt(flat_sq) - kTouchMargin;
    const float c = offset.x * offset.x + offset.z * offset.z - limit * limit;
    if (!(c < 0)) return 0;
    const float a = step_x * step_x + step_z * step_z;
    if (!(a > 0)) return 1;
    const float b = 2 * (offset.x * step_x + offset.z * step_z);
    // The positive root of a s^2 + b s + c = 0, where the step crosses the limit circle. A
    // negative c keeps the discriminant positive, and a step that stays wholly inside is capped at
    // 1.
    return std::min(1.0f, (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a));
}

}  // namespace

CEntMower::CEntMower() {
    SetResource("model\\lawnmower2.x", 2);
    // The base texture a mown tile is given; MowTile also uses it to recognise tiles already mown.
    i_mowed_tile = 50;
    f_target_speed = 0.0f;
    CMap* map = g_app.p_map;
    const float width = map ? float(map->TilesAcross()) * map->TileSize() : 0.0f;
    const float depth = map ? float(map->TilesDown()) * map->TileSize() : 0.0f;
    v_pos.x = RandomFloatTo(width);
    v_pos.z = RandomFloatTo(depth);
    v_pos.y = 10.0f;
    b_ground_tilt = 1;
    SetScaleUniform(2.0f);
    f_bounce = 0.3f;
    SetName("Player");
    b_rolling = 0;
    b_hidden = 0;
    if (CCamera* camera = g_app.p_camera) {
        // The mode is kept on the camera, so a new mower takes up the view the last one had;
        // ApplyCameraMode writes it back.
        i_camera_mode = camera->i_mower_camera_mode;
        camera->SetParent(this);
        ApplyCameraMode();
    } else {
        LogError("Can't attach camera to player, not created yet");
    }
    f_tilt_rate = 6.0f;
    f_skid = 100.0f;
    i_type = kThingPlayerMower;
    SetTurnSpeed(15.0f);

    h_engine_sound = MakeEngineInstance();
    h_roll_sound = MakeEngineInstance();
    LoadSound(h_roll_sound, "sound\\roll.wav");
    // Each load replaces the one before: the instance is left holding the start sound.
    for (const char* file : {"sound\\pop.wav", "sound\\drop.wav", "sound\\fall.wav", "sound\\mow_stop1.wav",
                             "sound\\mow_loop1.wav", "sound\\mow_start1.wav"})
        LoadSound(h_engine_sound, file);
    i_engine_state = kEngineStartRequested;

    const CSubManager* zones = map ? map->p_sub_manager.get() : nullptr;
    // A missing sub-zone leaves i_mow_zone at -1, which makes every MowTile call return false.
    i_mow_zone = zones ? zones->FindSubZone("Mow") : -1;
    const SubZoneRecord* mow = zones ? zones->Get(i_mow_zone) : nullptr;
    if (!mow) {
        i_mow_zone = -1;
        LogError("Unable to find a zone labeled Mow for this level, won't mow anything.");
    } else {
        // The goal in squares: MowTile adds SubTiles squared per tile toward it.
        i_squares_to_mow = mow->cell_count;
        LogMsg("Squares to mow:  %d.", i_squares_to_mow);
    }

    g_app.p_player_mower = this;
    i_alpha_class = 1;
    SetShadowMode(1);
    if (g_app.p_camera) g_app.p_camera->f_look_height = 0.5f;
    f_turn_speed = kTurnRate;
    SetSpeed(-100.0f);
    // At full health the damage smoke and fire stay paused and no fire sound is kept.
    UpdateHealth(1.0f);
    b_exploded = 0;
    ArmHeightBlowUp(0, 0.0f);
}

// Emitters are killed one by one only when the thing list is not deleting everything at once. The
// camera is released and the global mower pointer cleared only if they still point at this mower.
CEntMower::~CEntMower() {
    CCamera* camera = g_app.p_camera;
    if (camera && camera->p_parent == this) camera->SetParent(nullptr);
    if (!(p_list && p_list->b_deleting)) {
        KillMowerEmitter(i_engine_smoke);
        KillMowerEmitter(i_clippings);
        i_engine_smoke = i_clippings = 0;
        KillFire();
        KillDamageSmoke();
    }
    if (zfx::SoundManagerDX* sound = Sound()) {
        sound->SoundInstanceKill(h_engine_sound);
        sound->SoundInstanceKill(h_roll_sound);
        if (h_fire_sound) sound->SoundInstanceKill(h_fire_sound);
    }
    if (camera) camera->OnVisualDeleted(this);
    KillAttachedChildren(p_list, this);
    if (g_app.p_player_mower == this) g_app.p_player_mower = nullptr;
}

// When armed with a height, CheckHeightBlowUp fires once the mower drops below it, and disarms
// first. Passing 0 disarms it.
void CEntMower::ArmHeightBlowUp(uint8_t armed, float height) {
    b_blowup_armed = armed;
    f_blowup_height = height;
}

// For example, SetSpeed(-150) gives 20 and SetSpeed(35) gives 35. No upper limit is applied here;
// Steer clamps the target to f_max_speed.
void CEntMower::SetSpeed(float thrust) { f_thrust = thrust <= -100.0f ? 20.0f : thrust; }

void CEntMower::SetClippings(const char* pss_file) {
    KillMowerEmitter(i_clippings);
    i_clippings = CreateMowerEmitter(this, pss_file, false);
}

void CEntMower::CreateEngineSmoke() {
    i_engine_smoke = CreateMowerEmitter(this, "script\\smoke.pss", true);
    SetSize(0.1f);
}

void CEntMower::KillDamageSmoke() {
    KillMowerEmitter(i_damage_smoke);
    i_damage_smoke = 0;
}

void CEntMower::KillFire() {
    KillMowerEmitter(i_fire);
    i_fire = 0;
}

// With health 0.5, damage smoke is created if needed and unpaused, while the fire is paused and
// its sound killed. Below 0.4 both run, and the fire sound is killed and started again on every
// call. Exactly 0 plays the explosion once; b_exploded blocks repeats.
void CEntMower::UpdateHealth(float health) {
    f_health = health;
    if (health < 0.7f) {
        if (!MowerEmitterExists(i_damage_smoke)) i_damage_smoke = CreateMowerEmitter(this, "script\\damage_smoke.pss", false);
        SetMowerEmitterPaused(i_damage_smoke, false);
    } else {
        SetMowerEmitterPaused(i_damage_smoke, true);
    }
    zfx::SoundManagerDX* sound = Sound();
    if (health < 0.4f) {
        if (!MowerEmitterExists(i_fire)) i_fire = CreateMowerEmitter(this, "script\\fire_mower.pss", false);
        SetMowerEmitterPaused(i_fire, false);
        if (sound && h_fire_sound) sound->SoundInstanceKill(h_fire_sound);
        h_fire_sound = PlaySoundAt(&v_pos, "sound\\fire.wav", 99999);
    } else {
        SetMowerEmitterPaused(i_fire, true);
        if (sound && h_fire_sound) sound->SoundInstanceKill(h_fire_sound);
        h_fire_sound = 0;
    }
    if (health == 0.0f && !b_exploded) {
        PlaySoundAt(&v_pos, "sound\\explode.wav", 1);
        b_exploded = 1;
    }
}

// The branch taken depends only on whether the camera has a parent now.
void CEntMower::ToggleCameraAttach() {
    CCamera* camera = g_app.p_camera;
    if (!camera) return;
    if (!camera->p_parent) {
        camera->SetParent(this);
        camera->SetLookAt(nullptr);
        // Back on the seat, the camera sees no mower.
        b_hidden = i_camera_mode == 0 || i_camera_mode == 3;
    } else {
        camera->StandWatching(this);
        // Left on the seat, it watches the mower drive off.
        b_hidden = 0;
        ShowOnBanner(u"L: follow the mower again");
    }
}

void CEntMower::ApplyCameraMode() {
    CCamera* camera = g_app.p_camera;
    if (!camera) return;
    // Read before SetParent below, so mode 0 can tell a camera that already had a parent from one
    // that had none.
    const bool had_parent = camera->p_parent != nullptr;
    camera->i_mower_camera_mode = i_camera_mode;
    camera->SetParent(this);
    camera->SetLookAt(this);
    camera->b_fade_switch = 1;
    camera->f_follow_rate = kChaseFollowRate;
    switch (i_camera_mode) {
    case 0:
        camera->b_fade_switch = 0;
        camera->SetOffset(0.0f, 0.6f, 0.0f);
        camera->SetLookAt(nullptr);
        b_hidden = 1;
        if (had_parent) {
            // The camera swings in from behind to the seat.
            camera->SetThirdPerson(1);
            camera->SetTimedThirdPerson(200);
        } else {
            camera->SetThirdPerson(0);
        }
        break;
    case 1:
        camera->SetOffset(-20.0f, 10.0f, 0.25f);
        camera->SetThirdPerson(1);
        b_hidden = 0;
        break;
    case 2:
        camera->SetOffset(-40.0f, 25.0f, 0.5f);
        camera->SetThirdPerson(1);
        b_hidden = 0;
        break;
    // The Tab cycle in HandleKeys never reaches this mode.
    case 3:
        b_hidden = 1;
        camera->SetThirdPerson(0);
        break;
    default: break;
    }
}

// One instance serves every engine clip: stop it, load the new clip over the old one, then play it
// count times.
void CEntMower::SwapEngineSound(const char* file, int count) {
    zfx::SoundManagerDX* sound = Sound();
    if (!sound) return;
    sound->SoundInstanceStop(h_engine_sound);
    LoadSound(h_engine_sound, file);
    sound->SoundInstancePlay(h_engine_sound, count);
}

// Starting lasts kStartSoundMs before the loop clip plays 9999 times. Stopping lasts kStopSoundMs
// before the engine smoke is paused.
void CEntMower::UpdateEngineSound() {
    if (i_engine_state == kEngineStartRequested) {
        SwapEngineSound("sound\\mow_start1.wav", 1);
        timer_engine.SetInterval(kStartSoundMs);
        i_engine_state = kEngineStarting;
        SetMowerEmitterPaused(i_engine_smoke, false);
    }
    if (i_engine_state == kEngineStarting && timer_engine.IsReady()) {
        i_engine_state = kEngineRunning;
        SwapEngineSound("sound\\mow_loop1.wav", 9999);
    }
    if (i_engine_state == kEngineStopRequested) {
        i_engine_state = kEngineStopping;
        timer_engine.SetInterval(kStopSoundMs);
        SwapEngineSound("sound\\mow_stop1.wav", 1);
    }
    if (i_engine_state == kEngineStopping && timer_engine.IsReady()) {
        i_engine_state = kEngineOff;
        SetMowerEmitterPaused(i_engine_smoke, true);
    }
}

// Only requests are made. On is ignored unless the engine is off, and off is ignored unless it is
// starting or running, so a call during Stopping or while a request is pending changes nothing.
void CEntMower::SetPower(uint8_t on) {
    if (on && i_engine_state == kEngineOff)
        i_engine_state = kEngineStartRequested;
    else if (!on && (i_engine_state == kEngineStarting || i_engine_state == kEngineRunning))
        i_engine_state = kEngineStopRequested;
}

// The mower acts only while its own pause level is at least the game's.
bool CEntMower::PauseAllows() const { return i_pause_level >= g_app.i_pause_level; }

void CEntMower::HandleKeys() {
    if (!PauseAllows()) return;
    if (KeyPressed(kKeyTab)) {
        i_camera_mode += 1;
        if (i_camera_mode >= 3) i_camera_mode = 0;
        ApplyCameraMode();
    }
    if (KeyPressed(kKeyL)) ToggleCameraAttach();
    if (VKPressed(kVKStart)) {
        if (i_engine_state == kEngineOff)
            i_engine_state = kEngineStartRequested;
        else if (i_engine_state == kEngineStarting || i_engine_state == kEngineRunning)
            i_engine_state = kEngineStopRequested;
    }
}

// Mows only inside the Mow sub-zone, tile by tile. Each tile counts once, since a tile already
// carrying the mown texture returns false.
bool CEntMower::MowTile() {
    CMap* map = g_app.p_map;
    if (!map || i_mow_zone < 0) return false;
    const int cell_column = map->WorldToCell(v_pos.x);
    const int cell_row = map->WorldToCell(v_pos.z);
    if (!map->InBounds(cell_column, cell_row) || map->GetCell(cell_column, cell_row)->sub_zone != i_mow_zone)
        return false;
    // Tiles are found by the whole part of the tile size, as the zone's cells were laid out.
    const int tile_size = int(map->TileSize());
    if (tile_size <= 0) return false;
    // Worked case: TileSize 4.5 is cut to 4, so x 9.2 gives column 2. Negative coordinates give -1
    // instead of truncating toward 0, and are rejected below.
    const int column = v_pos.x < 0 ? -1 : int(v_pos.x / float(tile_size));
    const int row = v_pos.z < 0 ? -1 : int(v_pos.z / float(tile_size));
    if (column < 0 || row < 0 || column >= map->TilesAcross() || row >= map->TilesDown()) return false;
    const size_t index = size_t(column) + size_t(row) * size_t(map->TilesAcross());
    if (index >= map->tiles.size()) return false;
    ZoneTile& tile = map->tiles[index];
    if (tile.base_texture == uint16_t(i_mowed_tile)) return false;
    tile.base_texture = uint16_t(i_mowed_tile);
    if (g_app.p_terrain) g_app.p_terrain->RefreshTile(column, row);

    const int side = map->SubTiles();
    // For example, SubTiles 4 adds 16 squares per tile; with 100 to mow, six tiles give 96 and
    // progress 0.96.
    i_squares_mowed += side * side;
    // Nothing to divide by in an area without squares: its progress stays where it is.
    if (i_squares_to_mow > 0) f_progress = float(i_squares_mowed) / float(i_squares_to_mow);
    // Only a wholly mown area shows 1.0.
    if (f_progress > 0.99f && f_progress < 1.0f) f_progress = 0.99f;
    ShowProgressOnMeter(f_progress);
    SetMowerEmitterPaused(i_clippings, false);
    timer_clippings.SetInterval(1000);
    return true;
}

bool CEntMower::Steer() {
    if (!(f_health > 0.0f) || !PauseAllows()) {
        f_target_speed = 0.0f;
        return false;
    }
    float t = g_step * f_turn_speed;
    if (VKHeld(kVKAction2)) t *= kFastTurnFactor;
    const bool forward = VKHeld(kVKForward) || VKHeld(kVKForward2);
    const bool backward = VKHeld(kVKBackward) || VKHeld(kVKBackward2);
    bool moving = false;
    // With neither drive key held, the target is clamped and steering applied, then the target is
    // zeroed below. With both held, the backward branch sets the speed last and the two turns
    // cancel.
    if (forward || !backward) {
        if (forward) {
            f_target_speed = f_thrust;
            moving = true;
        }
        ClampFloat(&f_target_speed, -f_max_speed, f_max_speed);
        if (VKHeld(kVKLeft)) SetTargetDirection(f_target_dir - t);
        if (VKHeld(kVKRight)) SetTargetDirection(f_target_dir + t);
    }
    if (backward) {
        f_target_speed = -f_thrust;
        ClampFloat(&f_target_speed, -f_max_speed, f_max_speed);
        moving = true;
        // Reversing turns the other way.
        if (VKHeld(kVKLeft)) SetTargetDirection(f_target_dir + t);
        if (VKHeld(kVKRight)) SetTargetDirection(f_target_dir - t);
    }
    if (!moving) f_target_speed = 0.0f;
    return moving;
}

// The rolling loop sounds only when the engine is not running and the mower is on the ground and
// moving. b_rolling keeps it from restarting each step.
void CEntMower::UpdateRollingSound(bool on_ground, bool moving) {
    zfx::SoundManagerDX* sound = Sound();
    if (!sound) return;
    const bool engine_running = i_engine_state == kEngineRunning;
    if (!b_rolling && !engine_running && on_ground && moving) {
        sound->SoundInstanceStop(h_roll_sound);
        sound->SoundInstancePlay(h_roll_sound, 9999);
        b_rolling = 1;
    } else if (b_rolling && (engine_running || !moving || !on_ground)) {
        sound->SoundInstanceStop(h_roll_sound);
        b_rolling = 0;
    }
}

void CEntMower::TouchItems() {
    if (!g_app.p_thing_list) return;
    TouchInfo touch;
    touch.p_position = &v_pos;
    // Items learn whether the engine is running: 1 when running, 0 otherwise.
    touch.f_hit = i_engine_state == kEngineRunning ? 1.0f : 0.0f;
    touch.i_toucher_data = i_collision_type;
    touch.i_height_flag = 0;
    touch.f_radius = kTouchRadius;
    touch.f_radius_factor = 1.0f;
    int msg = kMsgTouched;
    g_app.p_thing_list->BroadcastMessage(&msg, &touch, kThingScriptedItem);
}

// Pushes the mower out of each scripted item's bump radius. The mower's foot is treated as a
// rectangle reaching kBackReach behind, kFrontReach ahead and kHalfWidth to either side, turned by
// f_dir.
void CEntMower::KeepClearOfItems() {
    if (!g_app.p_thing_list) return;
    bool moved = false;
    const float along_x = std::sin(f_dir), along_z = std::cos(f_dir);
    for (ThingNode* node = g_app.p_thing_list->p_first; node; node = node->p_next) {
        if (!node->p_thing || node->p_thing->i_type != kThingScriptedItem) continue;
        auto* item = static_cast<CEntItem*>(node->p_thing);
        const float radius = item->BumpRadius();
        if (!(radius > 0)) continue;
        // The item's middle in the mower's frame, and the nearest point of the mower's foot to it.
        const float dx = item->v_pos.x - v_pos.x, dz = item->v_pos.z - v_pos.z;
        // In x, z the along axis is (sin f_dir, cos f_dir) and the across axis is (cos f_dir, -sin
        // f_dir).
        const float along = dx * along_x + dz * along_z, across = dx * along_z - dz * along_x;
        const float out_along = along - std::clamp(along, -kBackReach, kFrontReach);
        const float out_across = across - std::clamp(across, -kHalfWidth, kHalfWidth);
        const float gap = std::sqrt(out_along * out_along + out_across * out_across);
        if (gap >= radius) continue;
        // How far the mower goes back, in its own frame: away from the item along the line
        // between them, or, with the item's middle over the foot, out the shortest way.
        float back_along = 0, back_across = 0;
        if (gap > 0) {
            // Worked case: an item 0.3 past the front edge with bump radius 0.5 gives gap 0.3 and
            // back_along -0.3 x 0.2 / 0.3 = -0.2. The mower backs 0.2 before the reach cut below.
            back_along = -out_along * (radius - gap) / gap;
            back_across = -out_across * (radius - gap) / gap;
        } else {
            // Distances from the item's middle to the front, back, +across and -across edges. The
            // nearest edge wins, and the push is that distance plus the radius.
            const float ways[4] = {kFrontReach - along, along + kBackReach, kHalfWidth - across, across + kHalfWidth};
            const int way = int(std::min_element(ways, ways + 4) - ways);
            const float depth = ways[way] + radius;
            if (way == 0) back_along = -depth;
            if (way == 1) back_along = depth;
            if (way == 2) back_across = -depth;
            if (way == 3) back_across = depth;
        }
        // No farther than the touch reaches: the item hears of every bump. An item whose
        // radius reaches less far than its foot stands out has the mower stop inside its foot
        // as far as its touch needs; one the mower is in without touching it lets the mower
        // on in until it does, as the step's touch would find it driving through.
        const float share = ShareWithinReach(v_pos - item->v_pos, back_along * along_x + back_across * along_z,
                                             back_along * along_z - back_across * along_x,
                                             item->f_radius + kTouchRadius);
        // The push is rotated back into world x and z and cut to the share that keeps the mower
        // within item->f_radius plus kTouchRadius of the item.
        const float step_x = share * (back_along * along_x + back_across * along_z);
        const float step_z = share * (back_along * along_z - back_across * along_x);
        // Never into a blocked cell: the part of the way back that would go there is left out.
        const CMap* map = g_app.p_map;
        auto clear = [&](float x, float z) { return !map || !map->IsBlocked(x, z); };
        const Vector3 before = v_pos;
        // The full step is tried first, then x alone, then z alone; if all three are blocked the
        // mower stays put.
        if (clear(v_pos.x + step_x, v_pos.z + step_z)) {
            v_pos.x += step_x;
            v_pos.z += step_z;
        } else if (clear(v_pos.x + step_x, v_pos.z)) {
            v_pos.x += step_x;
        } else if (clear(v_pos.x, v_pos.z + step_z)) {
            v_pos.z += step_z;
        }
        moved = moved || !(v_pos == before);
    }
    if (moved) UpdateWorldMatrix();
}

void CEntMower::CheckHeightBlowUp() {
    // Disarmed before anything can fail, so a failed attempt is never retried.
    if (!b_blowup_armed || !(v_pos.y < f_blowup_height)) return;
    b_blowup_armed = 0;
    if (!g_app.p_thing_list) return;
    auto* item = new CEntItem();
    // If AddThing refuses the item, it is deleted here. Once added, a failed script only sets
    // b_kill.
    if (g_app.p_thing_list->AddThing(item) == -1) {
        delete item;
        return;
    }
    if (item->LoadScript("script\\damage_mod.c") == -1) {
        item->b_kill = 1;
        return;
    }
    item->SetName("IFUNCTION");
    item->RunFunction("DAMAGEKILL");
}

void CEntMower::Think() {
    // Killed earlier in the step, the mower waits only for the purge: the script that killed it
    // may have laid the next lawn meanwhile, whose tile under it this mower would mow uncounted
    // by the lawn's own mower.
    if (b_kill) return;
    // Runs first, so engine requests made by HandleKeys below are carried out on the next step.
    UpdateEngineSound();
    if (MowerEmitterRunning(i_clippings) && timer_clippings.IsReady()) SetMowerEmitterPaused(i_clippings, true);
    HandleKeys();
    if (OnGround()) {
        // Each newly mown tile pops. Mowing needs the engine running as well as the ground.
        if (i_engine_state == kEngineRunning && PauseAllows() && MowTile()) PlaySoundAt(&v_pos, "sound\\pop.wav", 1);
        if (VKHeld(kVKJump)) v_impulse.y += g_step * 10.0f;
    }
    const bool moving = Steer();
    UpdateRollingSound(OnGround(), moving);
    CEnt::Think();
    UpdateVisibility();
    TouchItems();
    KeepClearOfItems();
    if (zfx::SoundManagerDX* sound = Sound()) {
        // Both sounds follow the mower, one unit below its position.
        sound->SoundInstance3DSetPos(h_engine_sound, v_pos.x, v_pos.y - 1.0f, v_pos.z);
        sound->SoundInstance3DSetPos(h_roll_sound, v_pos.x, v_pos.y - 1.0f, v_pos.z);
    }
    CheckHeightBlowUp();
}
