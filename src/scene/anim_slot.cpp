/*
 * Keeps one visual's MD2 or KDL model animated and drawn: the animation index, fractional frame,
 * speed and an optional replacement texture. Model() looks the owner's resource up through the
 * global manager on every call, so the model is never held. SetTexture and ReleaseTexture hold the
 * texture by manager id, and FetchTexture later turns that id into a device texture once the
 * engine runs. Render advances the frame by elapsed time, wraps it, and draws the model, with a
 * second shadow pass when the owner asks for one.
 */
#include "scene/anim_slot.h"

#include <cctype>
#include <cmath>
#include <string>

#include "scene/manager.h"
#include "scene/resource_anim.h"
#include "scene/resource_tex.h"
#include "scene/visual_multi.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"

namespace {
// At speed 1 the frame moves 17 per second, so half a second adds 8.5.
constexpr float kModelFramesPerSecond = 17.0f;
constexpr uint32_t kModelShadowTint = 0x28000000;
}  // namespace

CAnimSlot::~CAnimSlot() = default;

CResourceAnim* CAnimSlot::Model() const {
    if (!p_owner || !p_owner->i_resource_id || !g_app.p_manager) return nullptr;
    if (p_owner->i_resource_type != kResMD2 && p_owner->i_resource_type != kResKDL) return nullptr;
    return dynamic_cast<CResourceAnim*>(g_app.p_manager->Find(p_owner->i_resource_id));
}

void CAnimSlot::SetTexture(const char* file) {
    CManager* manager = g_app.p_manager;
    if (!manager) return;
    // The new reference first, so that choosing the same file again keeps the loaded texture.
    const int32_t previous = i_texture_id;
    i_texture_id = manager->GetResource(kResTexture, file ? file : "");
    if (previous) manager->Release(previous);
    p_texture.reset();
}

void CAnimSlot::SetAnimation(const char* name, int32_t start) {
    // The caller's text stays as it was: the lookup works on an upper-case copy.
    std::string upper = name ? name : "";
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    CResourceAnim* model = Model();
    // Without a model the slot falls back to animation 0.
    i_anim = model ? model->FindAnim(upper.c_str()) : 0;
    if (start != -1) f_frame = float(start);
}

void CAnimSlot::ReleaseTexture() {
    if (i_texture_id && g_app.p_manager) g_app.p_manager->Release(i_texture_id);
    i_texture_id = 0;
    p_texture.reset();
}

void CAnimSlot::FetchTexture() {
    // Clearing p_texture in SetTexture and ReleaseTexture is what makes the next call fetch again.
    if (p_texture || !g_app.b_engine_running || !g_app.p_manager) return;
    CResourceTex* texture = g_app.p_manager->FindAs<CResourceTex>(i_texture_id);
    if (!texture) return;
    texture->OnDeviceCreated();
    p_texture = texture->p_resource;
}

void CAnimSlot::Render() {
    platform::Device* device = g_app.p_device;
    CResourceAnim* model = Model();
    if (!device || !model || !p_owner) return;
    if (i_texture_id) {
        FetchTexture();
        device->SetTexture(0, p_texture);
    }
    const float elapsed = g_app.p_application ? g_app.p_application->f_elapsed_time : 0.0f;
    f_frame += elapsed * f_speed * kModelFramesPerSecond;
    const int32_t count = model->GetAnimFrameCount(i_anim);
    // Past the count, negative or NaN restarts at frame 0.
    if (f_frame > float(count) || f_frame < 0 || !std::isfinite(f_frame)) f_frame = 0;
    // A frame equal to the count stays for this draw; its index wraps to the first frame.
    int32_t whole = int32_t(f_frame);
    const float blend = f_frame - float(whole);
    // With a count of 10, a frame of 3.6 draws frame 3 at blend 0.6, and a frame of 10.0 draws
    // frame 0 at blend 0.
    whole = count > 0 ? whole % count : 0;
    model->Render(i_anim, whole, blend, p_owner->u_tint, 0);
    if (p_owner->i_shadow_mode == 1) {
        // The shadow draw uses the owner's shadow matrix as the world transform.
        device->SetTransform(platform::TransformState::World, p_owner->mat_shadow);
        model->Render(i_anim, whole, blend, kModelShadowTint, 0);
    }
}
