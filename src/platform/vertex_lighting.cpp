/*
 * Computes per-vertex lighting on the CPU. LightVertices reads each vertex's position and normal
 * from the interleaved buffer and moves them to world space. It takes each material colour from
 * the material or from a vertex colour, as the material-source states choose. It then sums
 * ambient, diffuse and specular over the enabled lights, scaled by Reach, and clamps the totals to
 * bytes. NeedsVertexLighting, given the same max_lights, applies the same rule for counting lights
 * to decide whether any counted light is non-directional.
 */
#include "platform/vertex_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Channels run from 0 to 1 but stay unclamped while they accumulate, until Byte clamps them.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba FromValue(const ColorValue& c) { return {c.r, c.g, c.b, c.a}; }

// Unpacks 0xAARRGGBB. For example, 0x80FF0000 gives r=1, g=0, b=0 and a≈0.502.
Rgba FromArgb(uint32_t c) {
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f,
            float(c >> 24) / 255.0f};
}

// Clamps, then rounds: 0.5 becomes 128, 1.3 becomes 255 and -0.2 becomes 0.
uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// How much of a light reaches a point (attenuation and spot factor), 0 beyond its range or cone.
float Reach(const Light& l, const Vector3& point, Vector3* to_light) {
    // A directional light has no position, so it never attenuates and always points against its
    // direction.
    if (l.type == LightType::Directional) {
        *to_light = Vec3Normalize(-l.direction);
        return 1.0f;
    }
    const Vector3 d = l.position - point;
    const float distance = Vec3Length(d);
    // A point exactly at the range is still lit.
    if (distance > l.range) return 0.0f;
    *to_light = distance > 0 ? d / distance : Vector3{0, 0, 0};
    // Example: attenuation0=1, attenuation1=0.1 at distance 10 gives 1/(1+1)=0.5. A denominator at
    // or below 0 counts as full reach.
    const float denominator = l.attenuation0 + l.attenuation1 * distance + l.attenuation2 * distance * distance;
    float reach = denominator > 0 ? 1.0f / denominator : 1.0f;
    if (l.type == LightType::Spot) {
        const float rho = Vec3Dot(Vec3Normalize(l.direction), -*to_light);
        // theta and phi are full cone angles, hence the halving. Example: theta=40° and phi=60°
        // give inner≈0.940 and outer≈0.866; rho=0.903 gives t=0.5, and a falloff of 2 turns that
        // into 0.25.
        const float inner = std::cos(l.theta * 0.5f), outer = std::cos(l.phi * 0.5f);
        if (rho <= outer) return 0.0f;
        if (rho <= inner) {
            const float t = inner > outer ? (rho - outer) / (inner - outer) : 1.0f;
            reach *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
        }
    }
    return reach;
}

}  // namespace

// Counts the enabled lights in the map's order, up to max_lights, and answers true at the first
// one that is not directional.
bool NeedsVertexLighting(const DeviceStateBlock& state, uint32_t max_lights) {
    uint32_t used = 0;
    for (const auto& [index, slot] : state.lights) {
        if (!slot.enabled || used >= max_lights) continue;
        ++used;
        if (slot.light.type != LightType::Directional) return true;
    }
    return false;
}

LitColors LightVertices(const DeviceStateBlock& state, uint32_t max_lights, const uint8_t* vertices,
                        uint32_t vertex_count, uint32_t stride, uint32_t fvf) {
    auto rs = [&](RenderState s) { return state.render_states[uint32_t(s)]; };
    const bool has_diffuse = (fvf & Fvf::Diffuse) != 0, has_specular = (fvf & Fvf::Specular) != 0;
    // The layout is position (12 bytes), then normal (12), then point size (4), then diffuse, then
    // specular. Example: position, normal and diffuse put the diffuse colour at 24 and the
    // specular colour at 28.
    uint32_t offset = 12 + ((fvf & Fvf::Normal) ? 12 : 0) + ((fvf & Fvf::PSize) ? 4 : 0);
    const uint32_t diffuse_at = offset;
    if (has_diffuse) offset += 4;
    const uint32_t specular_at = offset;

    const bool vertex_colors = rs(RenderState::ColorVertex) != 0;
    // A vertex colour is used only when ColorVertex is on and the format actually carries that
    // colour; otherwise the material's value is used.
    auto source = [&](RenderState s, const ColorValue& material, const uint8_t* v) {
        const uint32_t from = rs(s);
        uint32_t c;
        if (vertex_colors && from == uint32_t(MaterialSource::Color1) && has_diffuse) {
            std::memcpy(&c, v + diffuse_at, 4);
            return FromArgb(c);
        }
        if (vertex_colors && from == uint32_t(MaterialSource::Color2) && has_specular) {
            std::memcpy(&c, v + specular_at, 4);
            return FromArgb(c);
        }
        return FromValue(material);
    };
    const bool specular_on = rs(RenderState::SpecularEnable) != 0;
    const bool local_viewer = rs(RenderState::LocalViewer) != 0;
    const bool normalize = rs(RenderState::NormalizeNormals) != 0;
    const Rgba global_ambient = FromArgb(rs(RenderState::Ambient));
    const MaterialDesc& m = state.material;

    // Normals turn with the inverse transpose of the world matrix; the eye is where the view
    // matrix puts the origin.
    Matrix inverse_world, normal_matrix, inverse_view;
    // A world matrix that cannot be inverted falls back to a default-constructed Matrix instead of
    // failing the draw.
    if (!MatrixInverse(state.world, &inverse_world)) inverse_world = Matrix{};
    normal_matrix = MatrixTranspose(inverse_world);
    if (!MatrixInverse(state.view, &inverse_view)) inverse_view = Matrix{};
    // Taken from the inverse view: its fourth row gives the eye position and its third row the
    // viewing direction in world space.
    const Vector3 eye{inverse_view.m[3][0], inverse_view.m[3][1], inverse_view.m[3][2]};
    const Vector3 view_axis = Vec3Normalize({inverse_view.m[2][0], inverse_view.m[2][1], inverse_view.m[2][2]});

    std::vector<const Light*> lights;
    // The same selection as NeedsVertexLighting: the first max_lights enabled lights in map order.
    for (const auto& [index, slot] : state.lights)
        if (slot.enabled && lights.size() < max_lights) lights.push_back(&slot.light);

    LitColors out;
    out.diffuse.resize(size_t(vertex_count) * 4);
    // Specular is zero-filled, since it is written only when specular is on and its fourth byte is
    // never written.
    out.specular.assign(size_t(vertex_count) * 4, 0);
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const uint8_t* v = vertices + size_t(i) * stride;
        Vector3 p, n;
        std::memcpy(&p, v, 12);
        // The normal is read right after the position, which is why the vertex format must carry
        // normals.
        std::memcpy(&n, v + 12, 12);
        p = Vec3TransformCoord(p, state.world);
        n = Vec3TransformNormal(n, normal_matrix);
        if (normalize) n = Vec3Normalize(n);
        const Rgba cd = source(RenderState::DiffuseMaterialSource, m.diffuse, v);
        const Rgba ca = source(RenderState::AmbientMaterialSource, m.ambient, v);
        const Rgba cs = source(RenderState::SpecularMaterialSource, m.specular, v);
        const Rgba ce = source(RenderState::EmissiveMaterialSource, m.emissive, v);
        Rgba ambient = global_ambient, diffuse, specular;
        // With a non-local viewer every vertex uses the same eye direction, the reverse of the
        // view axis.
        const Vector3 to_eye = local_viewer ? Vec3Normalize(eye - p) : -view_axis;
        for (const Light* l : lights) {
            Vector3 to_light;
            const float reach = Reach(*l, p, &to_light);
            if (reach <= 0) continue;
            // Ambient is added for any light in reach, even one behind the surface.
            ambient.r += l->ambient.r * reach, ambient.g += l->ambient.g * reach, ambient.b += l->ambient.b * reach;
            const float lambert = Vec3Dot(n, to_light);
            // A surface facing away from the light gets neither diffuse nor specular from it.
            if (lambert <= 0) continue;
            diffuse.r += l->diffuse.r * lambert * reach;
            diffuse.g += l->diffuse.g * lambert * reach;
            diffuse.b += l->diffuse.b * lambert * reach;
            if (specular_on) {
                // Uses the half vector between the eye and light directions; a material power of 0
                // makes the highlight full strength.
                const float highlight = std::max(0.0f, Vec3Dot(n, Vec3Normalize(to_eye + to_light)));
                const float power = m.power > 0 ? std::pow(highlight, m.power) : 1.0f;
                specular.r += l->specular.r * power * reach;
                specular.g += l->specular.g * power * reach;
                specular.b += l->specular.b * power * reach;
            }
        }
        uint8_t* d = out.diffuse.data() + size_t(i) * 4;
        // Combines the material ambient times the summed ambient, plus the material diffuse times
        // the summed diffuse, plus emissive. Alpha comes from the diffuse source alone.
        d[0] = Byte(ca.r * ambient.r + cd.r * diffuse.r + ce.r);
        d[1] = Byte(ca.g * ambient.g + cd.g * diffuse.g + ce.g);
        d[2] = Byte(ca.b * ambient.b + cd.b * diffuse.b + ce.b);
        d[3] = Byte(cd.a);
        if (specular_on) {
            uint8_t* s = out.specular.data() + size_t(i) * 4;
            s[0] = Byte(cs.r * specular.r);
            s[1] = Byte(cs.g * specular.g);
            s[2] = Byte(cs.b * specular.b);
        }
    }
    return out;
}

}  // namespace platform
