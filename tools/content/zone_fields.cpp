#include "zone_fields.h"

#include <algorithm>
#include <cmath>

using platform::Vector2;
using platform::Vector3;

namespace {

// How far out each ring of the fields lies from the zone's edge. The last rings lie beyond the
// fog of every weather, so their end is never seen.
constexpr float kRings[] = {0, 3, 10, 25, 50, 90, 150, 220, 290, 340};
constexpr int kRingCount = int(sizeof kRings / sizeof kRings[0]);
// The zone's edge heights die away over this distance, and the hills begin after the next.
constexpr float kEdgeFade = 12.0f;
constexpr float kFlatUntil = 50.0f;
constexpr float kCrestAt = 290.0f;

struct EdgeCorner {
    int c, r;
    float nx, nz;  // outward: one unit each way the zone ends at this corner
};

// The corners round the zone's edge, once each, going round.
std::vector<EdgeCorner> EdgeCorners(int across, int down) {
    std::vector<EdgeCorner> out;
    auto add = [&](int c, int r) {
        out.push_back({c, r, c == 0 ? -1.0f : c == across ? 1.0f : 0.0f, r == 0 ? -1.0f : r == down ? 1.0f : 0.0f});
    };
    for (int c = 0; c <= across; ++c) add(c, 0);
    for (int r = 1; r <= down; ++r) add(across, r);
    for (int c = across - 1; c >= 0; --c) add(c, down);
    for (int r = down - 1; r >= 1; --r) add(0, r);
    return out;
}

// Rolling hills round the horizon, higher in some directions than in others.
float HillHeight(float angle, float out) {
    const float crest = 24.0f + 9.0f * std::sin(3.0f * angle + 0.5f) + 5.0f * std::sin(7.0f * angle + 2.0f);
    if (out > kCrestAt) return crest * 0.75f;
    const float t = std::clamp((out - kFlatUntil) / (kCrestAt - kFlatUntil), 0.0f, 1.0f);
    return crest * t * t * (3.0f - 2.0f * t);
}

}  // namespace

platform::XMesh ZoneFieldsMesh(const ZoneFileData& zone, const char* texture) {
    const int across = zone.header.tiles_across, down = zone.header.tiles_down;
    const float size = zone.header.tile_size, span = 3.0f * size;
    const float centre_x = float(across) * size * 0.5f, centre_z = float(down) * size * 0.5f;
    const std::vector<EdgeCorner> edge = EdgeCorners(across, down);
    const int n = int(edge.size());

    platform::XMesh mesh;
    for (int k = 0; k < kRingCount; ++k)
        for (const EdgeCorner& e : edge) {
            const float out = kRings[k];
            const float x = float(e.c) * size + e.nx * out, z = float(e.r) * size + e.nz * out;
            const float edge_height = zone.heights[size_t(e.c + e.r * (across + 1))];
            const float y = edge_height * std::max(0.0f, 1.0f - out / kEdgeFade) +
                            HillHeight(std::atan2(z - centre_z, x - centre_x), out);
            mesh.positions.push_back(Vector3(x, y, z));
            mesh.tex_coords.push_back(Vector2{z / span, x / span});
        }
    mesh.normals.assign(mesh.positions.size(), Vector3(0, 0, 0));
    auto at = [n](int k, int i) { return uint32_t(k * n + (i % n)); };
    for (int k = 0; k + 1 < kRingCount; ++k)
        for (int i = 0; i < n; ++i) {
            const uint32_t quad[2][3] = {{at(k, i), at(k + 1, i), at(k + 1, i + 1)}, {at(k, i), at(k + 1, i + 1), at(k, i + 1)}};
            for (const auto& t : quad) {
                const Vector3 a = mesh.positions[t[0]], b = mesh.positions[t[1]], c = mesh.positions[t[2]];
                Vector3 normal = platform::Vec3Cross(b - a, c - a);
                // Clockwise seen from above, which is where the normal points.
                const bool up = normal.y > 0;
                if (!up) normal = -normal;
                mesh.indices.insert(mesh.indices.end(), {t[0], up ? t[1] : t[2], up ? t[2] : t[1]});
                mesh.face_materials.push_back(0);
                for (uint32_t v : t) mesh.normals[v] = mesh.normals[v] + normal;
            }
        }
    for (Vector3& normal : mesh.normals) normal = platform::Vec3Normalize(normal);
    mesh.normal_written.assign(mesh.positions.size(), 1);

    platform::XMaterial ground;
    ground.name = "Fields";
    ground.power = 8;
    ground.specular = {0.05f, 0.05f, 0.05f, 1};
    ground.texture_file = texture;
    mesh.materials.push_back(ground);
    return mesh;
}
