#pragma once
// The ground: every tile of the zone as two triangles with a base texture and an overlay blended
// by the overlay's alpha, lit by the vertex normals, with height, plane and ray queries.
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/math.h"
#include "scene/visual.h"
#include "world/terrain_draw_list.h"
#include "world/zone_texture_faults.h"

class CMap;

// One vertex of the ground (format XYZ | NORMAL | DIFFUSE | TEX2, 44 bytes).
struct TerrainVertex {
    platform::Vector3 pos;
    platform::Vector3 normal;
    uint32_t diffuse = 0xFFFFFFFF;
    float u0 = 0, v0 = 0;
    float u1 = 0, v1 = 0;
};
static_assert(sizeof(TerrainVertex) == 44, "TerrainVertex is drawn as 44-byte vertices");

inline constexpr uint32_t kTerrainFvf = platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse |
                                        platform::Fvf::Tex2;

struct TileTexturePair {
    platform::TexturePtr base;
    platform::TexturePtr overlay;
};

struct TerrainTriangle {
    platform::Vector3 a, b, c;
};

// One triangle of the ground as the physics step meets it: its plane (a unit normal) and the
// tilt about x and the roll about z that lay a model along that normal.
struct GroundFacet {
    platform::Plane plane;
    float tilt_x = 0, tilt_z = 0;
};

// The tilt about x and the roll about z that lay a model along the ground normal n.
void GroundTilts(const platform::Vector3& n, float* tilt_x, float* tilt_z);

class CTerrain;

// The last GroundAt answer of one asker, given again while it asks at the same point of the
// same, unchanged terrain (an entity held against a wall asks so every step).
class GroundMemo {
public:
    const GroundFacet* GroundAt(const CTerrain& terrain, float x, float z, float* height);

private:
    void Ask(const CTerrain& terrain, float x, float z);
    const CTerrain* terrain_ = nullptr;
    uint64_t revision_ = 0;
    uint32_t x_bits_ = 0, z_bits_ = 0;
    const GroundFacet* facet_ = nullptr;
    float height_ = 0;
};

class CTerrain : public CVisual {
public:
    static constexpr int kTransparentId = 207;
    static constexpr int kUnknownId = 1;

    CTerrain();
    ~CTerrain() override;

    void Think() override;
    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override;
    void OnDeviceLost() override;
    void HandleMessage(int* msg, void* param) override;

    void SetMap(CMap* map);
    void FillAll();
    void FillTile(int c, int r);
    void SetTileNormals(int c, int r);
    platform::Vector3 GetCornerNormal(int c, int r) const;
    // Reloads the tile's textures from its current ids and refills its vertices.
    void RefreshTile(int c, int r);
    void GetTileTriangles(int c, int r, TerrainTriangle* first, TerrainTriangle* second) const;
    float GetHeight(float x, float z) const;
    float GetHeightAndPlane(float x, float z, platform::Vector3* normal) const;
    // The same query: the facet whose normal GetHeightAndPlane gives, null outside the tiles (the
    // height is then 0).
    const GroundFacet* GroundAt(float x, float z, float* height) const;
    bool RayPick(const platform::Vector3* origin, const platform::Vector3* end, platform::Vector3* point,
                 platform::Plane* plane) const;
    // A missing id is logged at once, or counted in faults when given (a pass over every tile).
    void LoadTileTexture(TileTexturePair* pair, int id, CZoneTextureFaults* faults = nullptr);
    void LoadOverlayTexture(TileTexturePair* pair, int id, CZoneTextureFaults* faults = nullptr);

    // Changes whenever any tile's geometry is made again (of this terrain or any other), so an
    // answer kept from a query can tell it still holds.
    uint64_t Revision() const { return i_revision; }

    int TilesAcross() const { return i_tiles_across; }
    int TilesDown() const { return i_tiles_down; }
    const TerrainVertex* Vertex(int c, int r, int k) const { return &vertices[size_t(6 * (c + r * i_tiles_across) + k)]; }

    platform::VertexBufferPtr m_pVBCTerrain;
    int32_t i_vertex_bytes = 0;
    std::vector<TerrainVertex> vertices;
    int32_t i_vertex_count = 0;
    CMap* p_map = nullptr;
    std::vector<TileTexturePair> tile_textures;
    int32_t i_texture_span = 3;
    uint8_t b_wire_frame = 0;

private:
    // The map's size when the geometry was built, so the queries never read past the vertices
    // even if the map changes before the terrain is given it again.
    int32_t i_tiles_across = 0;
    int32_t i_tiles_down = 0;
    float f_tile_size = 0;
    float f_index_step = 0;
    uint64_t i_revision = 0;
    // Two per tile, made whenever the tile's vertices are: every entity asks for the ground
    // under it every step.
    std::vector<GroundFacet> facets_;
    TerrainDrawList draw_list_;
    // Whether the tile lies wholly outside the view of `clip` (world x view x projection).
    bool TileOutsideView(int tile, const platform::Matrix& clip) const;
    float CornerHeight(int c, int r) const;
    void SetTileFacets(int c, int r);
};

inline const GroundFacet* GroundMemo::GroundAt(const CTerrain& terrain, float x, float z, float* height) {
    if (&terrain != terrain_ || terrain.Revision() != revision_ || std::bit_cast<uint32_t>(x) != x_bits_ ||
        std::bit_cast<uint32_t>(z) != z_bits_)
        Ask(terrain, x, z);
    *height = height_;
    return facet_;
}
