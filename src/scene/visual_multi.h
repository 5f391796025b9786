#pragma once
// A visual that draws one resource of the resource manager, chosen by type and name (X mesh,
// MD2 or KDL model, sphere or sprite), with a colour tint, blinking, fading by camera distance,
// a flattened shadow pass, placement of 2D pictures against a design screen size, and ray
// picking. Entities, pictures and the sky dome derive from it.
#include <cstdint>
#include <memory>

#include "scene/anim_slot.h"
#include "scene/visual.h"
#include "shell/timer.h"

class CResource;
class CResourceTex;
struct PickRayQuery;

class CVisualMulti : public CVisual {
public:
    static constexpr int kMaxResourceName = 255;

    CVisualMulti();
    ~CVisualMulti() override;

    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override;
    void OnDeviceLost() override;

    // Choosing the resource (each always true).
    bool SetResource(const char* name, int32_t type);
    bool SetSprite(const char* sprite_name, const char* texture_file);
    bool SetSpriteBlank(const char* sprite_name, float width, float height, uint32_t colour);
    void ReleaseResource();
    CResource* GetResourcePtr();
    CResourceTex* GetSpriteTexture();
    // The box round the X model held, in the model's own frame; false for anything else, or a
    // model with nothing in it.
    bool GetModelBox(Vector3* lo, Vector3* hi);
    void SetSize(float s);
    void ForceTexture(const char* set_name, const char* texture_base_name, const char* new_texture_file);

    // Look and placement.
    void SetColor(uint32_t argb) { u_tint = argb; }
    void SetBlink(bool on);
    void UpdateBlink();
    void SetShadowMode(int32_t mode) { i_shadow_mode = mode; }
    void SetFade(float fade, float fade_b);
    // Inline: every item asks on every step, and an opaque one (class 2) has nothing to do.
    void UpdateVisibility() {
        if (i_alpha_class == 0 || i_alpha_class == 1) ClassifyAndPlaceByAlpha();
    }
    void FadeByDistance();
    void SetScreenAnchor(int32_t mode, int32_t design_width, int32_t design_height);
    void SetScreenPos(float x, float y);
    void SetScreenPosInt(int32_t x, int32_t y) { SetScreenPos(float(x), float(y)); }
    void UpdateScreenMatrix();
    // Message 3: tests the ray and keeps the nearest hit in the query.
    void PickByRay(PickRayQuery* query);

    // Animation, through the slot (logged and ignored without one).
    void SetAnimTexture(const char* texture_file);
    void SetAnimation(const char* name, int32_t start_frame);
    void SetAnimSpeedMod(float speed);

    char st_resource_name[kMaxResourceName + 1] = {};
    uint8_t b_use_lod = 1;
    int32_t i_resource_id = 0;
    int32_t i_resource_type = 0;
    int32_t i_lod = 10;
    uint8_t b_clickable = 0;
    uint8_t b_clicked = 0;
    Matrix mat_shadow;
    uint8_t b_ignore_kill = 0;
    int32_t i_sprite_mips = 0;
    // Sprites set from now on keep their texture files loaded after they go.
    uint8_t b_keep_sprite_textures = 0;
    uint32_t u_tint = 0xFFFFFFFF;
    int32_t i_texture_set = 0;
    int32_t i_anchor = 0;
    int32_t i_design_width = 0;
    int32_t i_design_height = 0;
    float f_anchor_x = 0;
    float f_anchor_y = 0;
    uint8_t b_fade = 0;
    float f_fade = 0;
    float f_fade_b = 0;
    std::unique_ptr<CAnimSlot> p_anim;
    CResource* p_resource_cache = nullptr;
    CTimer timer_blink;
    uint8_t b_blink = 0;
    uint8_t b_blink_phase = 0;
    float f_size_factor = 1.0f;
    // Last, so that they stand beside the fields of a derived entity's step.
    float f_ground_offset = 0;
    int32_t i_collision_type = 1;
    float f_radius = 0;
    uint8_t b_ground_tilt = 1;
    int32_t i_billboard = 0;
    uint8_t b_moved = 0;
    uint8_t b_static = 0;
    int32_t i_alpha_class = 0;
    int32_t i_shadow_mode = 0;
    float f_ground_height = 0;

private:
    void ClassifyAndPlaceByAlpha();
    // The held resource when it is of class T.
    template <class T>
    T* HeldAs();
};
