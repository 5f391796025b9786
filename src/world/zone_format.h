#pragma once
// The zone file: its records, the reader that turns a file's bytes into plain data (checking
// every size, count and offset against the file) and the writer the content tools and tests
// use. Both sides share these definitions so they cannot drift apart.
//
// Layout (little-endian, sections without gaps): the 392-byte header; (X+1)*(Y+1) f32 corner
// heights; X*Y tile records; (X*S)*(Y*S) cell records; the sub-zone section (int32 byte count
// of its header, the 20-byte header, the sub-zone records, then the cell-info records that
// name their cells). The tile and cell record sizes are stored in the header, the sub-zone and
// cell-info sizes in the sub-zone header; records of another size are read one by one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Cell flags.
enum : uint8_t { kCellBlocked = 1, kCellWall = 2 };

// Flip bits of a tile.
enum : uint8_t { kFlipBaseU = 1, kFlipBaseV = 2, kFlipOverlayU = 4, kFlipOverlayV = 8 };

struct ZoneTile {
    static constexpr size_t kSize = 6;
    uint16_t base_texture = 0;
    uint8_t flips = 0;
    uint8_t reserved = 0;
    uint16_t overlay_texture = 0;  // 0: the transparent overlay

    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);
    bool operator==(const ZoneTile&) const = default;
};

struct ZoneCell {
    static constexpr size_t kSize = 8;
    uint8_t flags = 0;
    uint8_t reserved[3] = {0, 0, 0};
    int32_t sub_zone = -1;  // -1: none

    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);
    bool operator==(const ZoneCell&) const = default;
};

struct ZoneCellInfo {
    static constexpr size_t kSize = 36;
    int32_t column = 0;
    int32_t row = 0;
    int32_t side_texture[4] = {1, 1, 1, 1};
    int32_t roof_texture = 2;
    int32_t wall_tile = -1;  // written by the building that owns the cell
    int32_t roof_tile = -1;

    static ZoneCellInfo Default(int32_t column, int32_t row);
    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);
    bool operator==(const ZoneCellInfo&) const = default;
};

// Building kinds and height modes of a sub-zone.
enum : int32_t { kBuildingRoofAll = 0, kBuildingRoofWalls = 1, kBuildingWallsOnly = 2, kBuildingNone = 3 };
enum : int32_t { kHeightRelative = 2 };

struct SubZoneRecord {
    static constexpr size_t kSize = 96;
    static constexpr size_t kNameSize = 56;
    char name[kNameSize] = {};
    int32_t height_mode = 0;
    float height = 0;
    int32_t wall_uv_mode = 0;  // 1: one texture per face, 0: planar world mapping
    float wall_u_scale = 0;
    float wall_v_scale = 0;
    int32_t kind = 0;
    float roof_u_scale = 0;
    float roof_v_scale = 0;
    int32_t reserved = 0;
    int32_t cell_count = 0;

    void Encode(uint8_t* p) const;
    void Decode(const uint8_t* p);
};

struct SubZoneSectionHeader {
    static constexpr size_t kSize = 20;
    int32_t count = 0;
    int32_t record_size = int32_t(SubZoneRecord::kSize);
    int32_t cell_info_count = 0;
    int32_t cell_info_size = int32_t(ZoneCellInfo::kSize);

    void Encode(uint8_t* p) const;  // the stored pointer is written as 0
    void Decode(const uint8_t* p);
};

struct ZoneHeader {
    static constexpr size_t kSize = 392;
    // A header shorter than this (the older form) holds no cell record size.
    static constexpr size_t kCellRecordSizeEnd = 388;
    static constexpr size_t kNameSize = 50, kAuthorSize = 80, kContactSize = 80, kDescriptionSize = 106;
    float version = 0;
    int32_t header_size = int32_t(kSize);
    int32_t tiles_across = 0;
    int32_t tiles_down = 0;
    float tile_size = 0;
    int32_t tile_record_size = int32_t(ZoneTile::kSize);
    int32_t height_count = 0;
    char name[kNameSize] = {};
    char author[kAuthorSize] = {};
    char contact[kContactSize] = {};
    char description[kDescriptionSize] = {};
    float stored_gravity = 0;
    float gravity = 0;
    int32_t sub_tiles = 0;  // 0 means 3
    int32_t cell_count = 0;
    int32_t cells_across = 0;
    int32_t cells_down = 0;
    int32_t cell_record_size = int32_t(ZoneCell::kSize);

    void Encode(uint8_t* p) const;  // stored pointers are written as 0
    void Decode(const uint8_t* p);
    // S after the 0-means-3 rule.
    int32_t SubTiles() const { return sub_tiles == 0 ? 3 : sub_tiles; }
};

// Bounds a file must keep to be loaded at all.
struct ZoneLimits {
    // What the game loads in about a second and draws in one ground buffer: 256 x 256 tiles
    // are 17 MB of ground vertices (of the device's 64 MB a buffer) and about a million cells
    // at 4 a tile; the game's own lawns are 12 x 8. A zone of 2048 x 2048 took a minute and
    // 1.8 GB to load and then could not be drawn.
    static constexpr int32_t kMaxTilesPerSide = 256;
    static constexpr int32_t kMaxSubTiles = 16;
    static constexpr int64_t kMaxCells = int64_t(1) << 20;
    static constexpr int32_t kMaxRecordSize = 1 << 16;
    static constexpr int32_t kMaxSubZones = 4096;
    static constexpr float kMaxTileSize = 1.0e6f;
    // The quads the buildings may draw together, every shown wall side and roof square (see
    // building_cells.h): twice the cells. A zone at the size bound with every other column of
    // cells a roofed wall draws 1.6 million, about 230 MB of vertices, made in under half a
    // second; all its cells walls of sub-zones that take turns would draw 5 million.
    static constexpr int64_t kMaxBuildingQuads = 2 * kMaxCells;
};

// A zone as plain data: what the reader produces and what the writer stores.
struct ZoneFileData {
    ZoneHeader header;
    std::vector<float> heights;  // (X+1)*(Y+1), corner (c, r) at c + r*(X+1)
    std::vector<ZoneTile> tiles;  // X*Y, tile (c, r) at c + r*X
    std::vector<ZoneCell> cells;  // cell (i, j) at i + j*(X*S)
    SubZoneSectionHeader sub_header;
    std::vector<SubZoneRecord> sub_zones;
    // Writer: the cell-info records of the sub-zone section, each naming its cell.
    // Reader: one record per cell (defaults, overlaid by the file's records).
    std::vector<ZoneCellInfo> cell_infos;
};

// What the reader noticed while accepting a file.
struct ZoneReadNotes {
    bool converted_tiles = false;
    bool converted_cells = false;
    bool converted_sub_zones = false;
    bool converted_cell_infos = false;
    int32_t cell_infos_outside = 0;       // records naming cells outside the grid, skipped
    int32_t sub_zone_indices_outside = 0;  // cell sub-zone indices past the table, made none
};

// Reads a zone file held in memory. On failure returns false with the reason in `error`, and
// `out` is left as it was.
bool ReadZoneFile(const uint8_t* data, size_t size, ZoneFileData* out, ZoneReadNotes* notes,
                  std::string* error);

// Record sizes a writer stores; the reader follows whatever the file says.
struct ZoneRecordSizes {
    int32_t header = int32_t(ZoneHeader::kSize);
    int32_t tile = int32_t(ZoneTile::kSize);
    int32_t cell = int32_t(ZoneCell::kSize);
    int32_t sub_header = int32_t(SubZoneSectionHeader::kSize);
    int32_t sub_zone = int32_t(SubZoneRecord::kSize);
    int32_t cell_info = int32_t(ZoneCellInfo::kSize);
    uint8_t fill = 0;  // what pads a record stored longer than its size
};

// The file's bytes for `data`. The header's sizes and counts are taken from `data`'s arrays and
// `sizes`; data.cell_infos are written as the section's records.
std::vector<uint8_t> WriteZoneFile(const ZoneFileData& data, const ZoneRecordSizes& sizes = {});

// A fresh zone of X by Y tiles: flat heights, base texture 1 on every tile, free cells.
ZoneFileData MakeZoneData(int32_t tiles_across, int32_t tiles_down, float tile_size, int32_t sub_tiles);
