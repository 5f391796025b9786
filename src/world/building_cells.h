#pragma once
// What a zone's buildings are made of, from its cells alone: the sides of a wall cell that show
// and the number of quads (shown wall sides and roof squares) every building of the zone draws.
// The buildings build from it, and the zone reader counts a file's buildings with it before it
// accepts the file.
#include <cstdint>
#include <string>
#include <vector>

#include "world/zone_format.h"

// Bit s set for each side s (0 z = z1, 1 x = x0, 2 x = x1, 3 z = z0) of the wall cell (i, j)
// that shows: a side is hidden only by a wall cell of the same sub-zone beside it inside the
// grid of cells_across x cells_down.
uint8_t ShownWallSides(const ZoneCell* cells, int32_t cells_across, int32_t cells_down, int32_t i, int32_t j);

// Whether a cell of a sub-zone of that kind carries a roof square.
bool CellHasRoof(const ZoneCell& cell, int32_t kind);

// The quads the buildings of the zone draw: every shown side of a wall cell and every roof
// square, over the sub-zones of the table (cells of no sub-zone, or of a kind that builds
// nothing, draw none).
int64_t CountBuildingQuads(const std::vector<ZoneCell>& cells, int32_t cells_across, int32_t cells_down,
                           const std::vector<SubZoneRecord>& sub_zones);

// Whether the zone's buildings keep to ZoneLimits::kMaxBuildingQuads; otherwise false with the
// reason in `error`.
bool BuildingQuadsFit(const std::vector<ZoneCell>& cells, int32_t cells_across, int32_t cells_down,
                      const std::vector<SubZoneRecord>& sub_zones, std::string* error);
