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
    platform::TexturePtr side_texture[4];
    uint8_t exposed[4] = {0, 0, 0, 0};  // 1: the side is drawn
    int32_t column = 0;
    int32_t row = 0;
};

struct RoofTile {
    platform::TexturePtr texture;
    int32_t column = 0;
    int32_t row = 0;
};

class CBuilding : public CVisual {
public:
    static constexpr int kSides = 4;
    static constexpr int kVerticesPerSide = 6;

    CBuilding();
    ~CBuilding() override;

    void Render() override;
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override {}
    void OnDeviceLost() override;

    void Rebuild();
    void FillWallTiles();
    void BuildWallFaces(int wall, int column, int row);
    void SetFaceTopAndUV(BuildingVertex* face, float h, int side);
    static void SetFaceNormal(BuildingVertex* face, float nx, float ny, float nz);
    void ComputeExposure(int wall, int column, int row);
    void FillRoofTiles();
    void BuildRoofQuad(int roof);
    void RestoreGeometry();
    void ReleaseBuffers();
    bool UpdateWallVertex();
    bool UpdateRoofVertex();
    void LoadSideTexture(WallTile* tile, int side, CZoneTextureFaults& faults);
    void LoadRoofTexture(RoofTile* tile, CZoneTextureFaults& faults);
    // "sub-zone NAME of zone FILE", for the lines of its textures.
    std::string Where() const;
    void RenderWalls();
    void RenderRoofs();

    CMap* p_map = nullptr;
    int32_t i_wall_vertex_bytes = 0;
    platform::VertexBufferPtr p_vertex_buffer;
    int32_t i_wall_vertex_count = 0;
    std::vector<BuildingVertex> wall_vertices;
    int32_t i_wall_cell_count = 0;
    int32_t i_sub_zone = -1;
    int32_t i_sides = kSides;
    std::vector<WallTile> wall_tiles;
    platform::VertexBufferPtr p_vertex_buffer_roof;
    std::vector<BuildingVertex> roof_vertices;
    int32_t i_roof_tile_count = 0;
    int32_t i_roof_vertex_count = 0;
    int32_t i_roof_vertex_bytes = 0;
    std::vector<RoofTile> roof_tiles;

private:
    const SubZoneRecord* SubZone() const;
    float Top(float ground) const;
    bool OwnsCell(int column, int row) const;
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
