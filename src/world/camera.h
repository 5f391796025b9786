#pragma once
// The one camera of the game. Each logic step it moves its eye, sets the inverse of its world
// matrix as the view and moves the 3D sound listener with it. Free: it eases toward a target
// position, heading and tilt, turning toward a look-at thing at its look rate; left standing by
// the player it turns and tilts toward the thing it watches, never trailing it by more than half
// of each half of the view. First person: it sits on the thing it follows. Chase: it follows from behind at its offset, above the ground
// and below ceilings, around blocked cells unless stuck, turning toward its look-at thing.
#include <cstdint>

#include "platform/math.h"
#include "scene/camera_view.h"
#include "shell/timer.h"

class CCamera : public CCameraView {
public:
    CCamera();
    ~CCamera() override;

    void Think() override;

    void SetDefaults();
    void SetThirdPerson(uint8_t on);
    void SetTimedThirdPerson(int ms);
    void SuspendCollision(int ms);
    void SetProjection(float fov, float aspect, float z_near, float z_far);
    void RebuildView();
    void ScreenToWorld(Vector3* out, int sx, int sy, float depth) const;
    // Leaves the camera standing where its eye is, free, looking at the thing, which it keeps in
    // the middle of its view as it moves (the player's standing view).
    void StandWatching(CVisual* thing);
    // Free, as a script leaves it: easing at its rates toward the target position and tilt
    // scripts set, and toward its look-at thing's heading (or the target heading).
    void StopFollowing();

    Vector3 v_up{0, 1, 0};
    Vector3 v_look_point{0, 0, 0};
    float f_fov = 0;
    float f_aspect = 0;
    float f_near = 0, f_far = 0;
    Matrix mat_projection;
    Matrix mat_rebuild;
    uint8_t b_third_person = 0;
    float f_follow_heading = 0;
    Vector3 v_target{0, 0, 0};
    float f_target_tilt = 0;
    float f_target_heading = 0;
    float f_follow_rate = 6.0f;
    float f_follow_turn_rate = 6.0f;
    float f_move_rate = 1.0f;
    float f_turn_rate = 2.0f;
    float f_look_turn_rate = 1.0f;
    CTimer timer_third_person;
    uint8_t b_timed_third_person = 0;
    float f_look_height = 1.5f;
    uint8_t b_no_clip = 0;
    CTimer timer_no_clip;
    uint8_t b_look_pitch = 0;
    CTimer timer_listener;
    uint8_t b_frozen = 0;
    // Left standing by StandWatching; following anything ends it.
    uint8_t b_keep_in_view = 0;
    // The camera mode the player's mower last put it in: the next mower, on the next lawn, goes
    // on in it.
    int32_t i_mower_camera_mode = 1;

private:
    void TurnToward(const Vector3& aim);
    void FollowThirdPerson();
    void SetViewFromWorld();
};

// Clears the components of a camera move that would take it into a blocked cell whose floor is
// at or above the camera; false (logged) when it is still stuck after 10 passes.
bool ClipCameraMove(Vector3* move, const Vector3* position, float margin);
