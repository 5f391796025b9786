/*
 * Works out a zone's building geometry from its cells alone. ShownWallSides tests the four
 * neighbours of one wall cell, and CellHasRoof decides from a cell's wall flag and its sub-zone
 * kind whether it gets a roof square. CountBuildingQuads scans the grid row by row and adds both
 * up. BuildingQuadsFit checks that total against ZoneLimits::kMaxBuildingQuads and, when it is
 * over, gives a message.
 */
#include "world/building_cells.h"

#include <bit>

uint8_t ShownWallSides(const ZoneCell* cells, int32_t cells_across, int32_t cells_down, int32_t i, int32_t j) {
    const int32_t sub_zone = cells[size_t(i) + size_t(j) * size_t(cells_across)].sub_zone;
    // The neighbour order fixes the bit order: bit 0 is (i, j+1), bit 1 (i-1, j), bit 2 (i+1, j)
    // and bit 3 (i, j-1). A neighbour outside the grid leaves its side shown.
    const int32_t neighbours[4][2] = {{i, j + 1}, {i - 1, j}, {i + 1, j}, {i, j - 1}};
    uint8_t shown = 0;
    for (int s = 0; s < 4; ++s) {
        const int32_t ni = neighbours[s][0], nj = neighbours[s][1];
        const bool inside = ni >= 0 && nj >= 0 && ni < cells_across && nj < cells_down;
        const ZoneCell* next = inside ? &cells[size_t(ni) + size_t(nj) * size_t(cells_across)] : nullptr;
        // A neighbour of another sub-zone, or of the same sub-zone but not a wall, leaves the side
        // shown. For example, a lone wall cell gives 0b1111, which is four quads.
        const bool hidden = next && next->sub_zone == sub_zone && (next->flags & kCellWall);
        if (!hidden) shown |= uint8_t(1u << s);
    }
    return shown;
}

bool CellHasRoof(const ZoneCell& cell, int32_t kind) {
    // A wall cell has a roof unless the kind is walls-only or none. Any other cell has one only
    // under kBuildingRoofAll.
    if (cell.flags & kCellWall) return kind != kBuildingWallsOnly && kind != kBuildingNone;
    return kind == kBuildingRoofAll;
}

int64_t CountBuildingQuads(const std::vector<ZoneCell>& cells, int32_t cells_across, int32_t cells_down,
                           const std::vector<SubZoneRecord>& sub_zones) {
    int64_t quads = 0;
    for (int32_t j = 0; j < cells_down; ++j) {
        for (int32_t i = 0; i < cells_across; ++i) {
            const ZoneCell& cell = cells[size_t(i) + size_t(j) * size_t(cells_across)];
            // A cell whose sub-zone index falls outside the table is skipped, so it counts nothing
            // and never indexes past sub_zones.
            if (cell.sub_zone < 0 || size_t(cell.sub_zone) >= sub_zones.size()) continue;
            const int32_t kind = sub_zones[size_t(cell.sub_zone)].kind;
            if (kind == kBuildingNone) continue;
            // Each cell adds at most four sides plus one roof. The running total is int64_t, so
            // even a huge grid cannot wrap it.
            if (cell.flags & kCellWall) quads += std::popcount(ShownWallSides(cells.data(), cells_across, cells_down, i, j));
            quads += CellHasRoof(cell, kind);
        }
    }
    return quads;
}

bool BuildingQuadsFit(const std::vector<ZoneCell>& cells, int32_t cells_across, int32_t cells_down,
                      const std::vector<SubZoneRecord>& sub_zones, std::string* error) {
    const int64_t quads = CountBuildingQuads(cells, cells_across, cells_down, sub_zones);
    if (quads <= ZoneLimits::kMaxBuildingQuads) return true;
    if (error)
        *error = "its buildings would draw " + std::to_string(quads) + " wall sides and roofs, more than the " +
                 std::to_string(ZoneLimits::kMaxBuildingQuads) + " a zone may have";
    return false;
}
