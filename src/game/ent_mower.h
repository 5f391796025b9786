#pragma once
// The player's lawn mower: an entity steered by the virtual keys, with an engine that starts and
// stops with its sounds, a rolling sound, chase-camera modes, and mowing: while the engine runs
// on the ground it mows the tile under it when the tile belongs to the sub-zone "Mow", and shows
// the mown fraction on the meter "PROGRESS". The camera mode the player picks with Tab stays
// picked for the next mower. L leaves the camera standing, watching it, until L attaches it
// again, and the banner says how. Its health brings damage smoke, fire and at 0 an
// explosion; below an armed height a script punishes it. Every step it touches the scripted
// items. There is one at a time, CAppContext::p_player_mower.
#include <cstdint>

#include "shell/timer.h"
#include "world/ent.h"
#include "world/ent_item.h"

enum MowerEngineState : int32_t {
    kEngineOff = 0,
    kEngineStarting = 1,
    kEngineStartRequested = 2,
    kEngineStopRequested = 3,
    kEngineStopping = 4,
    kEngineRunning = 5,
};

class CEntMower : public CEnt {
public:
    static constexpr int32_t kStartSoundMs = 2700;
    static constexpr int32_t kStopSoundMs = 1000;
    static constexpr uint8_t kKeyTab = 0x0F;
    static constexpr uint8_t kKeyL = 0x26;
    // How fast the chase camera closes on its place behind the mower. Slower, it trails a
    // turning mower by a wide angle and keeps swinging after the turn, so the view ends up
    // pointing beside where the mower goes.
    static constexpr float kChaseFollowRate = 18.0f;
    // Steering: the heading's turn rate in radians a second, doubled while ACTION2 is held.
    static constexpr float kTurnRate = 2.3f;
    static constexpr float kFastTurnFactor = 2.0f;

    // The mower's foot over the ground at its scale of 2: half its width over the wheels, and
    // how far its deck reaches ahead and its grass box behind.
    static constexpr float kHalfWidth = 1.1f;
    static constexpr float kFrontReach = 1.2f;
    static constexpr float kBackReach = 1.85f;

    CEntMower();
    ~CEntMower() override;

    void Think() override;

    void ArmHeightBlowUp(uint8_t armed, float height);
    // Thrust of the keys; -100 or less selects the default 20.
    void SetSpeed(float thrust);
    void SetMowedTileValue(int32_t value) { i_mowed_tile = value; }
    void UpdateHealth(float health);
    void SetClippings(const char* pss_file);
    void CreateEngineSmoke();
    void KillDamageSmoke();
    void KillFire();
    void ToggleCameraAttach();
    void ApplyCameraMode();
    void UpdateEngineSound();
    void HandleKeys();
    void SetPower(uint8_t on);
    bool MowTile();

    uint32_t h_engine_sound = 0;
    uint32_t h_roll_sound = 0;
    uint32_t h_fire_sound = 0;
    uint8_t b_rolling = 0;
    CTimer timer_engine;
    int32_t i_engine_state = kEngineStartRequested;
    int32_t i_camera_mode = 1;
    // Thing ids of the emitters (0: none).
    int32_t i_clippings = 0;
    int32_t i_engine_smoke = 0;
    int32_t i_fire = 0;
    int32_t i_damage_smoke = 0;
    CTimer timer_clippings;
    int32_t i_mow_zone = -1;
    float f_progress = 0.0f;
    int32_t i_squares_to_mow = 1;
    int32_t i_squares_mowed = 0;
    float f_health = 1.0f;
    float f_turn_speed = kTurnRate;
    float f_thrust = 20.0f;
    int32_t i_mowed_tile = 50;
    uint8_t b_exploded = 0;
    uint8_t b_blowup_armed = 0;
    float f_blowup_height = 0.0f;

private:
    bool OnGround() const { return v_pos.y < f_ground_height + 0.01f; }
    bool PauseAllows() const;
    bool Steer();
    void UpdateRollingSound(bool on_ground, bool moving);
    // The one touch of the step, from the mower's position, to every scripted item.
    void TouchItems();
    // Puts the mower back at the edge of every item it bumps (BumpRadius) that it has driven
    // into, or that has come into it, short of a blocked cell and never out of the item's touch.
    // It touches nothing itself: the items hear of the mower in the step's one touch.
    void KeepClearOfItems();
    void CheckHeightBlowUp();
    void SwapEngineSound(const char* file, int count);
};
