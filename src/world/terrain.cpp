#include "world/terrain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/render_helpers.h"
#include "world/map.h"
#include "world/world_geometry.h"

using platform::Plane;
using platform::Vector3;
using world_geom::TruncToInt;
using platform::PlaneFromPoints;
using platform::PlaneIntersectLine;

CTerrain::CTerrain() {
    SetName("Terrain");
    i_sort_level = -5;
    i_type = 0;
}

CTerrain::~CTerrain() {
    m_pVBCTerrain.reset();
    if (g_app.p_terrain == this) g_app.p_terrain = nullptr;
}

void CTerrain::Think() {
    // The key "1" of the main keyboard toggles the wire frame, whatever the pause level.
    constexpr uint8_t kKeyOne = 2;
    if (g_app.p_input && g_app.p_input->KeyPressed(kKeyOne)) b_wire_frame = !b_wire_frame;
    CVisual::Think();
}

void CTerrain::HandleMessage(int* msg, void* param) {
    if (msg && *msg == kMsgToggleWireFrame && param == reinterpret_cast<void*>(1)) b_wire_frame = !b_wire_frame;
}

namespace {

uint64_t g_terrain_revision = 0;

}  // namespace

void CTerrain::SetMap(CMap* map) {
    i_revision = ++g_terrain_revision;
    OnDeviceLost();
    vertices.clear();
    tile_textures.clear();
    p_map = map;
    i_tiles_across = map ? map->TilesAcross() : 0;
    i_tiles_down = map ? map->TilesDown() : 0;
    f_tile_size = map ? map->TileSize() : 0.0f;
    // The tile index uses the tile size cut to an integer; a size below 1 uses the size itself.
    const int whole = TruncToInt(f_tile_size);
    f_index_step = whole >= 1 ? float(whole) : f_tile_size;
    // A map whose arrays do not match its size (never filled) is drawn as no tiles.
    if (!map || map->tiles.size() != size_t(i_tiles_across) * size_t(i_tiles_down) ||
        map->heights.size() != size_t(i_tiles_across + 1) * size_t(i_tiles_down + 1)) {
        i_tiles_across = i_tiles_down = 0;
    }
    i_vertex_count = i_tiles_across * i_tiles_down * 6;
    i_vertex_bytes = i_vertex_count * int32_t(sizeof(TerrainVertex));
    vertices.assign(size_t(i_vertex_count), TerrainVertex{});
    facets_.assign(size_t(i_tiles_across) * size_t(i_tiles_down) * 2, GroundFacet{});
    FillAll();
    tile_textures.assign(size_t(i_tiles_across) * size_t(i_tiles_down), TileTexturePair{});
}

void CTerrain::FillAll() {
    for (int r = 0; r < i_tiles_down; ++r)
        for (int c = 0; c < i_tiles_across; ++c) {
            FillTile(c, r);
            SetTileNormals(c, r);
        }
}

float CTerrain::CornerHeight(int c, int r) const { return p_map->Height(c, r); }

void CTerrain::FillTile(int c, int r) {
    if (c < 0 || r < 0 || c >= i_tiles_across || r >= i_tiles_down) return;
    const float T = f_tile_size;
    TerrainVertex* v = &vertices[size_t(6 * (c + r * i_tiles_across))];
    v[0].pos = {float(c) * T, CornerHeight(c, r), float(r) * T};
    v[1].pos = {float(c) * T, CornerHeight(c, r + 1), float(r) * T + T};
    v[2].pos = {float(c) * T + T, CornerHeight(c + 1, r + 1), float(r) * T + T};
    v[5].pos = {float(c) * T + T, CornerHeight(c + 1, r), float(r) * T};
    for (int k : {0, 1, 2, 5}) v[k].diffuse = 0xFFFFFFFF;

    const float s = float(i_texture_span > 0 ? i_texture_span : 1);
    const float U0 = std::fmod(float(r) / s, 1.0f), V0 = std::fmod(float(c) / s, 1.0f);
    const uint8_t flips = p_map->GetTile(c, r)->flips;
    auto coords = [&](bool flip_u, bool flip_v, float TerrainVertex::*u, float TerrainVertex::*vv) {
        float U = U0, V = V0, dU = 1.0f / s, dV = 1.0f / s;
        if (flip_u) {
            U = 1.0f - U;
            dU = -1.0f / s;
        }
        if (flip_v) {
            V = 1.0f - V;
            dV = -1.0f / s;
        }
        v[0].*u = U, v[0].*vv = V;
        v[1].*u = U + dU, v[1].*vv = V;
        v[2].*u = U + dU, v[2].*vv = V + dV;
        v[5].*u = U, v[5].*vv = V + dV;
    };
    coords(flips & kFlipBaseU, flips & kFlipBaseV, &TerrainVertex::u0, &TerrainVertex::v0);
    coords(flips & kFlipOverlayU, flips & kFlipOverlayV, &TerrainVertex::u1, &TerrainVertex::v1);
    v[3] = v[0];
    v[4] = v[2];
    SetTileFacets(c, r);
}

void CTerrain::SetTileFacets(int c, int r) {
    i_revision = ++g_terrain_revision;
    TerrainTriangle first, second;
    GetTileTriangles(c, r, &first, &second);
    GroundFacet* f = &facets_[size_t(2 * (c + r * i_tiles_across))];
    f[0].plane = PlaneFromPoints(first.a, first.b, first.c);
    f[1].plane = PlaneFromPoints(second.a, second.b, second.c);
    for (int k = 0; k < 2; ++k) GroundTilts({f[k].plane.a, f[k].plane.b, f[k].plane.c}, &f[k].tilt_x, &f[k].tilt_z);
}

Vector3 CTerrain::GetCornerNormal(int c, int r) const {
    auto h = [&](int cc, int rr) {
        if (cc < 0) cc = 0;
        if (cc > i_tiles_across) cc = i_tiles_across;
        if (rr < 0) rr = 0;
        if (rr > i_tiles_down) rr = i_tiles_down;
        return float(TruncToInt(CornerHeight(cc, rr)));
    };
    const float dz = h(c, r + 1) - h(c, r - 1);
    const float dx = h(c + 1, r) - h(c - 1, r);
    const float half = f_tile_size / 2.0f;
    return platform::Vec3Normalize(Vector3(-dz / half, 1.0f, -dx / half));
}

void CTerrain::SetTileNormals(int c, int r) {
    if (c < 0 || r < 0 || c >= i_tiles_across || r >= i_tiles_down) return;
    TerrainVertex* v = &vertices[size_t(6 * (c + r * i_tiles_across))];
    v[0].normal = GetCornerNormal(c, r);
    v[1].normal = GetCornerNormal(c, r + 1);
    v[2].normal = GetCornerNormal(c + 1, r + 1);
    v[5].normal = GetCornerNormal(c + 1, r);
    v[3].normal = v[0].normal;
    v[4].normal = v[2].normal;
}

void CTerrain::RefreshTile(int c, int r) {
    if (c < 0 || r < 0 || c >= i_tiles_across || r >= i_tiles_down || !p_map) return;
    if (c >= p_map->TilesAcross() || r >= p_map->TilesDown()) return;
    TileTexturePair& pair = tile_textures[size_t(c + r * i_tiles_across)];
    const ZoneTile* tile = p_map->GetTile(c, r);
    LoadTileTexture(&pair, tile->base_texture);
    LoadOverlayTexture(&pair, tile->overlay_texture);
    FillTile(c, r);
}

void CTerrain::GetTileTriangles(int c, int r, TerrainTriangle* first, TerrainTriangle* second) const {
    const TerrainVertex* v = &vertices[size_t(6 * (c + r * i_tiles_across))];
    *first = {v[0].pos, v[1].pos, v[2].pos};
    *second = {v[0].pos, v[2].pos, v[5].pos};
}

namespace {

// acos of a ratio that rounding may push a hair past 1.
float SafeAcos(float v) { return std::acos(std::clamp(v, -1.0f, 1.0f)); }

bool InsideFromAbove(const Vector3& p, const TerrainTriangle& t) {
    return PointInTriangle(p, {t.a.x, p.y, t.a.z}, {t.b.x, p.y, t.b.z}, {t.c.x, p.y, t.c.z});
}

// PlaneIntersectLine for the vertical line from (x, top, z) to (x, bottom, z), term for term so
// that the heights come out the same to the bit.
bool VerticalHit(const Plane& p, float x, float z, float top, float bottom, Vector3* out) {
    const Vector3 a{x, top, z};
    const Vector3 d = Vector3{x, bottom, z} - a;
    const float dot = platform::PlaneDotNormal(p, d);
    if (dot == 0.0f) return false;
    const float t = (p.d + platform::PlaneDotNormal(p, a)) / dot;
    *out = a - d * t;
    return true;
}

enum class Side { Inside, Outside, Unsure };

// Where (x, z) lies against a tile's first triangle, corners a = (x0, z0), b = (x0, z1) and
// c = (x1, z1), in the terms of InsideFromAbove's angle sum, where that is sure without its three
// arc cosines. Inside, the sum is a full turn, and rounding keeps it one unless the point sits on
// a corner. Outside, it falls short by at least 2 d / |PX| for every edge at distance d, |PX|
// being at most the tile's diagonal; a point of the tile below the diagonal by 0.004 of the
// tile's side or more is at least that far from every edge and falls short by 0.011, twice the
// tolerance. Nearer the diagonal or corner b, or outside the tile, only the sum can tell.
Side FirstTriangleSide(float x, float z, const TerrainVertex* v) {
    const Vector3& a = v[0].pos;
    const Vector3& c = v[2].pos;
    const float w = c.x - a.x, h = c.z - a.z;
    const float dx = x - a.x, dz = z - a.z;
    const float clear = 0.004f * std::min(w, h);
    const float diagonal = dz * w - dx * h;  // |c - a| times the distance, positive above
    if (w > 0 && h > 0 && dx >= 0 && dx <= w && dz >= 0 && dz <= h && std::fabs(diagonal) >= clear * (w + h) &&
        (dx >= clear || dz <= h - clear))
        return diagonal > 0 ? Side::Inside : Side::Outside;
    return Side::Unsure;
}

// Whether the vertical line through (x, z) meets the tile's first triangle (of the plane given)
// from above, as PlaneIntersectLine and InsideFromAbove answer it, with the meeting point.
bool HitsFirst(const Plane& plane, float x, float z, float bottom, const TerrainVertex* v, Vector3* p) {
    const Side side = FirstTriangleSide(x, z, v);
    // A meeting point lies over (x, z) or is not finite, and then it is inside nothing.
    if (side == Side::Outside) return false;
    if (!VerticalHit(plane, x, z, 200.0f, bottom, p)) return false;
    if (side == Side::Inside && p->x == x && p->z == z) return true;
    return InsideFromAbove(*p, {v[0].pos, v[1].pos, v[2].pos});
}

}  // namespace

void GroundTilts(const Vector3& n, float* tilt_x, float* tilt_z) {
    float tx = 0, tz = 0;
    if (n.z != 0) {
        tx = SafeAcos(n.y / std::sqrt(n.y * n.y + n.z * n.z));
        if (n.z < 0) tx = -tx;
    }
    if (n.x != 0) {
        tz = SafeAcos(n.y / std::sqrt(n.x * n.x + n.y * n.y));
        if (n.x > 0) tz = -tz;
    }
    *tilt_x = tx;
    *tilt_z = tz;
}

float CTerrain::GetHeight(float x, float z) const {
    // The tile index uses the tile size cut to an integer; a size below 1 uses the size itself.
    int t = TruncToInt(f_tile_size);
    const float step = t >= 1 ? float(t) : f_tile_size;
    if (!(step > 0.0f)) return 0.0f;
    int c = x < 0 ? -1 : TruncToInt(x / step);
    int r = z < 0 ? -1 : TruncToInt(z / step);
    if (c == i_tiles_across) c = i_tiles_across - 1;
    if (r == i_tiles_down) r = i_tiles_down - 1;
    if (c < 0 || r < 0 || c >= i_tiles_across || r >= i_tiles_down) return 0.0f;
    const GroundFacet* f = &facets_[size_t(2 * (c + r * i_tiles_across))];
    Vector3 p;
    if (HitsFirst(f[0].plane, x, z, -200.0f, Vertex(c, r, 0), &p)) return p.y;
    if (VerticalHit(f[1].plane, x, z, 200.0f, -200.0f, &p)) return p.y;
    return 0.0f;
}

const GroundFacet* CTerrain::GroundAt(float x, float z, float* height) const {
    *height = 0.0f;
    // GetHeight's tile index without its extension past the last tile: u = x / step is in the
    // tiles exactly when x is not negative and u is below their count (NaN is neither).
    const float step = f_index_step;
    if (!(step > 0.0f)) return nullptr;
    const float u = x / step, w = z / step;
    if (x < 0 || z < 0 || !(u < float(i_tiles_across)) || !(w < float(i_tiles_down))) return nullptr;
    const int c = int(u), r = int(w);
    const GroundFacet* f = &facets_[size_t(2 * (c + r * i_tiles_across))];
    Vector3 p;
    if (HitsFirst(f[0].plane, x, z, -1.0f, Vertex(c, r, 0), &p)) {
        *height = p.y;
        return &f[0];
    }
    if (VerticalHit(f[1].plane, x, z, 200.0f, -1.0f, &p)) *height = p.y;
    return &f[1];
}

void GroundMemo::Ask(const CTerrain& terrain, float x, float z) {
    terrain_ = &terrain;
    revision_ = terrain.Revision();
    x_bits_ = std::bit_cast<uint32_t>(x);
    z_bits_ = std::bit_cast<uint32_t>(z);
    facet_ = terrain.GroundAt(x, z, &height_);
}

float CTerrain::GetHeightAndPlane(float x, float z, Vector3* normal) const {
    float height = 0.0f;
    const GroundFacet* facet = GroundAt(x, z, &height);
    if (facet && normal) *normal = {facet->plane.a, facet->plane.b, facet->plane.c};
    return height;
}

bool CTerrain::RayPick(const Vector3* origin, const Vector3* end, Vector3* point, Plane* plane) const {
    if (!origin || !end) return false;
    const float T = f_tile_size;
    float best = 1.0e10f;
    Vector3 best_point;
    Plane best_plane;
    const Vector3 A{origin->x, 0, origin->z}, B{end->x, 0, end->z};
    const float limit = 2.0f * T * T;
    const Vector3 down{0, -1, 0};
    for (int c = 0; c < i_tiles_across; ++c) {
        for (int r = 0; r < i_tiles_down; ++r) {
            const Vector3 P{float(c) * T, 0, float(r) * T};
            Vector3 C;
            ClosestPointOnSegment(&C, A, B, P);
            const Vector3 d = P - C;
            if (!(platform::Vec3Dot(d, d) < limit)) continue;
            TerrainTriangle tris[2];
            GetTileTriangles(c, r, &tris[0], &tris[1]);
            for (const TerrainTriangle& tri : tris) {
                const Plane pl = PlaneFromPoints(tri.a, tri.b, tri.c);
                Vector3 hit;
                if (!PlaneIntersectLine(pl, *origin, *end, &hit)) continue;
                if (!RayHitsTriangle(hit, down, tri.a, tri.b, tri.c)) continue;
                const Vector3 o = *origin - hit;
                const float dist = platform::Vec3Dot(o, o);
                if (dist < best) {
                    best = dist;
                    best_point = hit;
                    best_plane = pl;
                }
            }
        }
    }
    if (best == 1.0e10f) return false;
    if (point) *point = best_point;
    if (plane) *plane = best_plane;
    return true;
}

void CTerrain::OnDeviceRestored() {
    if (g_app.p_device) OnDeviceCreated();
}

void CTerrain::OnDeviceLost() {
    m_pVBCTerrain.reset();
    // The textures are the manager's: held here through a reset, the old ones would live on
    // beside the ones it loads anew (and past a device that goes).
    for (TileTexturePair& pair : tile_textures) pair = TileTexturePair{};
}

void CTerrain::OnDeviceDestroyed() { OnDeviceLost(); }

void CTerrain::OnDeviceCreated() {
    OnDeviceLost();
    platform::Device* device = g_app.p_device;
    if (!device) return;
    // A zone of no tiles has nothing to draw and gets no buffer.
    if (i_vertex_count > 0) {
        platform::VertexBufferPtr buffer;
        platform::Result result = device->CreateVertexBuffer(uint32_t(i_vertex_bytes), platform::Usage::WriteOnly,
                                                             kTerrainFvf, platform::Pool::Default, &buffer);
        if (platform::Failed(result) || !buffer) {
            LogError("CTerrain CreateVertexBuffer (%s)", platform::ResultName(result));
            return;
        }
        uint8_t* data = nullptr;
        result = buffer->Lock(0, 0, &data, 0);
        if (platform::Failed(result) || !data) {
            LogError("Unable to lock m_pVBCTerrain in CTerrain");
            LogError("CTerrain CreateVertexBuffer (%s)", platform::ResultName(result));
            return;
        }
        std::memcpy(data, vertices.data(), size_t(i_vertex_bytes));
        buffer->Unlock();
        m_pVBCTerrain = buffer;
    }
    CZoneTextureFaults faults;
    for (int r = 0; r < i_tiles_down; ++r)
        for (int c = 0; c < i_tiles_across; ++c) {
            TileTexturePair& pair = tile_textures[size_t(c + r * i_tiles_across)];
            const ZoneTile* tile = p_map->GetTile(c, r);
            LoadTileTexture(&pair, tile->base_texture, &faults);
            LoadOverlayTexture(&pair, tile->overlay_texture, &faults);
        }
    faults.Write("tiles", ZoneFileWhere(p_map->st_zone_file));
}

bool CTerrain::TileOutsideView(int tile, const platform::Matrix& clip) const {
    const TerrainVertex* v = &vertices[size_t(6 * tile)];
    const Vector3 corners[4] = {v[0].pos, v[1].pos, v[2].pos, v[5].pos};
    return CornersOutsideView(corners, 4, clip);
}

void CTerrain::Render() {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    using platform::RenderState;
    using platform::TextureOp;
    using platform::TextureStageState;
    namespace Arg = platform::TextureArg;
    device->SetTransform(platform::TransformState::World, mat_world);
    ApplyRenderStates();
    if (!m_pVBCTerrain) return;

    device->SetTextureStageStateFloat(0, TextureStageState::MipMapLodBias, -0.5f);
    device->SetTextureStageStateFloat(1, TextureStageState::MipMapLodBias, -0.5f);
    device->SetVertexFormat(kTerrainFvf);
    device->SetStreamSource(0, m_pVBCTerrain, sizeof(TerrainVertex));
    device->SetRenderState(RenderState::AlphaBlendEnable, false);

    device->SetTextureStageState(0, TextureStageState::AddressU, platform::TextureAddress::Clamp);
    device->SetTextureStageState(0, TextureStageState::AddressV, platform::TextureAddress::Clamp);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, Arg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, Arg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Disable);

    device->SetTextureStageState(1, TextureStageState::AddressU, platform::TextureAddress::Clamp);
    device->SetTextureStageState(1, TextureStageState::AddressV, platform::TextureAddress::Clamp);
    device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::BlendTextureAlpha);
    device->SetTextureStageState(1, TextureStageState::ColorArg1, Arg::Texture);
    device->SetTextureStageState(1, TextureStageState::ColorArg2, Arg::Current);
    device->SetTextureStageState(1, TextureStageState::MinFilter, platform::TextureFilter::Linear);
    device->SetTextureStageState(1, TextureStageState::MagFilter, platform::TextureFilter::Linear);
    device->SetTextureStageState(1, TextureStageState::MipFilter, platform::TextureFilter::Linear);

    device->SetTextureStageState(2, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(2, TextureStageState::ColorArg1, Arg::Current);
    device->SetTextureStageState(2, TextureStageState::ColorArg2, Arg::Diffuse);

    const int tile_count = i_tiles_across * i_tiles_down;
    const platform::Matrix clip = mat_world * device->GetTransform(platform::TransformState::View) *
                                  device->GetTransform(platform::TransformState::Projection);
    for (int i : draw_list_.ByTextures(tile_textures)) {
        if (i >= tile_count || TileOutsideView(i, clip)) continue;
        device->SetTexture(0, tile_textures[size_t(i)].base);
        device->SetTexture(1, tile_textures[size_t(i)].overlay);
        device->DrawPrimitive(platform::PrimitiveType::TriangleList, uint32_t(6 * i), 2);
    }
    // Whatever draws next finds the last tile's textures set, as after drawing in zone order.
    if (tile_count > 0) {
        device->SetTexture(0, tile_textures[size_t(tile_count - 1)].base);
        device->SetTexture(1, tile_textures[size_t(tile_count - 1)].overlay);
    }

    device->SetTextureStageState(2, TextureStageState::ColorOp, TextureOp::Disable);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device->SetTextureStageState(1, TextureStageState::AddressU, platform::TextureAddress::Wrap);
    device->SetTextureStageState(1, TextureStageState::AddressV, platform::TextureAddress::Wrap);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);

    if (b_wire_frame) {
        device->SetRenderState(RenderState::FillMode, platform::FillMode::Wireframe);
        device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Disable);
        device->SetTransform(platform::TransformState::World, mat_world);
        device->DrawPrimitive(platform::PrimitiveType::TriangleList, 0, uint32_t(tile_count * 2));
        device->SetRenderState(RenderState::FillMode, platform::FillMode::Solid);
        device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::Modulate);
    }

    device->SetTextureStageState(0, TextureStageState::AddressU, platform::TextureAddress::Wrap);
    device->SetTextureStageState(0, TextureStageState::AddressV, platform::TextureAddress::Wrap);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    CVisual::Render();
}
