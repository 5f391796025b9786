/*
 * Draws one resource held from the scene manager, chosen by type and name, and keeps its tint,
 * size, screen placement and picking in step with it. The holder keeps only the resource's id and
 * type: each use goes through GetResourcePtr, which asks the manager for the object by id every
 * time, and HeldAs then casts it to the class the caller needs. SetResource, SetSprite and
 * SetSpriteBlank change the id, then rebuild the world matrix and sort level. Render and PickByRay
 * choose their path by i_resource_type. UpdateVisibility classifies the item by alpha once, then
 * fades or sorts it by camera distance on every call. Animated models work through the owned anim
 * slot, and each animation call logs an error and does nothing when there is no slot.
 */
#include "scene/visual_multi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/paths.h"
#include "scene/camera_view.h"
#include "scene/manager.h"
#include "scene/resource_anim.h"
#include "scene/resource_pmesh.h"
#include "scene/resource_sphere.h"
#include "scene/resource_sprite.h"
#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/render_helpers.h"

using platform::TransformState;

namespace {

// The tint for no change: full alpha and full colour in the ARGB layout u_tint uses. Blink and
// fade fall back to it.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
// The tint of the flattened shadow pass of an X mesh; its colour bytes are zero.
constexpr uint32_t kMeshShadowTint = 0x1E000000;

using platform::ClampToInt;
using platform::Vec3Length;

}  // namespace

CVisualMulti::CVisualMulti() = default;

// Without a manager the id is dropped without a release. The anim slot is freed either way, but
// its texture is released only while the manager exists.
CVisualMulti::~CVisualMulti() {
    if (g_app.p_manager) {
        if (i_resource_id) g_app.p_manager->Release(i_resource_id);
        if (p_anim) p_anim->ReleaseTexture();
    }
    i_resource_id = 0;
    p_anim.reset();
}

// dynamic_cast returns null when the held object is of another class, so a type code that does not
// match the object cannot give a wrong pointer.
template <class T>
T* CVisualMulti::HeldAs() {
    return dynamic_cast<T*>(GetResourcePtr());
}

// Null when no id is held or there is no manager.
CResource* CVisualMulti::GetResourcePtr() {
    if (!i_resource_id || !g_app.p_manager) return nullptr;
    // Looked up by id each time: the manager may have given the id a new object.
    p_resource_cache = g_app.p_manager->Find(i_resource_id);
    return p_resource_cache;
}

// Zeroing the id also makes GetResourcePtr return null from now on, whatever the cache held.
void CVisualMulti::ReleaseResource() {
    if (i_resource_id && g_app.p_manager) g_app.p_manager->Release(i_resource_id);
    i_resource_id = 0;
    p_resource_cache = nullptr;
}

// Asking again for the same type and name keeps the reference already held and returns at once, so
// reference counts do not grow. Any other choice releases the old id and resets the texture set to
// 0 before the new resource is taken.
bool CVisualMulti::SetResource(const char* name, int32_t type) {
    if (!name) name = "";
    CManager* manager = g_app.p_manager;
    if (manager && i_resource_id) {
        if (type == i_resource_type && strcmp(name, st_resource_name) == 0) return true;
        manager->Release(i_resource_id);
        i_resource_id = 0;
        i_resource_type = 0;
        i_texture_set = 0;
    }
    p_resource_cache = nullptr;
    CopyText(st_resource_name, sizeof st_resource_name, name);
    i_resource_type = type;
    i_resource_id = manager ? manager->GetResource(type, st_resource_name) : 0;
    UpdateWorldMatrix();
    // The sort level is set to the new id, which is 0 when no manager gave one.
    SetSortLevel(i_resource_id);
    // MD2 and KDL models need an anim slot that points back at this visual. The radius is
    // recomputed from v_scale.x because SetSize reads the model's bound radius, which LoadModel
    // can change.
    if (type == kResMD2 || type == kResKDL) {
        if (!p_anim) p_anim = std::make_unique<CAnimSlot>();
        p_anim->p_owner = this;
        if (CResourceAnim* model = HeldAs<CResourceAnim>()) model->LoadModel();
        SetSize(v_scale.x);
    }
    return true;
}

// Unlike SetResource, this does not release the previous sprite first. A name that is equal apart
// from case counts as the same sprite, and while the engine runs such a sprite is reloaded so that
// a new texture file shows.
bool CVisualMulti::SetSprite(const char* sprite_name, const char* texture_file) {
    if (!sprite_name) sprite_name = "";
    CManager* manager = g_app.p_manager;
    const bool same_name = platform::EqualNoCase(sprite_name, st_resource_name);
    const int32_t previous = i_resource_id;
    p_resource_cache = nullptr;
    CopyText(st_resource_name, sizeof st_resource_name, sprite_name);
    i_resource_type = kResSprite;
    // The sprite held so far keeps its reference (it stays loaded for a quick switch back); only
    // a second reference to the very same sprite is given back, so counts do not grow per call.
    i_resource_id = manager ? manager->GetResource(kResSprite, st_resource_name) : 0;
    if (manager && previous && previous == i_resource_id) manager->Release(previous);
    CResourceSprite* sprite = HeldAs<CResourceSprite>();
    if (sprite) {
        // The mip and keep-texture settings are copied onto the sprite each time, so they apply
        // only to sprites set after they change.
        sprite->i_mip_setting = i_sprite_mips;
        sprite->b_keep_texture = b_keep_sprite_textures;
        sprite->SetTextureName(texture_file);
    }
    i_collision_type = 1;
    UpdateWorldMatrix();
    // Pictures keep their own sort level.
    if (i_type != kThingPicture) SetSortLevel(i_resource_id);
    if (sprite && same_name && g_app.b_engine_running) sprite->Reload();
    return true;
}

// Releases whatever was held before taking the blank sprite. The sprite draws a texture it creates
// from the given size and colour, and mips are forced to 1 both here and on the sprite.
bool CVisualMulti::SetSpriteBlank(const char* sprite_name, float width, float height, uint32_t colour) {
    if (!sprite_name) sprite_name = "";
    ReleaseResource();
    CManager* manager = g_app.p_manager;
    CopyText(st_resource_name, sizeof st_resource_name, sprite_name);
    i_resource_type = kResSprite;
    i_resource_id = manager ? manager->GetResource(kResSprite, st_resource_name) : 0;
    i_sprite_mips = 1;
    if (CResourceSprite* sprite = HeldAs<CResourceSprite>()) {
        sprite->UseCreatedTexture(width, height, colour);
        sprite->i_mip_setting = 1;
    }
    i_collision_type = 1;
    UpdateWorldMatrix();
    if (i_type != kThingPicture) SetSortLevel(i_resource_id);
    return true;
}

// Null for any type other than a sprite, or when the sprite is not found.
CResourceTex* CVisualMulti::GetSpriteTexture() {
    if (i_resource_type != kResSprite) return nullptr;
    CResourceSprite* sprite = HeldAs<CResourceSprite>();
    return sprite ? sprite->GetTexture() : nullptr;
}

bool CVisualMulti::GetModelBox(Vector3* lo, Vector3* hi) {
    const CResourcePMesh* mesh = i_resource_type == kResXMesh ? HeldAs<CResourcePMesh>() : nullptr;
    // A box whose max.x is not above its min.x counts as empty; for example, min.x = max.x = 0
    // returns false. A NaN fails the comparison in the same way.
    if (!mesh || !(mesh->v_box_max.x > mesh->v_box_min.x)) return false;
    *lo = mesh->v_box_min;
    *hi = mesh->v_box_max;
    return true;
}

// For a mesh or model, the radius is size factor × bound radius × s. For example, factor 1, bound
// 2.5 and s 2 give 5; an unfound resource gives 0. For any other type, the radius is just s ×
// factor.
void CVisualMulti::SetSize(float s) {
    float bound = 0;
    bool has_bound = false;
    if (i_resource_type == kResXMesh) {
        if (CResourcePMesh* mesh = HeldAs<CResourcePMesh>()) bound = mesh->f_bound_radius, has_bound = true;
    } else if (i_resource_type == kResMD2 || i_resource_type == kResKDL) {
        if (CResourceAnim* model = HeldAs<CResourceAnim>()) bound = model->f_bound_radius, has_bound = true;
    }
    if (i_resource_type == kResXMesh || i_resource_type == kResMD2 || i_resource_type == kResKDL)
        f_radius = has_bound ? f_size_factor * bound * s : 0;
    else
        f_radius = s * f_size_factor;
}

// Works only on X meshes. The set index that TextureReplace returns is used by Render and by the
// alpha classification.
void CVisualMulti::ForceTexture(const char* set_name, const char* texture_base_name, const char* new_texture_file) {
    CResourcePMesh* mesh = i_resource_type == kResXMesh ? HeldAs<CResourcePMesh>() : nullptr;
    if (!mesh) {
        LogError("Unable to force texture %s on this ent (%s), wrong type.", new_texture_file ? new_texture_file : "",
                 GetName());
        return;
    }
    i_texture_set = mesh->TextureReplace(set_name, texture_base_name, new_texture_file);
}

// The timer interval is 350 (script waits pass milliseconds to the same SetInterval). Turning
// blink off sets the tint to opaque white, which also discards any colour set with SetColor.
void CVisualMulti::SetBlink(bool on) {
    if (on) {
        b_blink = 1;
        timer_blink.SetInterval(350);
        b_blink_phase = 0;
    } else {
        b_blink = 0;
        u_tint = kOpaqueWhite;
    }
}

// Called from Render once per draw. On each firing of the timer the tint swaps between opaque and
// a white with lower alpha.
void CVisualMulti::UpdateBlink() {
    if (!b_blink || !timer_blink.IsReady()) return;
    u_tint = b_blink_phase ? kOpaqueWhite : 0x9BFFFFFFu;
    b_blink_phase = !b_blink_phase;
}

// A nonzero value in either argument makes the item alpha class 1, so UpdateVisibility reaches
// FadeByDistance. Two zeros turn the fade off but keep the stored values.
void CVisualMulti::SetFade(float fade, float fade_b) {
    if (fade != 0 || fade_b != 0) {
        f_fade = fade;
        f_fade_b = fade_b;
        b_fade = 1;
        i_alpha_class = 1;
    } else {
        b_fade = 0;
    }
}

// Class 0 means not yet known. An X mesh (with its current texture set) or a sprite becomes 1 when
// it has alpha and 2 when it does not, and is never checked again. Other types stay 0 and are
// tested on every call. Only class 1 is faded or sorted.
void CVisualMulti::ClassifyAndPlaceByAlpha() {
    if (i_alpha_class == 0) {
        if (i_resource_type == kResXMesh) {
            if (CResourcePMesh* mesh = HeldAs<CResourcePMesh>()) i_alpha_class = mesh->AnyAlphaInSet(i_texture_set) ? 1 : 2;
        } else if (i_resource_type == kResSprite) {
            if (CResourceSprite* sprite = HeldAs<CResourceSprite>()) i_alpha_class = sprite->TextureHasAlpha() ? 1 : 2;
        }
    }
    if (i_alpha_class == 1) {
        if (b_fade)
            FadeByDistance();
        else
            SortByCameraDistance();
    }
}

// Without a camera, or with the camera's fade switch off, the item is drawn opaque.
void CVisualMulti::FadeByDistance() {
    const CCameraView* camera = SceneCamera();
    if (!camera || !camera->b_fade_switch) {
        u_tint = kOpaqueWhite;
        return;
    }
    // Only the x/z distance is used; height is ignored. The sort level is 20000 − d, so nearer
    // items get higher levels.
    const int32_t d = ApproxDistance2D(ClampToInt(double(v_pos.x) - camera->v_pos.x), ClampToInt(double(v_pos.z) - camera->v_pos.z));
    SetSortLevel(ClampToInt(20000.0 - double(d)));
    // Worked example: f_fade 10 gives full = 200. With d 150 and radius 100, g is 100 and the
    // alpha is 127. At g < 0 the alpha is 0, and from g = 200 on the item is opaque.
    const float g = float(d) - f_radius * 0.5f;
    const float full = f_fade * 20.0f;
    // A fade distance that is not a number counts as reached.
    if (g < 0)
        u_tint = 0x00FFFFFF;
    else if (!(g < full))
        u_tint = kOpaqueWhite;
    else
        u_tint = (uint32_t(std::clamp(int(g / full * 255.0f), 0, 255)) << 24) | 0xFFFFFF;
}

// Re-places the item from its current v_pos under the new mode and design size.
void CVisualMulti::SetScreenAnchor(int32_t mode, int32_t design_width, int32_t design_height) {
    i_anchor = mode;
    i_design_width = design_width;
    i_design_height = design_height;
    SetScreenPos(v_pos.x, v_pos.y);
}

// Modes 1 and 2 store the unshifted design position for later re-placement. When the screen width
// differs from the design width, x is centred by half the width difference. Mode 1 then moves y by
// the whole height difference, and mode 2 by half of it. For example, an 800×600 design on
// 1024×768 gives x +112 and y +168 (mode 1) or +84 (mode 2). A screen with the same width adds
// nothing, even if its height differs.
void CVisualMulti::SetScreenPos(float x, float y) {
    if (i_anchor == 1 || i_anchor == 2) {
        f_anchor_x = x;
        f_anchor_y = y;
        const int32_t width = g_app.GetScreenWidth();
        const int32_t height = g_app.GetScreenHeight();
        // 64-bit: the design sizes come from scripts.
        if (width != i_design_width) {
            // The division is on integers, so an odd difference loses its half pixel.
            x += float((int64_t(width) - i_design_width) / 2);
            y += i_anchor == 1 ? float(int64_t(height) - i_design_height) : float((int64_t(height) - i_design_height) / 2);
        }
    }
    v_pos.x = x;
    v_pos.y = y;
    UpdateScreenMatrix();
}

// Scale is applied first, then the roll about Z, then the translation.
void CVisualMulti::UpdateScreenMatrix() {
    mat_world = platform::MatrixScaling(v_scale.x, v_scale.y, v_scale.z) * platform::MatrixRotationZ(f_roll) *
                platform::MatrixTranslation(v_pos.x, v_pos.y, v_pos.z);
}

// The resource is asked to load. Meshes and models then recompute their radius, because their
// bound radius can change with the load.
void CVisualMulti::OnDeviceCreated() {
    if (!i_resource_id || !g_app.p_manager) return;
    g_app.p_manager->EnsureLoaded(i_resource_id);
    if (i_resource_type == kResXMesh || i_resource_type == kResMD2 || i_resource_type == kResKDL) SetSize(v_scale.x);
}

// Anchored items are re-placed from their design position, since the screen size may have changed.
// The anim slot's texture pointer is cleared.
void CVisualMulti::OnDeviceRestored() {
    if (i_anchor != 0) SetScreenPos(f_anchor_x, f_anchor_y);
    if (p_anim) p_anim->p_texture.reset();
}

void CVisualMulti::OnDeviceDestroyed() {}
void CVisualMulti::OnDeviceLost() {}

// Hidden or killed items skip the base Render as well. Each branch sets the world transform only
// when it has something to draw.
void CVisualMulti::Render() {
    if (b_hidden || b_kill) return;
    UpdateBlink();
    ApplyRenderStates();
    platform::Device* device = g_app.p_device;
    if (device) {
        switch (i_resource_type) {
            case kResXMesh:
                if (CResourcePMesh* mesh = HeldAs<CResourcePMesh>()) {
                    i_lod = g_app.i_mesh_lod;
                    device->SetTransform(TransformState::World, mat_world);
                    mesh->Render(b_use_lod, i_lod, i_texture_set, u_tint, false);
                    // Shadow mode 1 draws the mesh a second time with the shadow matrix, the
                    // shadow tint and the last flag set.
                    if (i_shadow_mode == 1) {
                        device->SetTransform(TransformState::World, mat_shadow);
                        mesh->Render(b_use_lod, i_lod, i_texture_set, kMeshShadowTint, true);
                    }
                }
                break;
            case kResMD2:
            case kResKDL:
                device->SetTransform(TransformState::World, mat_world);
                if (p_anim) p_anim->Render();
                break;
            case kResSphere:
                if (CResourceSphere* sphere = HeldAs<CResourceSphere>()) {
                    device->SetTransform(TransformState::World, mat_world);
                    sphere->Render();
                }
                break;
            case kResSprite:
                if (CResourceSprite* sprite = HeldAs<CResourceSprite>()) {
                    device->SetTransform(TransformState::World, mat_world);
                    sprite->Render();
                }
                break;
            default: break;
        }
    }
    CVisual::Render();
}

// Leaves the query unchanged on any miss or missing pointer.
void CVisualMulti::PickByRay(PickRayQuery* query) {
    if (!query || !query->p_origin || !query->p_direction || !query->p_end) return;
    const Vector3& origin = *query->p_origin;
    const Vector3& direction = *query->p_direction;
    float distance = 0;
    Vector3 point;

    if (i_resource_type == kResSprite) {
        CResourceSprite* sprite = HeldAs<CResourceSprite>();
        if (!sprite) return;
        Vector3 p[4];
        for (int i = 0; i < 4; ++i) {
            const Vector3 corner(sprite->quad[i].x, sprite->quad[i].y, sprite->quad[i].z);
            p[i] = platform::Vec3TransformCoord(corner, mat_world);
        }
        platform::Plane plane;
        // The sprite quad is tested as two triangles, (0,3,1) and (0,2,3). The hit point comes
        // from the plane of the triangle that was hit, crossed with the segment from origin to
        // end.
        if (RayHitsTriangle(origin, direction, p[0], p[3], p[1]))
            plane = platform::PlaneFromPoints(p[0], p[3], p[1]);
        else if (RayHitsTriangle(origin, direction, p[0], p[2], p[3]))
            plane = platform::PlaneFromPoints(p[0], p[2], p[3]);
        else
            return;
        if (!platform::PlaneIntersectLine(plane, origin, *query->p_end, &point)) return;
        Matrix inverse;
        if (!platform::MatrixInverse(mat_world, &inverse)) return;
        const Vector3 local = platform::Vec3TransformCoord(point, inverse);
        // The hit point is taken into the sprite's own frame, so a transparent pixel of the sprite
        // is not picked.
        if (!sprite->AlphaTest(local.x, local.y)) return;
        distance = Vec3Length(point - origin);
    } else if (i_resource_type == kResXMesh) {
        CResourcePMesh* mesh = HeldAs<CResourcePMesh>();
        if (!mesh) return;
        // A mesh must first hit a sphere of the item's radius centred half a radius above its
        // position. The ray is then taken into model space for RayCheck. The reported distance and
        // point are the item's position, not the hit itself.
        const Vector3 centre = v_pos + Vector3(0, f_radius * 0.5f, 0);
        if (!platform::SphereBoundProbe(centre, f_radius, origin, direction)) return;
        Matrix inverse;
        if (!platform::MatrixInverse(mat_world, &inverse)) return;
        Vector3 local_origin = platform::Vec3TransformCoord(origin, inverse);
        const Vector3 local_end = platform::Vec3TransformCoord(*query->p_end, inverse);
        Vector3 local_direction = platform::Vec3Normalize(local_end - local_origin);
        if (!mesh->RayCheck(&local_origin, &local_direction, nullptr)) return;
        distance = Vec3Length(v_pos - origin);
        point = v_pos;
    } else if (i_resource_type == kResMD2 || i_resource_type == kResKDL) {
        // Models are tested only against their sphere, which is centred a full radius above the
        // position.
        const Vector3 centre = v_pos + Vector3(0, f_radius, 0);
        if (!platform::SphereBoundProbe(centre, f_radius, origin, direction)) return;
        distance = Vec3Length(v_pos - origin);
        point = v_pos;
    } else {
        return;
    }

    // The first hit, or a strictly nearer one, replaces the best. On equal distances the earlier
    // hit is kept.
    if (!query->p_best || distance < query->f_best_distance) {
        query->f_best_distance = distance;
        if (query->p_hit_point) *query->p_hit_point = point;
        query->p_best = this;
    }
}

void CVisualMulti::SetAnimTexture(const char* texture_file) {
    if (!p_anim) {
        LogError("Can't change MD2 texture to %s because no anim has been loaded yet.", texture_file ? texture_file : "");
        return;
    }
    p_anim->SetTexture(texture_file);
}

void CVisualMulti::SetAnimation(const char* name, int32_t start_frame) {
    if (!p_anim) {
        LogError("Can't change to animation %s because no animation has been loaded yet.", name ? name : "");
        return;
    }
    p_anim->SetAnimation(name, start_frame);
}

// The speed is stored in the slot as given; nothing checks it.
void CVisualMulti::SetAnimSpeedMod(float speed) {
    if (!p_anim) {
        LogError("Can't set animation speed mode because no animation exists yet for ent %s.", GetName());
        return;
    }
    p_anim->f_speed = speed;
}
