#pragma once
// A thing with a place and an orientation in the world: position, drawing offset, per-axis
// scale, three rotation angles, a base rotation, a logical heading, a parent whose position it
// follows, and the world matrix built from them (base x scale x rotations x translation).
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "scene/thing.h"

using platform::Matrix;
using platform::Vector3;

class CVisual : public CThing {
public:
    CVisual();
    ~CVisual() override;

    // With a parent: takes its position and rebuilds the world matrix. Inline, as every entity's
    // step ends in it and most have no parent.
    void Think() override {
        if (p_parent) FollowParent();
    }
    // Restores what ApplyRenderStates changed (fill mode, lighting).
    void Render() override;
    virtual void SetScale(float x, float y, float z);
    virtual void ApplyRenderStates();

    void SetScaleUniform(float s);
    void SetOffset(float x, float y, float z);
    // mat_base = RotY(y_angle) x RotX(x_angle).
    void SetBaseRotation(float y_angle, float x_angle);
    // Follows the parent's position (null: none); wraps both headings of both into +-2 pi.
    void SetParent(CVisual* parent);
    // The visual the camera looks at (null: none).
    void SetLookAt(CVisual* target);
    // Clears the links to a visual that goes away. Links are also cleared by the destructor
    // of the visual followed, so no link outlives its target.
    void OnVisualDeleted(CVisual* gone);

    void UpdateWorldMatrix();
    void ApplyTranslation();
    void BillboardY();
    void Billboard();
    // Sort level from the planar distance to the camera (farther draws first).
    void SortByCameraDistance();

    Vector3 v_pos;
    Vector3 v_offset;
    CVisual* p_parent = nullptr;
    CVisual* p_look_at = nullptr;
    uint8_t b_no_lighting = 0;
    int32_t i_fill_mode = 3;
    uint8_t b_rebuild_matrix = 0;
    Vector3 v_scale{1, 1, 1};
    float f_dir = 0;
    float f_target_dir = 0;
    uint8_t b_hidden = 0;
    int32_t i_center_mode = 3;
    float f_tilt = 0;
    float f_direction = 0;
    float f_roll = 0;
    float f_script_tilt = 0;
    // After the fields every step reads, which then share a few cache lines.
    Matrix mat_world;
    Matrix mat_translation, mat_rot_x, mat_rot_y, mat_rot_z;
    Matrix mat_base;

private:
    void FollowParent();
    void Link(CVisual* target);
    void Unlink(CVisual* target);
    // Visuals whose parent or look-at link is this one.
    std::vector<CVisual*> m_followers;
};
