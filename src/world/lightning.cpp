/*
 * Builds and draws a lightning bolt. BuildPath scatters points between v_start and v_end. Render
 * rebuilds the path whenever timer_rebuild is ready, first moving v_end to the followed visual,
 * and draws each pair of neighbouring points as a camera-facing strip made by BuildBeamQuads.
 * SetTexture only names the texture; LoadTexture fetches it on the first draw while the engine
 * runs. OnDeviceRestored drops it, so the next draw fetches it again.
 */
#include "world/lightning.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/random.h"
#include "scene/manager.h"
#include "scene/resource.h"
#include "scene/resource_tex.h"
#include "scene/thing_list.h"
#include "scene/visual.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/log.h"
#include "world/camera.h"

using platform::RenderState;

namespace {

using platform::kPi;

// Addresses the index-th element of an interleaved array whose elements lie stride bytes apart, so
// positions and texture coordinates can be written into the same vertex array.
template <class T>
T* At(void* base, int index, int stride) {
    return reinterpret_cast<T*>(static_cast<uint8_t*>(base) + ptrdiff_t(index) * stride);
}

}  // namespace

CLightning::CLightning() {
    SetTexture("model\\lightning.dds");
    BuildPath();
    timer_rebuild.SetInterval(150);
}

CLightning::~CLightning() {
    if (i_texture_id && g_app.p_manager) g_app.p_manager->Release(i_texture_id);
}

void CLightning::SetTexture(const char* file) {
    CManager* manager = g_app.p_manager;
    // The old handle is released before the new one is taken. The cached texture is reset so
    // LoadTexture fetches the new one.
    if (i_texture_id && manager) manager->Release(i_texture_id);
    i_texture_id = manager ? manager->GetResource(kResTexture, file ? file : "") : 0;
    p_texture.reset();
}

// About one point per 2.5 units of length, clamped to [kMinPoints, kMaxPoints]; a NaN or infinite
// length gets the minimum. The default ends (0,60,0) and (0,5,0) are 55 apart, so floor(55 * 0.4)
// = 22 points.
int CLightning::PointCountFor(float length) {
    if (!std::isfinite(length)) return kMinPoints;
    const double n = std::floor(double(length) * 0.4);
    if (n < kMinPoints) return kMinPoints;
    if (n > kMaxPoints) return kMaxPoints;
    return int(n);
}

void CLightning::BuildPath() {
    const float length = platform::Vec3Length(v_start - v_end);
    const int n = PointCountFor(length);
    // d is the sideways scatter, a thirtieth of the length: 55 / 30 ≈ 1.83 for the default ends.
    const float d = length * 0.033333335f;
    points.assign(size_t(n), Vector3());
    points[0] = v_start;
    points[size_t(n - 1)] = v_end;
    const float piece = length / float(n);
    // Each interior point starts on the straight line at i/n of the way, so the last one is at
    // (n-2)/n and v_end covers the final 2/n. It is scattered by up to d in x and z. When Next15()
    // % 3 is 1 it is also lifted by half a piece plus RandomFloatTo(half a piece).
    for (int i = 1; i < n - 1; ++i) {
        Vector3 p = v_start + (v_end - v_start) * (float(i) / float(n));
        const float lift = platform::CurrentRandom().Next15() % 3 == 1 ? RandomFloatTo(piece * 0.5f) + piece * 0.5f : 0.0f;
        const float a = RandomFloat(-d, d);
        const float b = RandomFloat(-d, d);
        p += Vector3(b, lift, a);
        points[size_t(i)] = p;
    }
    // The whole bolt then bows sideways. A sine bump, zero at both ends and largest mid-path,
    // pushes interior points by up to c in a random horizontal direction, where c is a third of
    // the length times k.
    const float k = RandomFloat(0.7f, 0.13f);
    const float c = length * 0.33333334f * k;
    const float angle = RandomFloatTo(6.2831855f);
    const float bx = std::cos(angle) * c, bz = std::sin(angle) * c;
    for (int j = 1; j < n - 1; ++j) {
        const float m = std::sin(float(j) / float(n) * kPi);
        points[size_t(j)].x += m * bx;
        points[size_t(j)].z += m * bz;
    }
}

void CLightning::LoadTexture() {
    // Fetches only once per texture. It returns early when p_texture is already set, the engine
    // isn't running, there is no manager, or there is no texture id.
    if (p_texture || !g_app.b_engine_running || !g_app.p_manager || !i_texture_id) return;
    g_app.p_manager->EnsureLoaded(i_texture_id);
    if (auto* tex = g_app.p_manager->FindAs<CResourceTex>(i_texture_id)) p_texture = tex->p_resource;
}

void CLightning::OnDeviceRestored() { p_texture.reset(); }

void CLightning::Render() {
    if (points.empty()) {
        log_once.Error("Lightning path not initted yet, can't draw.");
        return;
    }
    LoadTexture();
    // On each rebuild the end point is moved to the followed thing first, so the new path ends
    // where the target now is.
    if (timer_rebuild.IsReady()) {
        if (i_follow_id != -1) {
            CThing* thing = g_app.p_thing_list ? g_app.p_thing_list->FindById(i_follow_id) : nullptr;
            // Only a visual has a place to follow.
            if (auto* visual = dynamic_cast<CVisual*>(thing)) {
                v_end = visual->v_pos;
                // Finding the target re-arms the message, so losing it again is reported.
                log_once.Forget();
            } else {
                // i_missed_id takes the follow id and its old value is compared. Forget re-arms
                // the message only on the first miss after the follow id changes.
                if (i_follow_id != std::exchange(i_missed_id, i_follow_id)) log_once.Forget();
                log_once.Msg("Lightning unable to find target.");
            }
        }
        BuildPath();
    }
    platform::Device* device = g_app.p_device;
    if (!device) return;
    const Matrix projection = device->GetTransform(platform::TransformState::Projection);
    const Matrix view = device->GetTransform(platform::TransformState::View);
    // Without a camera, the identity gives world x and y as the right and up axes of the strips.
    const Matrix camera = g_app.p_camera ? g_app.p_camera->mat_camera : Matrix::Identity();

    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, p_texture);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaRef, 8);
    device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::GreaterEqual);

    // The u, v pairs are fixed per corner and BuildBeamQuads gets a null uv, so every segment
    // reuses this mapping. The corner order is the one a two-triangle strip needs.
    StripVertex strip[4] = {{{}, 0, 1}, {{}, 0, 0}, {{}, 1, 1}, {{}, 1, 0}};
    device->SetVertexFormat(kFvf);
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        BuildBeamQuads(&camera, &view, &projection, &strip[0].pos, nullptr, int(sizeof(StripVertex)), &points[k],
                       &points[k + 1], f_half_width, false);
        device->DrawPrimitiveUP(platform::PrimitiveType::TriangleStrip, 2, strip, sizeof(StripVertex));
    }

    // Lighting is switched back on and alpha test and blending off. The blend factors and alpha
    // reference stay as set.
    device->SetRenderState(RenderState::Lighting, true);
    device->SetRenderState(RenderState::AlphaTestEnable, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
}

void BuildBeamQuads(const Matrix* camera, const Matrix* view, const Matrix* projection, Vector3* out, float* uv,
                    int stride, const Vector3* p0, const Vector3* p1, float half_width, bool screen_sized) {
    // Returns without writing when a required pointer is null. projection is only needed for
    // screen-sized widths.
    if (!camera || !view || !out || !p0 || !p1) return;
    const Matrix& V = *view;
    const Vector3 delta = *p1 - *p0;
    // sx and sy are the segment's direction in view space: the delta times the view matrix's upper
    // 3x3, in row-vector form. This is its on-screen direction, ignoring perspective.
    const float sx = delta.x * V.m[0][0] + delta.y * V.m[1][0] + delta.z * V.m[2][0];
    const float sy = delta.x * V.m[0][1] + delta.y * V.m[1][1] + delta.z * V.m[2][1];
    float w0 = half_width, w1 = half_width;
    if (screen_sized && projection) {
        w0 = half_width * GetPerspectiveWidthScale(p0, view, projection);
        w1 = half_width * GetPerspectiveWidthScale(p1, view, projection);
    }
    const Vector3 right(camera->m[0][0], camera->m[0][1], camera->m[0][2]);
    const Vector3 up(camera->m[1][0], camera->m[1][1], camera->m[1][2]);
    // With a0 = atan2(-sx, -sy), cos a0 and sin a0 are -sy and -sx over the length, so the offset
    // runs along (-sy, sx) in the camera's right/up plane, across the on-screen direction. a1
    // gives the opposite offset and is subtracted, which puts corners 0 and 2 on one side and 1
    // and 3 on the other.
    const float a0 = std::atan2(-sx, -sy);
    const float a1 = std::atan2(sx, sy);
    *At<Vector3>(out, 0, stride) = *p0 + right * (w0 * std::cos(a0)) - up * (w0 * std::sin(a0));
    *At<Vector3>(out, 1, stride) = *p0 - right * (w0 * std::cos(a0)) + up * (w0 * std::sin(a0));
    *At<Vector3>(out, 2, stride) = *p1 - right * (w1 * std::cos(a1)) + up * (w1 * std::sin(a1));
    *At<Vector3>(out, 3, stride) = *p1 + right * (w1 * std::cos(a1)) - up * (w1 * std::sin(a1));
    if (uv) {
        const float coords[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
        for (int k = 0; k < 4; ++k) {
            float* t = At<float>(uv, k, stride);
            t[0] = coords[k][0];
            t[1] = coords[k][1];
        }
    }
}

// Projects p and a point one unit further along view x, then returns 1 / (span * width), where
// span is their distance in normalized device x. For example, span 0.01 and width 800 give 0.125.
float GetPerspectiveWidthScale(const Vector3* p, const Matrix* view, const Matrix* projection) {
    if (!p || !view || !projection) return 1.0f;
    const Vector3 q = platform::Vec3TransformCoord(*p, *view);
    const platform::Vector4 c0 = platform::Vec3Transform(q, *projection);
    const platform::Vector4 c1 = platform::Vec3Transform(q + Vector3(1, 0, 0), *projection);
    int32_t width = g_app.GetScreenWidth();
    if (width <= 0 && g_app.p_device) width = int32_t(g_app.p_device->GetBackBufferDesc().width);
    // A zero w, no known width, or a zero span (checked next) each give 1.
    if (width <= 0 || c0.w == 0 || c1.w == 0) return 1.0f;
    const float span = c1.x / c1.w - c0.x / c0.w;
    if (span == 0) return 1.0f;
    return 1.0f / span / float(width);
}
