/*
 * Reads and writes zone files: a header, the heights at the tile corners, one record per tile and
 * one per cell, and then a sub-zone section made of its own header, the sub-zone records and the
 * cell-info records. Each record type encodes to and decodes from a fixed-size buffer. ReadRecords
 * lays each stored record over the encoded current value, so a file that stores records of another
 * size still decodes. ReadZoneFile checks every count and size against ZoneLimits and the bytes
 * left before it allocates, recomputes the header's derived fields, resets bad cell references,
 * and writes its results only when every check passes. WriteZoneFile writes the same layout with
 * record sizes the caller chooses.
 */
#include "world/zone_format.h"

#include <cmath>
#include <cstring>

#include "platform/byte_io.h"
#include "world/building_cells.h"

using platform::LoadI32;
using platform::LoadU16;
using platform::LoadF32;
using platform::StoreI32;
using platform::StoreU32;
using platform::StoreU16;
using platform::StoreF32;
using platform::LoadText;
using platform::StoreText;
using platform::ByteReader;
using platform::ByteWriter;

// A tile takes six bytes: the base texture id (u16), the flips byte, one reserved byte, and the
// overlay texture id (u16) at 4.
void ZoneTile::Encode(uint8_t* p) const {
    StoreU16(p, base_texture);
    p[2] = flips;
    p[3] = reserved;
    StoreU16(p + 4, overlay_texture);
}

void ZoneTile::Decode(const uint8_t* p) {
    base_texture = LoadU16(p);
    flips = p[2];
    reserved = p[3];
    overlay_texture = LoadU16(p + 4);
}

// A cell holds the flags byte, three reserved bytes, and the sub-zone index as an int32 at offset
// 4.
void ZoneCell::Encode(uint8_t* p) const {
    p[0] = flags;
    std::memcpy(p + 1, reserved, 3);
    StoreI32(p + 4, sub_zone);
}

void ZoneCell::Decode(const uint8_t* p) {
    flags = p[0];
    std::memcpy(reserved, p + 1, 3);
    sub_zone = LoadI32(p + 4);
}

// Only the column and row are set; every other field keeps the struct's own default.
ZoneCellInfo ZoneCellInfo::Default(int32_t column, int32_t row) {
    ZoneCellInfo info;
    info.column = column;
    info.row = row;
    return info;
}

void ZoneCellInfo::Encode(uint8_t* p) const {
    StoreI32(p, column);
    StoreI32(p + 4, row);
    // The four side textures lie at offsets 8, 12, 16 and 20.
    for (int s = 0; s < 4; ++s) StoreI32(p + 8 + 4 * s, side_texture[s]);
    StoreI32(p + 24, roof_texture);
    StoreI32(p + 28, wall_tile);
    StoreI32(p + 32, roof_tile);
}

void ZoneCellInfo::Decode(const uint8_t* p) {
    column = LoadI32(p);
    row = LoadI32(p + 4);
    for (int s = 0; s < 4; ++s) side_texture[s] = LoadI32(p + 8 + 4 * s);
    roof_texture = LoadI32(p + 24);
    wall_tile = LoadI32(p + 28);
    roof_tile = LoadI32(p + 32);
}

void SubZoneRecord::Encode(uint8_t* p) const {
    StoreText(p, kNameSize, name);
    // The name fills the bytes before offset 56, and the numeric fields follow at four-byte steps.
    StoreI32(p + 56, height_mode);
    StoreF32(p + 60, height);
    StoreI32(p + 64, wall_uv_mode);
    StoreF32(p + 68, wall_u_scale);
    StoreF32(p + 72, wall_v_scale);
    StoreI32(p + 76, kind);
    StoreF32(p + 80, roof_u_scale);
    StoreF32(p + 84, roof_v_scale);
    StoreI32(p + 88, reserved);
    StoreI32(p + 92, cell_count);
}

void SubZoneRecord::Decode(const uint8_t* p) {
    LoadText(name, kNameSize, p);
    height_mode = LoadI32(p + 56);
    height = LoadF32(p + 60);
    wall_uv_mode = LoadI32(p + 64);
    wall_u_scale = LoadF32(p + 68);
    wall_v_scale = LoadF32(p + 72);
    kind = LoadI32(p + 76);
    roof_u_scale = LoadF32(p + 80);
    roof_v_scale = LoadF32(p + 84);
    reserved = LoadI32(p + 88);
    cell_count = LoadI32(p + 92);
}

void SubZoneSectionHeader::Encode(uint8_t* p) const {
    // The first four bytes are written as 0, and Decode skips them.
    StoreU32(p, 0);
    StoreI32(p + 4, count);
    StoreI32(p + 8, record_size);
    StoreI32(p + 12, cell_info_count);
    StoreI32(p + 16, cell_info_size);
}

void SubZoneSectionHeader::Decode(const uint8_t* p) {
    count = LoadI32(p + 4);
    record_size = LoadI32(p + 8);
    cell_info_count = LoadI32(p + 12);
    cell_info_size = LoadI32(p + 16);
}

void ZoneHeader::Encode(uint8_t* p) const {
    // The buffer is cleared first so that the gaps between fields, such as 24-31 and 364-367, go
    // out as zeros.
    std::memset(p, 0, kSize);
    StoreF32(p, version);
    StoreI32(p + 4, header_size);
    StoreI32(p + 8, tiles_across);
    StoreI32(p + 12, tiles_down);
    StoreF32(p + 16, tile_size);
    StoreI32(p + 20, tile_record_size);
    StoreI32(p + 32, height_count);
    StoreText(p + 36, kNameSize, name);
    StoreText(p + 86, kAuthorSize, author);
    StoreText(p + 166, kContactSize, contact);
    StoreText(p + 246, kDescriptionSize, description);
    StoreF32(p + 352, stored_gravity);
    StoreF32(p + 356, gravity);
    StoreI32(p + 360, sub_tiles);
    StoreI32(p + 368, cell_count);
    StoreI32(p + 372, cells_across);
    StoreI32(p + 376, cells_down);
    StoreI32(p + 384, cell_record_size);
}

void ZoneHeader::Decode(const uint8_t* p) {
    version = LoadF32(p);
    header_size = LoadI32(p + 4);
    tiles_across = LoadI32(p + 8);
    tiles_down = LoadI32(p + 12);
    tile_size = LoadF32(p + 16);
    tile_record_size = LoadI32(p + 20);
    height_count = LoadI32(p + 32);
    LoadText(name, kNameSize, p + 36);
    LoadText(author, kAuthorSize, p + 86);
    LoadText(contact, kContactSize, p + 166);
    LoadText(description, kDescriptionSize, p + 246);
    stored_gravity = LoadF32(p + 352);
    gravity = LoadF32(p + 356);
    sub_tiles = LoadI32(p + 360);
    cell_count = LoadI32(p + 368);
    cells_across = LoadI32(p + 372);
    cells_down = LoadI32(p + 376);
    cell_record_size = LoadI32(p + 384);
}

namespace {

// Always returns false, so a check can `return Fail(...)`; `error` may be null.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// A size of 0 passes here; where records are actually present, a size of 0 is refused separately.
bool RecordSizeOk(int32_t size) { return size >= 0 && size <= ZoneLimits::kMaxRecordSize; }

// Whether `count` records of `size` bytes fit in what is left of the file.
bool SectionFits(const ByteReader& in, int64_t count, int32_t size) {
    // The product is taken in 64 bits. Every count passed here comes from int32 values, so it
    // cannot overflow.
    return count * int64_t(size) <= int64_t(in.Remaining());
}

// Reads `count` records of type T stored with `stored` bytes each; the vector holds the records
// the missing tails keep.
template <typename T>
bool ReadRecords(ByteReader& in, std::vector<T>& records, int32_t stored) {
    uint8_t buffer[T::kSize];
    for (T& r : records) {
        // Each record is first encoded from its current value, so any bytes the stored record does
        // not cover keep that value when it is decoded.
        r.Encode(buffer);
        if (!in.ReadRecord(buffer, T::kSize, size_t(stored))) return false;
        r.Decode(buffer);
    }
    return true;
}

}  // namespace

bool ReadZoneFile(const uint8_t* data, size_t size, ZoneFileData* out, ZoneReadNotes* notes_out,
                  std::string* error) {
    ByteReader in(data, size);
    ZoneReadNotes notes;
    ZoneFileData zone;

    // The header: the first eight bytes say how long it is.
    if (size < 8) return Fail(error, "the header is cut short");
    const int32_t header_size = LoadI32(data + 4);
    if (header_size < 8 || header_size > ZoneLimits::kMaxRecordSize)
        return Fail(error, "the header size is out of range");
    uint8_t header_bytes[ZoneHeader::kSize] = {};
    // The header is read at its stored size; an older, shorter header leaves the later fields at
    // zero.
    if (!in.ReadRecord(header_bytes, ZoneHeader::kSize, size_t(header_size)))
        return Fail(error, "the header is cut short");
    ZoneHeader& h = zone.header;
    h.Decode(header_bytes);

    const int32_t X = h.tiles_across, Y = h.tiles_down;
    if (X < 0 || Y < 0) return Fail(error, "the zone's size is out of range");
    if (X > ZoneLimits::kMaxTilesPerSide || Y > ZoneLimits::kMaxTilesPerSide) {
        const std::string why = "the zone is " + std::to_string(X) + " x " + std::to_string(Y) +
                                " tiles, more than the " + std::to_string(ZoneLimits::kMaxTilesPerSide) +
                                " a side a zone may have";
        return Fail(error, why.c_str());
    }
    // !(tile_size > 0) also refuses NaN, since every comparison with NaN is false.
    if (!(h.tile_size > 0.0f) || !std::isfinite(h.tile_size) || h.tile_size > ZoneLimits::kMaxTileSize)
        return Fail(error, "the tile size is not a positive finite number");
    if (h.sub_tiles < 0 || h.sub_tiles > ZoneLimits::kMaxSubTiles)
        return Fail(error, "the cells per tile are out of range");
    if (!RecordSizeOk(h.tile_record_size) || !RecordSizeOk(h.cell_record_size))
        return Fail(error, "a record size is out of range");
    // The cell counts are formed in 64 bits, so X x S cannot overflow before the kMaxCells check.
    // Example: 100 tiles across with S = 4 gives 400 cells across.
    const int32_t S = h.SubTiles();
    const int64_t cells_across = int64_t(X) * S, cells_down = int64_t(Y) * S;
    if (cells_across * cells_down > ZoneLimits::kMaxCells) {
        const std::string why = "the zone has " + std::to_string(cells_across * cells_down) + " cells, more than the " +
                                std::to_string(ZoneLimits::kMaxCells) + " a zone may have";
        return Fail(error, why.c_str());
    }
    // The older, shorter header ends before the cell record size and stores no tile or cell
    // records at all; a full header that says 0 would make records out of no bytes, so the
    // arrays would no longer be bounded by the file.
    if (header_size >= int32_t(ZoneHeader::kCellRecordSizeEnd) && X > 0 && Y > 0 &&
        (h.tile_record_size == 0 || h.cell_record_size == 0))
        return Fail(error, "a record size of 0 is given for records that are there");

    // What is recomputed rather than trusted.
    h.height_count = (X + 1) * (Y + 1);
    // These fit in int32 because their product passed the kMaxCells check.
    h.cells_across = int32_t(cells_across);
    h.cells_down = int32_t(cells_down);
    h.cell_count = int32_t(cells_across * cells_down);
    // A stored gravity of 0 gives the default 0.25; any other value is kept.
    h.gravity = h.stored_gravity == 0.0f ? 0.25f : h.stored_gravity;

    // Heights.
    if (!SectionFits(in, h.height_count, 4)) return Fail(error, "the height section is cut short");
    // There is one float per tile corner: a zone of 2 x 3 tiles stores 3 x 4 = 12 heights.
    zone.heights.resize(size_t(h.height_count));
    for (float& height : zone.heights) {
        in.F32(&height);
        // A single height that is not finite fails the whole read.
        if (!std::isfinite(height)) return Fail(error, "a height is not a finite number");
    }

    // Tiles.
    const int64_t tile_count = int64_t(X) * Y;
    if (!SectionFits(in, tile_count, h.tile_record_size)) return Fail(error, "the tile section is cut short");
    // The tiles start from defaults, and a stored record shorter than a tile keeps the default
    // tail.
    zone.tiles.assign(size_t(tile_count), ZoneTile{});
    notes.converted_tiles = h.tile_record_size != int32_t(ZoneTile::kSize);
    // The result is not checked because SectionFits has just shown that count x stored bytes
    // remain.
    ReadRecords(in, zone.tiles, h.tile_record_size);

    // Cells.
    if (!SectionFits(in, h.cell_count, h.cell_record_size)) return Fail(error, "the cell section is cut short");
    zone.cells.assign(size_t(h.cell_count), ZoneCell{});
    notes.converted_cells = h.cell_record_size != int32_t(ZoneCell::kSize);
    ReadRecords(in, zone.cells, h.cell_record_size);

    // The sub-zone section.
    int32_t sub_header_size = 0;
    // The sub-zone section opens with the byte size of its own header.
    if (!in.I32(&sub_header_size)) return Fail(error, "the sub-zone section is missing");
    if (!RecordSizeOk(sub_header_size)) return Fail(error, "the sub-zone header size is out of range");
    uint8_t sub_bytes[SubZoneSectionHeader::kSize] = {};
    if (!in.ReadRecord(sub_bytes, sizeof sub_bytes, size_t(sub_header_size)))
        return Fail(error, "the sub-zone header is cut short");
    SubZoneSectionHeader& sh = zone.sub_header;
    sh.Decode(sub_bytes);
    // The counts are bounded before assign allocates anything for them.
    if (sh.count < 0 || sh.count > ZoneLimits::kMaxSubZones) return Fail(error, "the sub-zone count is out of range");
    if (sh.cell_info_count < 0 || sh.cell_info_count > ZoneLimits::kMaxCells)
        return Fail(error, "the cell-info count is out of range");
    if (!RecordSizeOk(sh.record_size) || !RecordSizeOk(sh.cell_info_size))
        return Fail(error, "a sub-zone record size is out of range");
    // This matches the header's rule: records that are present cannot be made from zero bytes.
    if ((sh.count > 0 && sh.record_size == 0) || (sh.cell_info_count > 0 && sh.cell_info_size == 0))
        return Fail(error, "a sub-zone record size of 0 is given for records that are there");
    if (!SectionFits(in, sh.count, sh.record_size)) return Fail(error, "the sub-zone records are cut short");
    zone.sub_zones.assign(size_t(sh.count), SubZoneRecord{});
    notes.converted_sub_zones = sh.record_size != int32_t(SubZoneRecord::kSize);
    ReadRecords(in, zone.sub_zones, sh.record_size);

    if (!SectionFits(in, sh.cell_info_count, sh.cell_info_size))
        return Fail(error, "the cell-info records are cut short");
    std::vector<ZoneCellInfo> stored(size_t(sh.cell_info_count));
    // A shorter stored record keeps zeros in its tail, not the per-cell defaults.
    for (ZoneCellInfo& info : stored) {
        info = ZoneCellInfo{};
        info.side_texture[0] = info.side_texture[1] = info.side_texture[2] = info.side_texture[3] = 0;
        info.roof_texture = info.wall_tile = info.roof_tile = 0;
    }
    notes.converted_cell_infos = sh.cell_info_size != int32_t(ZoneCellInfo::kSize);
    ReadRecords(in, stored, sh.cell_info_size);

    // Every cell's info: the defaults, then the records of the file in file order.
    zone.cell_infos.resize(size_t(h.cell_count));
    // Cells are stored row by row: index = column + row x cells_across, so cell (3, 2) in a zone
    // 10 cells wide is index 23.
    for (int32_t j = 0; j < h.cells_down; ++j)
        for (int32_t i = 0; i < h.cells_across; ++i)
            zone.cell_infos[size_t(i) + size_t(j) * size_t(h.cells_across)] = ZoneCellInfo::Default(i, j);
    for (const ZoneCellInfo& info : stored) {
        // A record outside the grid is counted and skipped; a later record for the same cell
        // replaces an earlier one.
        if (info.column < 0 || info.row < 0 || info.column >= h.cells_across || info.row >= h.cells_down) {
            ++notes.cell_infos_outside;
            continue;
        }
        zone.cell_infos[size_t(info.column) + size_t(info.row) * size_t(h.cells_across)] = info;
    }

    // A cell can only belong to a sub-zone the table has.
    for (ZoneCell& cell : zone.cells) {
        // -1 means no sub-zone. Any other value outside 0 to count-1 is counted and reset to -1.
        if (cell.sub_zone < -1 || cell.sub_zone >= sh.count) {
            ++notes.sub_zone_indices_outside;
            cell.sub_zone = -1;
        }
    }
    // When this check fails, `out` and `notes_out` are left as they were.
    if (!BuildingQuadsFit(zone.cells, h.cells_across, h.cells_down, zone.sub_zones, error)) return false;

    *out = std::move(zone);
    // The results are written only here, so any earlier failure leaves the caller's data
    // unchanged.
    if (notes_out) *notes_out = notes;
    return true;
}

// The header's tile counts set how many heights, tiles and cells are written, not the sizes of the
// vectors. Missing heights go out as 0 and missing tiles and cells as defaults; extra entries are
// dropped.
std::vector<uint8_t> WriteZoneFile(const ZoneFileData& data, const ZoneRecordSizes& sizes) {
    ZoneHeader h = data.header;
    h.header_size = sizes.header;
    h.tile_record_size = sizes.tile;
    h.cell_record_size = sizes.cell;
    const int32_t S = h.SubTiles();
    // The derived fields are recomputed the same way the reader does it, so the counts in the file
    // agree with what follows them.
    h.height_count = (h.tiles_across + 1) * (h.tiles_down + 1);
    h.cells_across = h.tiles_across * S;
    h.cells_down = h.tiles_down * S;
    h.cell_count = h.cells_across * h.cells_down;
    h.gravity = h.stored_gravity == 0.0f ? 0.25f : h.stored_gravity;

    ByteWriter out;
    uint8_t header_bytes[ZoneHeader::kSize];
    h.Encode(header_bytes);
    // Each record goes out through WriteRecord at the size the caller gave for its kind, with
    // sizes.fill passed along.
    out.WriteRecord(header_bytes, sizeof header_bytes, size_t(sizes.header), sizes.fill);

    for (int32_t k = 0; k < h.height_count; ++k)
        out.F32(size_t(k) < data.heights.size() ? data.heights[size_t(k)] : 0.0f);
    for (int32_t k = 0; k < h.tiles_across * h.tiles_down; ++k) {
        uint8_t b[ZoneTile::kSize];
        (size_t(k) < data.tiles.size() ? data.tiles[size_t(k)] : ZoneTile{}).Encode(b);
        out.WriteRecord(b, sizeof b, size_t(sizes.tile), sizes.fill);
    }
    for (int32_t k = 0; k < h.cell_count; ++k) {
        uint8_t b[ZoneCell::kSize];
        (size_t(k) < data.cells.size() ? data.cells[size_t(k)] : ZoneCell{}).Encode(b);
        out.WriteRecord(b, sizeof b, size_t(sizes.cell), sizes.fill);
    }

    SubZoneSectionHeader sh;
    // The sub-zone and cell-info counts come from the vectors, and every entry in them is written.
    sh.count = int32_t(data.sub_zones.size());
    sh.record_size = sizes.sub_zone;
    sh.cell_info_count = int32_t(data.cell_infos.size());
    sh.cell_info_size = sizes.cell_info;
    // The section's header size is written ahead of the section header, which is what ReadZoneFile
    // reads first.
    out.I32(sizes.sub_header);
    uint8_t sub_bytes[SubZoneSectionHeader::kSize];
    sh.Encode(sub_bytes);
    out.WriteRecord(sub_bytes, sizeof sub_bytes, size_t(sizes.sub_header), sizes.fill);
    for (const SubZoneRecord& r : data.sub_zones) {
        uint8_t b[SubZoneRecord::kSize];
        r.Encode(b);
        out.WriteRecord(b, sizeof b, size_t(sizes.sub_zone), sizes.fill);
    }
    // One record is written per entry in cell_infos; after ReadZoneFile there is one entry for
    // every cell, including cells that only have defaults.
    for (const ZoneCellInfo& info : data.cell_infos) {
        uint8_t b[ZoneCellInfo::kSize];
        info.Encode(b);
        out.WriteRecord(b, sizeof b, size_t(sizes.cell_info), sizes.fill);
    }
    return out.bytes;
}

// Builds a new zone with flat heights, a tile record with base texture 1 for every tile, and
// default cells. It has no sub-zones or cell infos, and its record sizes are left for
// WriteZoneFile to set. Example: 4 x 4 tiles gives 25 heights, 16 tiles and 16 x S x S cells.
ZoneFileData MakeZoneData(int32_t tiles_across, int32_t tiles_down, float tile_size, int32_t sub_tiles) {
    ZoneFileData zone;
    ZoneHeader& h = zone.header;
    h.version = 1.0f;
    h.tiles_across = tiles_across;
    h.tiles_down = tiles_down;
    h.tile_size = tile_size;
    h.sub_tiles = sub_tiles;
    const int32_t S = h.SubTiles();
    zone.heights.assign(size_t((tiles_across + 1) * (tiles_down + 1)), 0.0f);
    ZoneTile tile;
    tile.base_texture = 1;
    zone.tiles.assign(size_t(tiles_across * tiles_down), tile);
    zone.cells.assign(size_t(tiles_across * S * tiles_down * S), ZoneCell{});
    return zone;
}
