#pragma once
// The animation state of one visual that shows an MD2 or KDL model: the animation, the frame
// with its fraction, the speed and an optional texture that replaces the model's own.
#include <cstdint>

#include "platform/device.h"

class CVisualMulti;
class CResourceAnim;

class CAnimSlot {
public:
    CAnimSlot() = default;
    ~CAnimSlot();
    CAnimSlot(const CAnimSlot&) = delete;
    CAnimSlot& operator=(const CAnimSlot&) = delete;

    // Takes the texture file (releasing the one held) as the model's texture.
    void SetTexture(const char* file);
    // Looks the animation up by its upper-case name (0 when absent); start -1 keeps the frame.
    void SetAnimation(const char* name, int32_t start);
    void SetSpeedMod(float v) { f_speed = v; }
    void ReleaseTexture();
    void FetchTexture();
    // Advances by the drawn frame's seconds and draws the owner's model.
    void Render();

    CVisualMulti* p_owner = nullptr;
    float f_frame = 0;
    int32_t i_anim = 0;
    int32_t i_texture_id = 0;
    float f_speed = 1.0f;
    platform::TexturePtr p_texture;

private:
    CResourceAnim* Model() const;
};
