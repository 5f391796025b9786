#pragma once
// Buildings: every sub-zone of the zone carries textured wall faces on its wall cells and, by
// its building kind, flat roof squares at its height. The manager keeps one building per
// sub-zone, in sub-zone order.
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "scene/thing.h"
#include "scene/visual.h"
#include "world/zone_texture_faults.h"

class CMap;
struct SubZoneRecord;

// One vertex of a wall or roof (format XYZ | NORMAL | DIFFUSE | TEX1, 36 bytes).
struct BuildingVertex {
    platform::Vector3 pos;
    platform::Vector3 normal;
    uint32_t diffuse = 0x00FFFFFF;
    float u = 0, v = 0;
};
static_assert(sizeof(BuildingVertex) == 36, "BuildingVertex is drawn as 36-byte vertices");

inline constexpr uint32_t kBuildingFvf = platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse |
                                         platform::Fvf::Tex1;

struct WallTile {
    uint8_t exposed[4] = {0, 0, 0, 0};  // 1: the side is drawn
    int32_t column = 0;
    int32_t row = 0;
};

struct RoofTile {
    int32_t column = 0;
    int32_t row = 0;
};

// Consecutive quads, in draw order, drawn with one texture.
struct BuildingRun {
    platform::TexturePtr texture;
    uint32_t first = 0;
    uint32_t count = 0;
};

// A building's walls or roofs as the device draws them. Each shown wall side and each roof
// square is one quad of four vertices (a side's bottom left, top left, top right and bottom
// right; a roof's corners in the same turn), two triangles through the building's quad
// indices, in draw order: a wall's sides in side order, the wall cells and roof squares in the
// order the sub-zone's cells are scanned. Hidden sides have none: a zone's walls stand side by
// side in long rows, and only their outer faces are ever drawn. The quads fill vertex buffers
// of kQuadsPerBuffer each (the last holds the rest), so 16-bit indices reach every vertex and
// no buffer comes near the device's bound however large the building.
struct BuildingQuads {
    static constexpr uint32_t kQuadsPerBuffer = 16384;
    uint32_t count = 0;
    std::vector<platform::VertexBufferPtr> buffers;
    std::vector<BuildingRun> runs;
    bool Made() const { return !buffers.empty(); }
};

class CBuilding : public CVisual {
public:
    static constexpr int kSides = 4;
    static constexpr int kVerticesPerSide = 6;
    static constexpr int kVerticesPerQuad = 4;

    CBuilding();
    ~CBuilding() override;

    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override;

    // Counts the wall cells, their shown sides and the roof squares of the sub-zone and notes
    // their places; the vertices are made with the device buffers, from the zone, each time
    // the device data is made.
    void Rebuild();
    void FillWallTiles();
    // The six vertices (triangles (0, 1, 2) and (3, 4, 5)) of side s of a wall cell.
    void BuildWallFace(BuildingVertex* face, int column, int row, int side) const;
    void SetFaceTopAndUV(BuildingVertex* face, float h, int side) const;
    static void SetFaceNormal(BuildingVertex* face, float nx, float ny, float nz);
    void ComputeExposure(int wall, int column, int row);
    void FillRoofTiles();
    // The six vertices of a roof square.
    void BuildRoofQuad(BuildingVertex* v, const RoofTile& tile) const;
    // Calls visit(tile, side, six vertices) for every shown wall side, and visit(tile, six
    // vertices) for every roof square, in draw order: the quads the buffers hold.
    template <class Visit>
    void ForEachWallFace(Visit visit) const {
        BuildingVertex face[kVerticesPerSide];
        for (const WallTile& tile : wall_tiles)
            for (int side = 0; side < kSides; ++side) {
                if (!tile.exposed[side]) continue;
                BuildWallFace(face, tile.column, tile.row, side);
                visit(tile, side, face);
            }
    }
    template <class Visit>
    void ForEachRoof(Visit visit) const {
        BuildingVertex square[kVerticesPerSide];
        for (const RoofTile& tile : roof_tiles) {
            BuildRoofQuad(square, tile);
            visit(tile, square);
        }
    }
    void RestoreGeometry();
    void ReleaseBuffers();
    platform::TexturePtr LoadSideTexture(const WallTile& tile, int side, CZoneTextureFaults& faults);
    platform::TexturePtr LoadRoofTexture(const RoofTile& tile, CZoneTextureFaults& faults);
    // "sub-zone NAME of zone FILE", for the lines of its textures.
    std::string Where() const;
    void RenderWalls();
    void RenderRoofs();

    CMap* p_map = nullptr;
    int32_t i_wall_cell_count = 0;
    // Shown wall sides: the quads of the walls.
    int32_t i_wall_face_count = 0;
    int32_t i_wall_vertex_count = 0;
    int32_t i_sub_zone = -1;
    int32_t i_sides = kSides;
    std::vector<WallTile> wall_tiles;
    int32_t i_roof_tile_count = 0;
    int32_t i_roof_vertex_count = 0;
    std::vector<RoofTile> roof_tiles;
    BuildingQuads walls;
    BuildingQuads roofs;
    // Two triangles a quad, for the quads of one vertex buffer, walls and roofs alike.
    platform::IndexBufferPtr p_quad_indices;

private:
    const SubZoneRecord* SubZone() const;
    float Top(float ground) const;
    bool MakeQuadIndices(uint32_t quads);
    bool MakeWallQuads();
    void MakeRoofQuads();
    void DrawQuads(const BuildingQuads& quads);
};

class CBuildingManager : public CThing {
public:
    CBuildingManager();
    ~CBuildingManager() override;

    // Adds a building for the next sub-zone to the manager's thing list; null when the manager
    // is not listed.
    CBuilding* AddBuilding();
    // Null for an index outside the list or a building that is gone.
    CBuilding* GetBuilding(int index) const;
    int Count() const { return i_count; }
    // Kills every building and forgets them.
    void Clear();

    int32_t i_count = 0;
    // Thing ids, looked up on use, so a building deleted elsewhere is never touched.
    std::vector<int32_t> building_ids;
};
