/*
 * Holds and loads a zone. Generate builds an empty grid of tiles, heights and cells. LoadZone
 * reads a file and ReadZoneFile parses it into a ZoneFileData; only after that succeeds do Clear
 * and Adopt replace the map's contents. The load then rebuilds the sub-zone cell index, creates
 * the buildings and rebuilds the terrain. i_zone_serial changes with each new zone. The queries
 * turn world x and z into cell column and row by truncating by the cell size, then read those
 * cells' flags and sub-zones.
 */
#include "world/map.h"

#include <cmath>
#include <string>

#include "platform/byte_io.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "world/building.h"
#include "world/terrain.h"
#include "world/world_geometry.h"
#include "platform/file_reader.h"

using world_geom::TruncToInt;

float TerrainHeightAt(float x, float z) { return g_app.p_terrain ? g_app.p_terrain->GetHeight(x, z) : 0.0f; }

CMap::CMap() {
    header.tile_record_size = 0;
    header.cell_record_size = 0;
    header.header_size = 0;
    CopyText(header.name, sizeof header.name, "A cool level?");
    CopyText(header.description, sizeof header.description, "A new level.");
    CopyText(header.author, sizeof header.author, "Unknown");
    InitGravity();
}

CMap::~CMap() { Clear(); }

void CMap::Clear() {
    heights.clear();
    tiles.clear();
    cells.clear();
    cell_info.clear();
    sub_zone_cell_start.clear();
    sub_zone_cells.clear();
    if (p_sub_manager) p_sub_manager->Clear();
    p_sub_manager.reset();
}

// A stored gravity of 0 means none was given and gets 0.25.
void CMap::InitGravity() { header.gravity = header.stored_gravity == 0.0f ? 0.25f : header.stored_gravity; }

void CMap::InitCells() {
    // Each tile splits into S by S cells. For example, 10 by 8 tiles with S = 3 give 30 by 24 =
    // 720 cells, each with the default info for its column and row.
    const int32_t S = header.SubTiles();
    header.cells_across = header.tiles_across * S;
    header.cells_down = header.tiles_down * S;
    header.cell_count = header.cells_across * header.cells_down;
    cells.assign(size_t(header.cell_count), ZoneCell{});
    cell_info.resize(size_t(header.cell_count));
    for (int32_t j = 0; j < header.cells_down; ++j)
        for (int32_t i = 0; i < header.cells_across; ++i)
            cell_info[size_t(i) + size_t(j) * size_t(header.cells_across)] = ZoneCellInfo::Default(i, j);
}

bool CMap::Generate(int tiles_across, int tiles_down, float tile_size, float sub_tiles) {
    // All sizes are checked before anything is cleared, so a refused size leaves the zone as it
    // was. The sub_tiles bound keeps int32_t(sub_tiles) at most kMaxSubTiles.
    const bool sizes_ok = tiles_across >= 0 && tiles_down >= 0 && tiles_across <= ZoneLimits::kMaxTilesPerSide &&
                          tiles_down <= ZoneLimits::kMaxTilesPerSide && tile_size > 0.0f && std::isfinite(tile_size) &&
                          tile_size <= ZoneLimits::kMaxTileSize && sub_tiles >= 0.0f &&
                          sub_tiles < float(ZoneLimits::kMaxSubTiles + 1);
    // A sub_tiles below 1 truncates to 0 and means 3 cells per tile side. The cell count is formed
    // in 64 bits; for example, 100 by 100 tiles with sub_tiles 0 give 300 * 300 = 90000 cells.
    const int32_t S = sizes_ok ? (int32_t(sub_tiles) == 0 ? 3 : int32_t(sub_tiles)) : 0;
    if (!sizes_ok || int64_t(tiles_across) * S * int64_t(tiles_down) * S > ZoneLimits::kMaxCells) {
        LogError("Can't generate a map of %d by %d tiles of size %f.", tiles_across, tiles_down, double(tile_size));
        return false;
    }
    Clear();
    st_zone_file.clear();
    header.tiles_across = tiles_across;
    header.tiles_down = tiles_down;
    header.tile_size = tile_size;
    header.sub_tiles = int32_t(sub_tiles);
    // Heights sit at tile corners, one more per side than tiles: 10 by 8 tiles have 11 * 9 = 99
    // heights.
    header.height_count = (tiles_across + 1) * (tiles_down + 1);
    ZoneTile tile;
    tile.base_texture = 1;
    tiles.assign(size_t(tiles_across) * size_t(tiles_down), tile);
    InitCells();
    heights.assign(size_t(header.height_count), 0.0f);
    p_sub_manager = std::make_unique<CSubManager>();
    ++i_zone_serial;
    LogMsg("Map generated.");
    return true;
}

void CMap::RebuildTerrain() {
    if (!g_app.p_terrain) return;
    g_app.p_terrain->SetMap(this);
    g_app.p_terrain->OnDeviceRestored();
}

bool CMap::LoadZone(const char* file_name) {
    if (!file_name) file_name = "";
    std::string path = ResolveDataFile(file_name);
    std::vector<uint8_t> bytes;
    // A file that can't be read still hands the current, unchanged map to the terrain.
    if (!platform::ReadWholeFile(path, kMaxFileSize, &bytes)) {
        LogError("Unable to open zone %s.", path.c_str());
        RebuildTerrain();
        return false;
    }
    return LoadZoneBytes(bytes, path.c_str());
}

bool CMap::LoadZoneBytes(const std::vector<uint8_t>& bytes, const char* path) {
    // The first bytes are logged as a float version, so fewer than 8 bytes is refused at once.
    if (bytes.size() < 8) {
        LogError("Couldn't read %s header.  Corrupted file?  Delete it maybe.", path);
        return false;
    }
    LogMsg("Loading Zone %s. (version %.3f)", path, double(platform::LoadF32(bytes.data())));

    ZoneFileData zone;
    ZoneReadNotes notes;
    std::string why;
    // Parsing fills a separate ZoneFileData, so a corrupt file is refused before Clear and the
    // current zone stays intact.
    if (!ReadZoneFile(bytes.data(), bytes.size(), &zone, &notes, &why)) {
        LogError("Zone %s is corrupt (%s); the zone stays as it was.", path, why.c_str());
        return false;
    }
    if (notes.converted_tiles) LogMsg("Converting map data to new format.");
    if (notes.converted_cells) LogMsg("Converting tile data to new format.");
    if (notes.converted_sub_zones) LogMsg("Converting tile data to new format.");
    if (notes.converted_cell_infos) LogMsg("Converting extra tile data to new format.");
    if (notes.cell_infos_outside)
        LogError("Zone %s: %d extra tile records name cells outside the map; skipped.", path, notes.cell_infos_outside);
    if (notes.sub_zone_indices_outside)
        LogError("Zone %s: %d cells name sub zones that don't exist; they belong to none.", path,
                 notes.sub_zone_indices_outside);

    Clear();
    Adopt(zone);
    st_zone_file = path;
    ++i_zone_serial;
    // The buildings as they were made: looking each up by id again would walk the thing list
    // once per sub-zone.
    const std::vector<CBuilding*> buildings = p_sub_manager->CreateBuildings();
    // Terrain is rebuilt after Adopt, so it is given the map with its new contents. InitGravity
    // follows, turning the loaded stored gravity into the gravity used.
    RebuildTerrain();
    InitGravity();
    // The shortfall is only checked while a building manager exists.
    if (g_app.p_building_manager && buildings.size() < size_t(p_sub_manager->Count()))
        LogError("Zone %s: only %d of its %d sub zones got a building.", path, int(buildings.size()),
                 p_sub_manager->Count());
    for (CBuilding* building : buildings) {
        // The building shows this zone, whichever map the context holds.
        building->p_map = this;
        building->Rebuild();
        building->OnDeviceCreated();
    }
    // The frame timer is reset and the step accumulator set above one step, so the next frame
    // starts with more than a step's worth of time waiting.
    g_app.b_reset_frame_timer = true;
    g_app.f_step_accumulator = g_step + 1.0f;
    return true;
}

// The header is copied and the arrays moved, so zone's vectors are moved-from and not to be read
// afterwards. A fresh sub-manager takes the sub-zones, then the cell index is rebuilt from the new
// cells.
void CMap::Adopt(ZoneFileData& zone) {
    header = zone.header;
    heights = std::move(zone.heights);
    tiles = std::move(zone.tiles);
    cells = std::move(zone.cells);
    cell_info = std::move(zone.cell_infos);
    p_sub_manager = std::make_unique<CSubManager>();
    p_sub_manager->Assign(zone.sub_header, std::move(zone.sub_zones));
    IndexSubZoneCells();
}

void CMap::IndexSubZoneCells() {
    const size_t count = p_sub_manager ? size_t(p_sub_manager->Count()) : 0;
    // With count + 1 entries, sub-zone k's run is [start[k], start[k+1]). A cell whose sub_zone is
    // negative or past the table belongs to none and is left out.
    sub_zone_cell_start.assign(count + 1, 0);
    sub_zone_cells.clear();
    if (count == 0) return;
    // Counting sort: one pass to size each sub-zone's run, one to fill it in cell order.
    for (const ZoneCell& cell : cells)
        if (cell.sub_zone >= 0 && size_t(cell.sub_zone) < count) ++sub_zone_cell_start[size_t(cell.sub_zone) + 1];
    // Prefix sums turn counts into starts. With three sub-zones holding 2, 0 and 3 cells, the
    // array 0, 2, 0, 3 becomes 0, 2, 2, 5: sub-zone 0 has cells 0-1, sub-zone 1 none, sub-zone 2
    // cells 2-4.
    for (size_t k = 0; k < count; ++k) sub_zone_cell_start[k + 1] += sub_zone_cell_start[k];
    sub_zone_cells.resize(size_t(sub_zone_cell_start[count]));
    // next starts as a copy of the starts and advances as each run fills. Walking cells in index
    // order keeps each run in row order.
    std::vector<int32_t> next(sub_zone_cell_start.begin(), sub_zone_cell_start.end() - 1);
    for (size_t k = 0; k < cells.size(); ++k) {
        const int32_t sub = cells[k].sub_zone;
        if (sub >= 0 && size_t(sub) < count) sub_zone_cells[size_t(next[size_t(sub)]++)] = int32_t(k);
    }
}

std::span<const int32_t> CMap::SubZoneCells(int sub_zone) const {
    // An index past the table gives an empty span, and so does every index while no sub-zones are
    // indexed (the start table is then empty).
    if (sub_zone < 0 || size_t(sub_zone) + 1 >= sub_zone_cell_start.size()) return {};
    const int32_t begin = sub_zone_cell_start[size_t(sub_zone)];
    const int32_t end = sub_zone_cell_start[size_t(sub_zone) + 1];
    return std::span<const int32_t>(sub_zone_cells.data() + begin, size_t(end - begin));
}

ZoneCell* CMap::GetCell(int column, int row) { return &cells[size_t(column) + size_t(row) * size_t(header.cells_across)]; }

ZoneCellInfo* CMap::GetCellExtra(int column, int row) {
    return &cell_info[size_t(column) + size_t(row) * size_t(header.cells_across)];
}

const SubZoneRecord* CMap::GetCellSubZone(int column, int row) const {
    if (!InBounds(column, row) || !p_sub_manager) return nullptr;
    return p_sub_manager->Get(cells[size_t(column) + size_t(row) * size_t(header.cells_across)].sub_zone);
}

// A point outside the grid gets floor 0. Only a wall cell in a sub-zone takes the sub-zone's
// height: modes 0 and 1 use it as is, kHeightRelative adds it to the terrain. Every other case
// stands on the terrain.
float CMap::GetFloorHeight(float x, float z) const {
    const int i = WorldToCell(x), j = WorldToCell(z);
    if (!InBounds(i, j)) return 0.0f;
    const ZoneCell& cell = cells[size_t(i) + size_t(j) * size_t(header.cells_across)];
    const SubZoneRecord* sub = GetCellSubZone(i, j);
    if ((cell.flags & kCellWall) && sub) {
        if (sub->height_mode == 0 || sub->height_mode == 1) return sub->height;
        if (sub->height_mode == kHeightRelative) return TerrainHeightAt(x, z) + sub->height;
    }
    return TerrainHeightAt(x, z);
}

// Only a cell whose sub-zone is of kind kBuildingRoofAll has a ceiling. Unlike GetFloorHeight,
// mode 0 gives no ceiling here.
float CMap::GetCeilingHeight(float x, float z) const {
    constexpr float kNoCeiling = 10000.0f;
    const int i = WorldToCell(x), j = WorldToCell(z);
    const SubZoneRecord* sub = GetCellSubZone(i, j);
    if (!sub || sub->kind != kBuildingRoofAll) return kNoCeiling;
    if (sub->height_mode == 1) return sub->height;
    if (sub->height_mode == kHeightRelative) return TerrainHeightAt(x, z) + sub->height;
    return kNoCeiling;
}

// For example, w = 2 and margin 0.5 make cell (3, 1) span x 5.5 to 8.5 and z 1.5 to 4.5.
CellRectangle CMap::CellRect(float margin, int column, int row) const {
    const float w = CellSize();
    CellRectangle r;
    r.x0 = float(column) * w - margin;
    r.x1 = float(column + 1) * w + margin;
    r.z0 = float(row) * w - margin;
    r.z1 = float(row + 1) * w + margin;
    return r;
}

// Standing in a blocked cell forbids every direction. Otherwise, each blocked neighbour whose
// margin-grown rectangle contains the point offers its four edges. The code of the edge nearest
// the point, over all such neighbours, is returned.
int CMap::CheckBlockedNeighbours(const platform::Vector3& p, float margin) const {
    const int ci = WorldToCell(p.x), cj = WorldToCell(p.z);
    if (CellBlocked(ci, cj)) return kEdgeBlocksAll;
    static const int kOrder[8][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float best = 99999.0f;
    int code = kEdgeNone;
    for (const auto& step : kOrder) {
        const int i = ci + step[0], j = cj + step[1];
        // Cells outside the grid count as free.
        if (!CellBlocked(i, j)) continue;
        const CellRectangle r = CellRect(margin, i, j);
        if (!(r.x0 <= p.x && p.x < r.x1 && r.z0 <= p.z && p.z < r.z1)) continue;
        const float distances[4] = {std::fabs(p.z - r.z0), std::fabs(p.z - r.z1), std::fabs(p.x - r.x0),
                                    std::fabs(p.x - r.x1)};
        // An edge maps to the direction it blocks: near a blocked cell's low-z edge, that cell
        // lies ahead in +z, giving kEdgeBlocksPlusZ. Strict < keeps the first of equal distances,
        // in kOrder then edge order.
        const int codes[4] = {kEdgeBlocksPlusZ, kEdgeBlocksMinusZ, kEdgeBlocksPlusX, kEdgeBlocksMinusX};
        for (int e = 0; e < 4; ++e) {
            if (distances[e] < best) {
                best = distances[e];
                code = codes[e];
            }
        }
    }
    return code;
}
