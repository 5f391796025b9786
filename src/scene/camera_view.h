#pragma once
// The camera as the scene reads it: its position (the visual's v_pos), the matrix camera-facing
// billboards take their orientation from, and the switch of distance fading. The world's camera
// derives from it; while one lives it is CAppContext::p_camera_view.
#include <cstdint>

#include "platform/math.h"
#include "scene/visual.h"

class CCameraView : public CVisual {
public:
    CCameraView();
    ~CCameraView() override;

    // The camera's world matrix before inversion (rotation and position of the eye).
    platform::Matrix mat_camera;
    // Things drawn with alpha fade by their distance to the camera only while it is set.
    uint8_t b_fade_switch = 1;
};

// The live camera, or null.
CCameraView* SceneCamera();
