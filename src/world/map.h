#pragma once
// The zone in memory: a field of X by Y square tiles with a height at every corner, a finer grid
// of S by S cells per tile that carries walkability and building data, and the sub-zones.
// World x follows tile columns and z tile rows; y is up.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/math.h"
#include "world/sub_manager.h"
#include "world/world_geometry.h"
#include "world/zone_format.h"

struct CellRectangle {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
};

// Edge codes of CheckBlockedNeighbours: what a blocked neighbour forbids the mover.
enum : int { kEdgeNone = 0, kEdgeBlocksPlusX = 3, kEdgeBlocksMinusX = 4, kEdgeBlocksPlusZ = 5,
             kEdgeBlocksMinusZ = 6, kEdgeBlocksAll = 7 };

class CMap {
public:
    // Zone files above this size are refused.
    static constexpr size_t kMaxFileSize = size_t(512) << 20;

    CMap();
    ~CMap();
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    void Clear();
    // An empty zone; false (and the zone unchanged) for sizes no zone can have.
    bool Generate(int tiles_across, int tiles_down, float tile_size, float sub_tiles);
    // Reads a zone file. A file that cannot be opened or is refused leaves the zone as it was.
    bool LoadZone(const char* file_name);
    // The same from a file's bytes; `path` names the file in the log.
    bool LoadZoneBytes(const std::vector<uint8_t>& bytes, const char* path);
    void RebuildTerrain();
    void InitGravity();

    int WorldToCell(float coordinate) const;
    bool InBounds(int column, int row) const;
    // No bounds test: callers pass cells inside the grid.
    ZoneCell* GetCell(int column, int row);
    ZoneCellInfo* GetCellExtra(int column, int row);
    // The sub-zone a cell belongs to, or null.
    const SubZoneRecord* GetCellSubZone(int column, int row) const;
    // The cells of one sub-zone as indices column + row * cells across, in row order; empty for
    // an index outside the table. Made when the zone is loaded, so a building visits only its
    // own cells and a zone of many sub-zones loads in time proportional to its size.
    std::span<const int32_t> SubZoneCells(int sub_zone) const;
    bool IsBlocked(float x, float z) const;
    float GetFloorHeight(float x, float z) const;
    float GetCeilingHeight(float x, float z) const;
    CellRectangle CellRect(float margin, int column, int row) const;
    int CheckBlockedNeighbours(const platform::Vector3& position, float margin) const;

    // The cell side w = tile size / S; 0 for a zone of no size.
    float CellSize() const;
    int TilesAcross() const { return header.tiles_across; }
    int TilesDown() const { return header.tiles_down; }
    float TileSize() const { return header.tile_size; }
    int SubTiles() const { return header.SubTiles(); }
    int CellsAcross() const { return header.cells_across; }
    int CellsDown() const { return header.cells_down; }
    float Height(int column, int row) const { return heights[size_t(column) + size_t(row) * size_t(header.tiles_across + 1)]; }
    ZoneTile* GetTile(int column, int row) { return &tiles[size_t(column) + size_t(row) * size_t(header.tiles_across)]; }
    const ZoneTile* GetTile(int column, int row) const { return &tiles[size_t(column) + size_t(row) * size_t(header.tiles_across)]; }

    ZoneHeader header;
    std::vector<float> heights;
    std::vector<ZoneTile> tiles;
    std::vector<ZoneCell> cells;
    std::unique_ptr<CSubManager> p_sub_manager;
    std::vector<ZoneCellInfo> cell_info;
    // Changes with every zone generated or loaded, so what was built for one zone can tell.
    uint32_t i_zone_serial = 0;
    // The file the zone was loaded from, as given; empty for a generated zone.
    std::string st_zone_file;

private:
    bool CellBlocked(int column, int row) const;
    void InitCells();
    void IndexSubZoneCells();
    void Adopt(ZoneFileData& zone);

    // Cells by sub-zone: the cells of sub-zone k are sub_zone_cells[sub_zone_cell_start[k]] up to
    // sub_zone_cells[sub_zone_cell_start[k + 1]].
    std::vector<int32_t> sub_zone_cell_start;
    std::vector<int32_t> sub_zone_cells;
};

// The cell queries every moving entity makes several times a step.
inline float CMap::CellSize() const {
    const int S = header.SubTiles();
    return header.tile_size > 0.0f ? header.tile_size / float(S) : 0.0f;
}

inline int CMap::WorldToCell(float coordinate) const {
    const float w = CellSize();
    if (!(w > 0.0f)) return -(1 << 30);
    return world_geom::TruncToInt(coordinate / w);
}

inline bool CMap::InBounds(int column, int row) const {
    return column >= 0 && column < header.cells_across && row >= 0 && row < header.cells_down &&
           size_t(column) + size_t(row) * size_t(header.cells_across) < cells.size();
}

inline bool CMap::CellBlocked(int column, int row) const {
    if (!InBounds(column, row)) return false;
    return cells[size_t(column) + size_t(row) * size_t(header.cells_across)].flags & kCellBlocked;
}

// IsBlocked with the grid's size read once, for a caller that probes several points in a row
// while the map holds still.
class BlockedCells {
public:
    explicit BlockedCells(const CMap& map)
        : cells_(map.cells.data()), count_(map.cells.size()), across_(map.CellsAcross()), w_(map.CellSize()) {
        // A zone of no size or no cells has no cells to be in.
        const int down = map.CellsDown();
        if (w_ > 0.0f && across_ >= 1 && down >= 1 && across_ <= (1 << 24) && down <= (1 << 24)) {
            columns_ = uint32_t(across_);
            rows_ = uint32_t(down);
        }
    }
    bool operator()(float x, float z) const { return At(Cell(x), Cell(z)); }
    // The same in two halves, for a caller that shares a coordinate between probes: the column or
    // row of a coordinate, then whether the cell at a column and a row is blocked.
    uint32_t Cell(float coordinate) const { return CellOfQuotient(coordinate / w_); }
    bool At(uint32_t column, uint32_t row) const {
        if (!(column < columns_ && row < rows_)) return false;
        const size_t k = size_t(column) + size_t(row) * size_t(across_);
        return k < count_ && (cells_[k].flags & kCellBlocked);
    }

private:
    // WorldToCell's truncation lands in [0, n) exactly when the quotient is in (-1, n); every
    // other quotient, NaN included, gives a number no grid reaches (the sizes are below 2^24).
    static uint32_t CellOfQuotient(float q) {
#if defined(__SSE2__)
        // Truncation that gives 0x80000000 for NaN and for what is past the int range.
        return uint32_t(_mm_cvttss_si32(_mm_set_ss(q)));
#else
        return q > -1.0f && q < 16777216.0f ? uint32_t(int32_t(q)) : 0xFFFFFFFFu;
#endif
    }

    const ZoneCell* cells_;
    size_t count_;
    int across_;
    float w_;
    uint32_t columns_ = 0, rows_ = 0;
};

inline bool CMap::IsBlocked(float x, float z) const { return BlockedCells(*this)(x, z); }

// The terrain's height under a point, 0 while there is no terrain.
float TerrainHeightAt(float x, float z);
