#pragma once
// Small zones and items for the world's tests, built with the same writers the content tool uses.
#include <cstring>
#include <string>
#include <vector>

#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "world/map.h"
#include "world/zone_format.h"

// A 2 x 1 zone of tile size 3 with 3 x 3 cells per tile (cells of side 1): heights 0..5 on the
// corners, two tiles with distinct textures, a sub-zone "Shed" whose wall cells form the first
// tile's border, a blocked cell, and two cell-info records.
inline ZoneFileData SmallZone() {
    ZoneFileData zone = MakeZoneData(2, 1, 3.0f, 3);
    CopyText(zone.header.name, sizeof zone.header.name, "Small");
    CopyText(zone.header.author, sizeof zone.header.author, "Tests");
    zone.header.version = 1.5f;
    zone.header.stored_gravity = 0.5f;
    for (size_t k = 0; k < zone.heights.size(); ++k) zone.heights[k] = float(k);
    zone.tiles[0] = {7, kFlipBaseU | kFlipOverlayV, 0, 9};
    zone.tiles[1] = {8, 0, 0, 0};
    SubZoneRecord shed;
    CopyText(shed.name, sizeof shed.name, "Shed");
    shed.kind = kBuildingRoofAll;
    shed.height_mode = 0;
    shed.height = 4.0f;
    shed.wall_uv_mode = 1;
    shed.wall_u_scale = 1.0f;
    shed.wall_v_scale = 2.0f;
    shed.roof_u_scale = 0.5f;
    shed.roof_v_scale = 0.25f;
    zone.sub_zones.push_back(shed);
    const int across = 6;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            ZoneCell& cell = zone.cells[size_t(i + j * across)];
            cell.sub_zone = 0;
            if (i != 1 || j != 1) cell.flags = kCellWall | kCellBlocked;
        }
    zone.sub_zones[0].cell_count = 9;
    zone.cells[size_t(4 + 2 * across)].flags = kCellBlocked;
    ZoneCellInfo a = ZoneCellInfo::Default(0, 0);
    a.side_texture[0] = 21;
    a.roof_texture = 22;
    ZoneCellInfo b = ZoneCellInfo::Default(5, 2);
    b.side_texture[3] = 23;
    zone.cell_infos = {a, b};
    return zone;
}

// The largest zone (256 x 256 tiles of 4 x 4 cells of side 1) with every other column of
// cells, from the first, a roofed wall of one sub-zone: 524,288 wall cells, each showing its
// two long sides (and the end cells their ends too), under a flat top at height 3.
inline ZoneFileData ZoneOfWallRows() {
    ZoneFileData zone = MakeZoneData(ZoneLimits::kMaxTilesPerSide, ZoneLimits::kMaxTilesPerSide, 4.0f, 4);
    SubZoneRecord walls;
    CopyText(walls.name, sizeof walls.name, "Walls");
    walls.kind = kBuildingRoofWalls;
    walls.height = 3.0f;
    walls.wall_uv_mode = 1;
    walls.wall_u_scale = walls.wall_v_scale = 1.0f;
    zone.sub_zones.push_back(walls);
    // A row holds an even number of cells: the even cells are the even columns.
    for (size_t k = 0; k < zone.cells.size(); k += 2) {
        zone.cells[k] = ZoneCell{uint8_t(kCellWall | kCellBlocked), {0, 0, 0}, 0};
        ++zone.sub_zones[0].cell_count;
    }
    return zone;
}

// The zone the context's map holds while a test runs: a fresh map installed as g_app.p_map.
class MapScope {
public:
    MapScope() : previous_(g_app.p_map) { g_app.p_map = &map; }
    ~MapScope() { g_app.p_map = previous_; }
    CMap map;

private:
    CMap* previous_;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

#include "scene/thing_list.h"
#include "world/building.h"
#include "world/terrain.h"

// A thing list with the building manager and the terrain, installed in the context while a test
// runs, over the map of a MapScope.
class WorldScope : public MapScope {
public:
    WorldScope() : previous_list_(g_app.p_thing_list), previous_terrain_(g_app.p_terrain) {
        g_app.p_thing_list = &list;
        buildings = new CBuildingManager();
        list.AddThing(buildings);
        terrain = new CTerrain();
        list.AddThing(terrain);
        g_app.p_terrain = terrain;
    }
    ~WorldScope() {
        list.DeleteAll();
        g_app.p_thing_list = previous_list_;
        g_app.p_terrain = previous_terrain_;
    }
    // Buildings of the current zone, looked up as the manager holds them.
    CBuilding* Building(int i) { return buildings->GetBuilding(i); }

    CThingList list;
    CBuildingManager* buildings = nullptr;
    CTerrain* terrain = nullptr;

private:
    CThingList* previous_list_;
    CTerrain* previous_terrain_;
};
