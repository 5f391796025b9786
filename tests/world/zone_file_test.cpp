// The zone file: its layout, record-size conversions, and refusal of corrupt files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/byte_io.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "world/building_cells.h"
#include "world/map.h"
#include "world_fixture.h"
#include "support/scoped_state.h"

using platform::LoadF32;
using platform::LoadI32;
using platform::StoreF32;
using platform::StoreI32;

namespace {

// Section offsets of SmallZone's canonical file.
constexpr size_t kHeights = 392, kTiles = 416, kCells = 428, kSubSection = 572, kSubHeader = 576,
                 kSubRecords = 596, kCellInfos = 692, kFileSize = 764;

void ExpectSameZone(const CMap& a, const CMap& b) {
    EXPECT_EQ(a.header.tiles_across, b.header.tiles_across);
    EXPECT_EQ(a.header.tiles_down, b.header.tiles_down);
    EXPECT_EQ(a.header.tile_size, b.header.tile_size);
    EXPECT_EQ(a.header.sub_tiles, b.header.sub_tiles);
    EXPECT_STREQ(a.header.name, b.header.name);
    EXPECT_STREQ(a.header.author, b.header.author);
    EXPECT_EQ(a.header.gravity, b.header.gravity);
    EXPECT_EQ(a.heights, b.heights);
    EXPECT_EQ(a.tiles, b.tiles);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.cell_info, b.cell_info);
    // ASSERT_EQ in a void helper returns only from this helper, so a count mismatch skips the
    // record loop, which would otherwise index past the shorter table, but the calling test goes
    // on.
    ASSERT_EQ(a.p_sub_manager->Count(), b.p_sub_manager->Count());
    for (int i = 0; i < a.p_sub_manager->Count(); ++i) {
        const SubZoneRecord& x = a.p_sub_manager->records[size_t(i)];
        const SubZoneRecord& y = b.p_sub_manager->records[size_t(i)];
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.roof_v_scale, y.roof_v_scale);
        EXPECT_EQ(x.cell_count, y.cell_count);
    }
}

}  // namespace

TEST(ZoneFile, LayoutMatchesTheFormat) {
    const std::vector<uint8_t> file = WriteZoneFile(SmallZone());
    // The section offsets chain: a 392-byte header, 6 heights of 4 bytes (the 3 x 2 corners of 2 x
    // 1 tiles) to 416, 2 tiles of 6 bytes to 428, 18 cells of 8 bytes to 572, a 4-byte size word
    // and a 20-byte sub-zone header to 596, one 96-byte record to 692, and two 36-byte cell infos
    // to 764.
    ASSERT_EQ(file.size(), kFileSize);
    const uint8_t* p = file.data();
    EXPECT_EQ(LoadF32(p), 1.5f);
    // The second header word holds the header's own size, equal to kHeights, so the heights begin
    // right after it.
    EXPECT_EQ(LoadI32(p + 4), 392);
    EXPECT_EQ(LoadI32(p + 8), 2);
    EXPECT_EQ(LoadI32(p + 12), 1);
    EXPECT_EQ(LoadF32(p + 16), 3.0f);
    EXPECT_EQ(LoadI32(p + 20), 6);
    EXPECT_EQ(LoadI32(p + 32), 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 36), "Small");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 86), "Tests");
    EXPECT_EQ(LoadF32(p + 352), 0.5f);
    // 3 cells per tile side over 2 x 1 tiles gives the 6 x 3 cells stored next: 18 in all, 6
    // across, 3 down.
    EXPECT_EQ(LoadI32(p + 360), 3);
    EXPECT_EQ(LoadI32(p + 368), 18);
    EXPECT_EQ(LoadI32(p + 372), 6);
    EXPECT_EQ(LoadI32(p + 376), 3);
    EXPECT_EQ(LoadI32(p + 384), 8);
    // The words at these five offsets are written as zero.
    for (size_t pointer : {24u, 28u, 364u, 380u, 388u}) EXPECT_EQ(LoadI32(p + pointer), 0) << pointer;
    // Heights are row-major over the 3 corners across, so index 5 is corner (2, 1), which the
    // round trip reads back as 5.0.
    EXPECT_EQ(LoadF32(p + kHeights + 4 * 5), 5.0f);
    // Tile 0: base 7, flips 1|8, overlay 9.
    EXPECT_EQ(p[kTiles], 7);
    EXPECT_EQ(p[kTiles + 2], kFlipBaseU | kFlipOverlayV);
    EXPECT_EQ(p[kTiles + 4], 9);
    EXPECT_EQ(p[kCells], kCellWall | kCellBlocked);
    // Each 8-byte cell holds its flags first and its sub-zone index at +4; cell 5 belongs to no
    // sub-zone and stores -1.
    EXPECT_EQ(LoadI32(p + kCells + 4), 0);
    EXPECT_EQ(LoadI32(p + kCells + 8 * 5 + 4), -1);
    EXPECT_EQ(LoadI32(p + kSubSection), 20);
    EXPECT_EQ(LoadI32(p + kSubHeader), 0);
    EXPECT_EQ(LoadI32(p + kSubHeader + 4), 1);
    EXPECT_EQ(LoadI32(p + kSubHeader + 8), 96);
    EXPECT_EQ(LoadI32(p + kSubHeader + 12), 2);
    EXPECT_EQ(LoadI32(p + kSubHeader + 16), 36);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + kSubRecords), "Shed");
    EXPECT_EQ(LoadF32(p + kSubRecords + 60), 4.0f);
    EXPECT_EQ(LoadI32(p + kSubRecords + 92), 9);
    // Cell infos lead with column and row, then side textures from +8, so +20 is the fourth side:
    // the second record names column 5, whose side_texture[3] the round trip reads back as 23.
    EXPECT_EQ(LoadI32(p + kCellInfos + 36), 5);
    EXPECT_EQ(LoadI32(p + kCellInfos + 36 + 20), 23);
}

TEST(ZoneFile, RoundTripThroughTheMap) {
    LogCapture log;
    WorldScope scope;
    // WorldScope rather than MapScope, so the load also makes the shed's building and fills its
    // cells' wall and roof tiles.
    ASSERT_TRUE(scope.map.LoadZoneBytes(WriteZoneFile(SmallZone()), "small.zon"));
    const CMap& map = scope.map;
    EXPECT_EQ(map.CellsAcross(), 6);
    EXPECT_EQ(map.CellsDown(), 3);
    EXPECT_EQ(map.header.gravity, 0.5f);
    EXPECT_EQ(map.Height(2, 1), 5.0f);
    EXPECT_EQ(map.GetTile(0, 0)->overlay_texture, 9);
    EXPECT_EQ(map.cell_info[0].side_texture[0], 21);
    EXPECT_EQ(map.cell_info[0].roof_texture, 22);
    // cell_info is indexed by column plus row times the 6 cells across, so 5 + 2 * 6 is the last
    // cell of the last row.
    EXPECT_EQ(map.cell_info[5 + 2 * 6].side_texture[3], 23);
    // A cell no record names, outside the shed, keeps the defaults; the shed's cells know
    // their wall and roof tiles.
    EXPECT_EQ(map.cell_info[4], ZoneCellInfo::Default(4, 0));
    EXPECT_EQ(map.cell_info[1].wall_tile, 1);
    EXPECT_EQ(map.cell_info[1].roof_tile, 1);
    // The lookup ignores case: "sHED" finds record 0, and an unknown name gives -1.
    EXPECT_EQ(map.p_sub_manager->FindSubZone("sHED"), 0);
    EXPECT_EQ(map.p_sub_manager->FindSubZone("Barn"), -1);
    // The version float 1.5 is logged with three decimals.
    EXPECT_TRUE(log.HasMessage("Loading Zone small.zon. (version 1.500)"));
    EXPECT_TRUE(log.errors.empty());
}

// Every record is written longer than canonical, its extra bytes filled with 0xEE; the loader must
// keep only the canonical part of each, so the fill never shows in the compared map, and it logs
// the two conversion messages.
TEST(ZoneFile, OtherRecordSizesLoadEqualToTheCanonicalFile) {
    LogCapture log;
    MapScope canonical;
    ASSERT_TRUE(canonical.map.LoadZoneBytes(WriteZoneFile(SmallZone()), "a"));
    ZoneRecordSizes longer;
    longer.header = 400;
    longer.tile = 10;
    longer.cell = 12;
    longer.sub_header = 28;
    longer.sub_zone = 120;
    longer.cell_info = 44;
    longer.fill = 0xEE;
    MapScope converted;
    ASSERT_TRUE(converted.map.LoadZoneBytes(WriteZoneFile(SmallZone(), longer), "b"));
    // Comparing against a canonical load, not against SmallZone's fields, also covers the defaults
    // the loader fills in.
    ExpectSameZone(canonical.map, converted.map);
    EXPECT_TRUE(log.HasMessage("Converting map data to new format."));
    EXPECT_TRUE(log.HasMessage("Converting extra tile data to new format."));
}

// Each record here is shorter than canonical; the fields past the stored bytes must come out
// cleared rather than holding whatever the loader's buffer held.
TEST(ZoneFile, ShorterRecordsKeepTheirClearedTails) {
    LogCapture log;
    ZoneRecordSizes shorter;
    shorter.tile = 4;        // no overlay id
    shorter.cell = 4;        // no sub-zone index: stays -1
    shorter.sub_zone = 64;   // name, height mode and height only
    shorter.cell_info = 12;  // column, row and side 0
    MapScope scope;
    ASSERT_TRUE(scope.map.LoadZoneBytes(WriteZoneFile(SmallZone(), shorter), "short"));
    const CMap& map = scope.map;
    EXPECT_EQ(map.GetTile(0, 0)->base_texture, 7);
    EXPECT_EQ(map.GetTile(0, 0)->overlay_texture, 0);
    EXPECT_EQ(map.cells[0].flags, kCellWall | kCellBlocked);
    EXPECT_EQ(map.cells[0].sub_zone, -1);
    const SubZoneRecord& shed = map.p_sub_manager->records[0];
    EXPECT_STREQ(shed.name, "Shed");
    EXPECT_EQ(shed.height, 4.0f);
    // wall_uv_mode and cell_count lie past the 64 stored bytes, so both read back as zero.
    EXPECT_EQ(shed.wall_uv_mode, 0);
    EXPECT_EQ(shed.cell_count, 0);
    // The stored record replaces the defaults whole; its missing tail is zero.
    EXPECT_EQ(map.cell_info[0].side_texture[0], 21);
    EXPECT_EQ(map.cell_info[0].side_texture[1], 0);
    EXPECT_EQ(map.cell_info[0].roof_texture, 0);
}

TEST(ZoneFile, AShortHeaderTakesTheDefaults) {
    LogCapture log;
    ZoneFileData zone = SmallZone();
    zone.header.sub_tiles = 0;  // stored as 0: cut off anyway, and 0 means 3
    ZoneRecordSizes sizes;
    sizes.header = 24;  // up to the tile record size
    sizes.tile = 0;
    sizes.cell = 0;
    MapScope scope;
    // With a 24-byte header only the words through the tile record size are read; gravity, cells
    // per tile and the strings lie past it and take defaults (gravity 0.25, 3 cells per tile), and
    // the heights start at offset 24.
    ASSERT_TRUE(scope.map.LoadZoneBytes(WriteZoneFile(zone, sizes), "old"));
    const CMap& map = scope.map;
    EXPECT_EQ(map.TilesAcross(), 2);
    EXPECT_EQ(map.SubTiles(), 3);
    EXPECT_EQ(map.header.gravity, 0.25f);
    EXPECT_STREQ(map.header.name, "");
    // Corner (1, 1) sits at index 1 + 1 * 3 of the heights, read from the shortened header's end.
    EXPECT_EQ(map.Height(1, 1), 4.0f);
    // No tile or cell bytes: tiles 0, cells free and of no sub-zone.
    EXPECT_EQ(map.GetTile(1, 0)->base_texture, 0);
    for (const ZoneCell& cell : map.cells) {
        EXPECT_EQ(cell.flags, 0);
        EXPECT_EQ(cell.sub_zone, -1);
    }
    // The sub-zone section still follows the empty tile and cell sections, so its one record
    // loads.
    EXPECT_EQ(map.p_sub_manager->Count(), 1);
}

namespace {

// A labelled damage to the canonical file; apply changes the bytes in place.
struct Corruption {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Truncates or pads the file to the given size; every case here shortens it.
void Cut(std::vector<uint8_t>& f, size_t size) { f.resize(size); }
// Overwrites the 4 bytes at a byte offset with an integer or a float in the file's encoding.
void SetI32(std::vector<uint8_t>& f, size_t at, int32_t v) { StoreI32(f.data() + at, v); }
void SetF32(std::vector<uint8_t>& f, size_t at, float v) { StoreF32(f.data() + at, v); }

}  // namespace

TEST(ZoneFile, CorruptFilesAreRefusedAndTheZoneStays) {
    // The offsets are those the layout test checks: 4 header size, 8 and 12 tiles across and down,
    // 16 tile size, 20 tile record size, 360 cells per tile, 384 cell record size; kHeights + 8 is
    // the third height, and the cell-info count of 3 claims one record more than the 2 stored.
    const std::vector<Corruption> cases = {
        {"empty", [](auto& f) { Cut(f, 0); }},
        {"first bytes only", [](auto& f) { Cut(f, 6); }},
        {"header cut", [](auto& f) { Cut(f, 200); }},
        {"heights cut", [](auto& f) { Cut(f, kHeights + 10); }},
        {"tiles cut", [](auto& f) { Cut(f, kTiles + 7); }},
        {"cells cut", [](auto& f) { Cut(f, kCells + 100); }},
        {"no sub-zone section", [](auto& f) { Cut(f, kSubSection); }},
        {"sub-zone header cut", [](auto& f) { Cut(f, kSubHeader + 8); }},
        {"sub-zone records cut", [](auto& f) { Cut(f, kSubRecords + 50); }},
        {"cell infos cut", [](auto& f) { Cut(f, kCellInfos + 40); }},
        {"negative header size", [](auto& f) { SetI32(f, 4, -392); }},
        {"header size past the file", [](auto& f) { SetI32(f, 4, 1 << 20); }},
        {"negative width", [](auto& f) { SetI32(f, 8, -2); }},
        {"negative height", [](auto& f) { SetI32(f, 12, -1); }},
        {"huge width", [](auto& f) { SetI32(f, 8, 1 << 30); }},
        {"huge both", [](auto& f) { SetI32(f, 8, 4000), SetI32(f, 12, 4000); }},
        {"tile size 0", [](auto& f) { SetF32(f, 16, 0.0f); }},
        {"tile size negative", [](auto& f) { SetF32(f, 16, -3.0f); }},
        {"tile size NaN", [](auto& f) { SetF32(f, 16, std::numeric_limits<float>::quiet_NaN()); }},
        {"tile size infinite", [](auto& f) { SetF32(f, 16, std::numeric_limits<float>::infinity()); }},
        {"negative tile record size", [](auto& f) { SetI32(f, 20, -6); }},
        {"huge tile record size", [](auto& f) { SetI32(f, 20, 1 << 28); }},
        {"negative cell record size", [](auto& f) { SetI32(f, 384, -8); }},
        {"negative cells per tile", [](auto& f) { SetI32(f, 360, -3); }},
        {"huge cells per tile", [](auto& f) { SetI32(f, 360, 1000); }},
        {"NaN height", [](auto& f) { SetF32(f, kHeights + 8, std::numeric_limits<float>::quiet_NaN()); }},
        {"negative sub-zone header size", [](auto& f) { SetI32(f, kSubSection, -20); }},
        {"negative sub-zone count", [](auto& f) { SetI32(f, kSubHeader + 4, -1); }},
        {"sub-zone count past the file", [](auto& f) { SetI32(f, kSubHeader + 4, 1000); }},
        {"huge sub-zone count", [](auto& f) { SetI32(f, kSubHeader + 4, 0x7fffffff); }},
        {"negative sub-zone record size", [](auto& f) { SetI32(f, kSubHeader + 8, -96); }},
        {"negative cell-info count", [](auto& f) { SetI32(f, kSubHeader + 12, -5); }},
        {"cell-info count past the file", [](auto& f) { SetI32(f, kSubHeader + 12, 3); }},
        {"negative cell-info size", [](auto& f) { SetI32(f, kSubHeader + 16, -36); }},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        MapScope scope;
        // Each case starts from a generated 3 x 2 zone of 2 x 2 cells per tile: 6 x 4 = 24 cells
        // and 4 x 3 = 12 corner heights, all of which a refused load must leave as they were, with
        // an error logged and no sub-zones.
        ASSERT_TRUE(scope.map.Generate(3, 2, 5.0f, 2.0f));
        // A fresh file for every case, so one case's damage never carries into the next.
        std::vector<uint8_t> file = WriteZoneFile(SmallZone());
        c.apply(file);
        EXPECT_FALSE(scope.map.LoadZoneBytes(file, "bad.zon"));
        EXPECT_FALSE(log.errors.empty());
        EXPECT_EQ(scope.map.TilesAcross(), 3);
        EXPECT_EQ(scope.map.TilesDown(), 2);
        EXPECT_EQ(scope.map.CellsAcross(), 6);
        EXPECT_EQ(scope.map.cells.size(), 24u);
        EXPECT_EQ(scope.map.heights.size(), 12u);
        EXPECT_EQ(scope.map.p_sub_manager->Count(), 0);
    }
}

TEST(ZoneFile, RecordsNamingCellsOutsideTheGridAreSkipped) {
    LogCapture log;
    ZoneFileData zone = SmallZone();
    // Column 6 is one past the 6 cells across, which run 0 to 5.
    ZoneCellInfo outside = ZoneCellInfo::Default(6, 0);  // one past the last column
    outside.roof_texture = 99;
    ZoneCellInfo negative = ZoneCellInfo::Default(-1, 2);
    zone.cell_infos.push_back(outside);
    zone.cell_infos.push_back(negative);
    zone.cells[3].sub_zone = 1;   // past the table of one sub-zone
    zone.cells[4].sub_zone = -7;
    WorldScope scope;
    // All four bad references are dropped, yet the load succeeds with exactly two errors logged.
    ASSERT_TRUE(scope.map.LoadZoneBytes(WriteZoneFile(zone), "odd.zon"));
    for (const ZoneCellInfo& info : scope.map.cell_info) EXPECT_NE(info.roof_texture, 99);
    // Out-of-range indices are reset to -1, so GetCellSubZone finds no sub-zone for cell (3, 0).
    EXPECT_EQ(scope.map.cells[3].sub_zone, -1);
    EXPECT_EQ(scope.map.cells[4].sub_zone, -1);
    EXPECT_EQ(scope.map.GetCellSubZone(3, 0), nullptr);
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST(ZoneFile, AMissingFileLeavesTheZone) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(2, 2, 5.0f, 3.0f));
    // A path that cannot be opened fails before anything is read, with one error and the 2 x 2
    // zone kept.
    EXPECT_FALSE(scope.map.LoadZone("no/such/zone.zon"));
    EXPECT_EQ(scope.map.TilesAcross(), 2);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("Unable to open zone "), std::string::npos);
}

TEST(ZoneFile, LoadsFromDiskAndSetsUpTheNextFrame) {
    LogCapture log;
    TempDir dir;
    platform::WriteWholeFile(dir.File("small.zon"), WriteZoneFile(SmallZone()));
    MapScope scope;
    // The frame-timing globals are given known values first, so the assertions show that the load
    // itself set them.
    ScopedValue<float> accumulator(g_app.f_step_accumulator, 0.0f);
    ScopedValue<bool> reset(g_app.b_reset_frame_timer, false);
    ASSERT_TRUE(scope.map.LoadZone(dir.File("small.zon").c_str()));
    EXPECT_EQ(scope.map.TilesAcross(), 2);
    EXPECT_TRUE(g_app.b_reset_frame_timer);
    // After the load the next frame's step accumulator is set to 1.01 and the frame timer is
    // flagged for reset.
    EXPECT_FLOAT_EQ(g_app.f_step_accumulator, 1.01f);
}

// The largest zone the game loads is the largest it can draw in one ground buffer; one a tile
// or a cell larger is refused from its header, with one line that says its size.
TEST(ZoneFile, ZonesUpToTheLargestLoadAndLargerOnesAreRefusedWithTheirSize) {
    const int32_t most = ZoneLimits::kMaxTilesPerSide;
    // The cell bound is the largest side at 4 cells per tile: (256 x 4) squared is 1,048,576, the
    // figure the refusal messages quote.
    ASSERT_EQ(int64_t(most) * 4 * most * 4, ZoneLimits::kMaxCells);
    const struct {
        int32_t across, down, sub_tiles;
        const char* refusal;  // nullptr: it loads
    } cases[] = {
        {most, most, 4, nullptr},
        {most + 1, 1, 3, "the zone is 257 x 1 tiles, more than the 256 a side a zone may have"},
        {1, most + 1, 3, "the zone is 1 x 257 tiles, more than the 256 a side a zone may have"},
        {2048, 2048, 3, "the zone is 2048 x 2048 tiles, more than the 256 a side a zone may have"},
        {most, most, 5, "the zone has 1638400 cells, more than the 1048576 a zone may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.across) + " x " + std::to_string(c.down));
        LogCapture log;
        WorldScope scope;
        ASSERT_TRUE(scope.map.Generate(3, 2, 5.0f, 2.0f));
        // Only the header's sizes: the records of a refused zone are never read.
        ZoneFileData zone = MakeZoneData(1, 1, 1.0f, 3);
        std::vector<uint8_t> file;
        // Refused cases patch only the across, down and cells-per-tile words of a 1 x 1 file, so
        // no file of the claimed size is ever built; the accepted case writes the whole 256 x 256
        // zone.
        if (c.refusal) {
            file = WriteZoneFile(zone);
            SetI32(file, 8, c.across);
            SetI32(file, 12, c.down);
            SetI32(file, 360, c.sub_tiles);
        } else {
            // 256 tiles at 4 cells per tile is 1024 x 1024 cells, exactly the cell bound.
            file = WriteZoneFile(MakeZoneData(c.across, c.down, 1.0f, c.sub_tiles));
        }
        const bool loaded = scope.map.LoadZoneBytes(file, "big.zon");
        if (!c.refusal) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(scope.map.TilesAcross(), most);
            EXPECT_TRUE(log.errors.empty());
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(log.errors.size(), 1u);
        // The one error names the file, quotes the reason, and says the zone was kept.
        EXPECT_EQ(log.errors[0], std::string("Zone big.zon is corrupt (") + c.refusal + "); the zone stays as it was.");
        EXPECT_EQ(scope.map.TilesAcross(), 3);
    }
    LogCapture log;
    WorldScope scope;
    // Generate keeps the same 256-tile side bound as the loader.
    EXPECT_FALSE(scope.map.Generate(most + 1, 1, 5.0f, 3.0f));
    EXPECT_TRUE(scope.map.Generate(most, 1, 5.0f, 3.0f));
}

TEST(ZoneFile, GenerateRefusesSizesNoZoneCanHave) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(1, 1, 5.0f, 3.0f));
    EXPECT_FALSE(scope.map.Generate(-1, 4, 5.0f, 3.0f));
    EXPECT_FALSE(scope.map.Generate(4, 4, 0.0f, 3.0f));
    EXPECT_FALSE(scope.map.Generate(4, 4, std::nanf(""), 3.0f));
    EXPECT_FALSE(scope.map.Generate(4, 4, 5.0f, -1.0f));
    // None of the refused sizes replaced the 1 x 1 zone: its one tile keeps the base texture 1
    // that Generate gives it, and its 3 cells across.
    EXPECT_EQ(scope.map.TilesAcross(), 1);
    EXPECT_EQ(scope.map.GetTile(0, 0)->base_texture, 1);
    EXPECT_EQ(scope.map.CellsAcross(), 3);
    EXPECT_TRUE(log.HasMessage("Map generated."));
}

TEST(ZoneFile, MutatedFilesNeverBreakTheZoneOrItsBuildings) {
    LogCapture log;
    WorldScope world;
    const std::vector<uint8_t> good = WriteZoneFile(SmallZone());
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run makes the same mutations; the shift
    // drops the low bits, which repeat with short periods in this kind of generator.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        ASSERT_TRUE(world.map.Generate(1, 1, 5.0f, 3.0f));
        std::vector<uint8_t> file = good;
        // One to four changes a round, each a byte, a word or a cut.
        const int changes = 1 + int(next() % 4);
        for (int k = 0; k < changes; ++k) {
            const size_t at = next() % file.size();
            switch (next() % 3) {
                case 0: file[at] = uint8_t(next()); break;
                // Writes a small integer from -8 to 55, reduced modulo size minus 4 so all four
                // bytes fit, landing on counts and record sizes in the range the loader must
                // check.
                case 1: StoreI32(file.data() + (at & ~size_t(3)) % (file.size() - 4), int32_t(next() % 64) - 8); break;
                // Cuts the file just after the chosen byte.
                default: file.resize(at + 1); break;
            }
        }
        if (world.map.LoadZoneBytes(file, "mutated")) {
            ++accepted;
            const CMap& map = world.map;
            // Whatever loaded, the cell array must match the grid's stated size and each sub-zone
            // must have its building.
            ASSERT_EQ(map.cells.size(), size_t(map.CellsAcross()) * size_t(map.CellsDown()));
            ASSERT_EQ(world.buildings->Count(), map.p_sub_manager->Count());
            for (int i = 0; i < world.buildings->Count(); ++i) ASSERT_TRUE(world.Building(i));
            // Queries off the zone, inside it and past it must return on any zone that loaded.
            for (float x : {-1.0f, 0.5f, 2.9f, 5.5f, 100.0f}) {
                map.GetFloorHeight(x, 1.5f);
                map.GetCeilingHeight(x, 1.5f);
                map.CheckBlockedNeighbours({x, 0, 1.5f}, 0.3f);
                world.terrain->GetHeight(x, 1.5f);
            }
        } else {
            // A refused file leaves the generated 1 x 1 zone of 3 x 3 cells.
            ASSERT_EQ(world.map.TilesAcross(), 1);
            ASSERT_EQ(world.map.cells.size(), 9u);
        }
        world.list.PurgeKilled();
    }
    // The mutations must leave some files loadable, or the test would only see refusals.
    EXPECT_GT(accepted, 20);
}

// A stored record size of 0 would make whole arrays out of no bytes; a consistent file that
// says so for records that are there is refused (only the older, shorter header may lack them).
TEST(ZoneFile, RecordSizeZeroForRecordsThatAreThereIsRefused) {
    // Each case zeroes one record size while SmallZone still has those records, and must be
    // refused with exactly that one error.
    const struct {
        const char* what;
        ZoneRecordSizes sizes;
    } cases[] = {
        {"tiles", [] { ZoneRecordSizes s; s.tile = 0; return s; }()},
        {"cells", [] { ZoneRecordSizes s; s.cell = 0; return s; }()},
        {"sub-zones", [] { ZoneRecordSizes s; s.sub_zone = 0; return s; }()},
        {"cell infos", [] { ZoneRecordSizes s; s.cell_info = 0; return s; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        MapScope scope;
        ASSERT_TRUE(scope.map.Generate(3, 2, 5.0f, 2.0f));
        EXPECT_FALSE(scope.map.LoadZoneBytes(WriteZoneFile(SmallZone(), c.sizes), "zero.zon"));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("record size of 0 is given"), std::string::npos) << log.errors[0];
        EXPECT_EQ(scope.map.TilesAcross(), 3);
        EXPECT_EQ(scope.map.cells.size(), 24u);
    }
    // No records of a kind: a size of 0 says nothing wrong.
    LogCapture log;
    MapScope scope;
    ZoneFileData bare = SmallZone();
    bare.sub_zones.clear();
    bare.cell_infos.clear();
    // Cells name no sub-zone either, so nothing refers to the emptied table.
    for (ZoneCell& cell : bare.cells) cell.sub_zone = -1;
    ZoneRecordSizes sizes;
    sizes.sub_zone = 0;
    sizes.cell_info = 0;
    EXPECT_TRUE(scope.map.LoadZoneBytes(WriteZoneFile(bare, sizes), "bare.zon"));
}

// What once took seconds and hundreds of megabytes from 67 KB: a full header claiming many
// cells per tile stored in no bytes, and 256 sub-zones stored in no bytes either, each building
// scanning every cell.
TEST(ZoneFile, AFileCannotClaimMoreThanItHolds) {
    LogCapture log;
    WorldScope world;
    ZoneFileData zone = MakeZoneData(127, 127, 1.0f, 4);
    zone.sub_zones.resize(256);
    ZoneRecordSizes sizes;
    sizes.tile = 0;
    sizes.cell = 0;
    sizes.sub_zone = 0;
    // Sizes of 0 for tile, cell and sub-zone records that are there; the file is mostly the 128 x
    // 128 corner heights, 65,536 bytes of floats, for 508 x 508 claimed cells.
    const std::vector<uint8_t> file = WriteZoneFile(zone, sizes);
    ASSERT_LT(file.size(), 70u * 1024);
    ASSERT_TRUE(world.map.Generate(1, 1, 5.0f, 3.0f));
    // Refused before any building is made: the 3 x 3 cells stay and no building exists.
    EXPECT_FALSE(world.map.LoadZoneBytes(file, "claims.zon"));
    EXPECT_EQ(world.map.cells.size(), 9u);
    EXPECT_EQ(world.buildings->Count(), 0);
}

// The buildings made by a load serve the map that loaded the zone, also when the context holds
// another map.
TEST(ZoneFile, BuildingsShowTheMapThatLoadedThem) {
    LogCapture log;
    WorldScope world;  // the context's map stays empty
    // Without a terrain, so nothing else keeps a pointer to the map of this test.
    struct NoTerrain {
        // Saves the context's terrain pointer and clears it; the destructor puts it back.
        CTerrain* saved = g_app.p_terrain;
        NoTerrain() { g_app.p_terrain = nullptr; }
        ~NoTerrain() { g_app.p_terrain = saved; }
    } no_terrain;
    CMap other;
    // The load of a map outside the context still puts its buildings into the context's list.
    ASSERT_TRUE(other.LoadZoneBytes(WriteZoneFile(SmallZone()), "other.zon"));
    CBuilding* shed = world.Building(0);
    ASSERT_TRUE(shed);
    EXPECT_EQ(shed->p_map, &other);
    // The shed's counts, 8 wall cells and 9 roof tiles, come from the cells of other, not from the
    // context's empty map.
    EXPECT_EQ(shed->i_wall_cell_count, 8);
    EXPECT_EQ(shed->i_roof_tile_count, 9);
    // Emptied while other still exists, since other is destroyed before the WorldScope and its
    // buildings point to it.
    world.buildings->Clear();
}

// While the list refuses new things (it is being emptied at shutdown) a zone still loads, and
// says which sub-zones are left without a building.
TEST(ZoneFile, ASubZoneWhoseBuildingCannotBeMadeIsSaidAndSkipped) {
    LogCapture log;
    WorldScope world;
    struct Refusing {
        CThingList& list;
        // Sets the list's deleting flag so it refuses new things; the destructor clears it.
        explicit Refusing(CThingList& l) : list(l) { list.b_deleting = 1; }
        ~Refusing() { list.b_deleting = 0; }
    } refusing(world.list);
    // The load still succeeds without the building, and its error counts the sub-zones left
    // without one.
    EXPECT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(SmallZone()), "late.zon"));
    EXPECT_EQ(world.buildings->Count(), 0);
    EXPECT_TRUE(log.HasError("Zone late.zon: only 0 of its 1 sub zones got a building."));
}

// The buildings a zone may have are bounded by what the game draws in a moment: a zone whose
// shown wall sides and roofs come to the bound loads; one more, and it is refused before any
// of it is kept, with the count.
TEST(ZoneFile, BuildingsUpToTheBoundLoadAndMoreAreRefused) {
    // Every cell roofed (1,048,576 roofs), and a wall on every cell of even column and row,
    // alone among free cells, showing all four sides (262,144 x 4): the bound exactly.
    ZoneFileData zone = MakeZoneData(ZoneLimits::kMaxTilesPerSide, ZoneLimits::kMaxTilesPerSide, 4.0f, 4);
    SubZoneRecord house;
    CopyText(house.name, sizeof house.name, "House");
    house.kind = kBuildingRoofAll;
    zone.sub_zones.push_back(house);
    const int32_t across = ZoneLimits::kMaxTilesPerSide * 4;
    for (int32_t j = 0; j < across; ++j)
        for (int32_t i = 0; i < across; ++i) {
            // Cells are indexed by column plus row times the 1024 cells across.
            ZoneCell& cell = zone.cells[size_t(i) + size_t(j) * size_t(across)];
            cell.sub_zone = 0;
            if (i % 2 == 0 && j % 2 == 0) cell.flags = kCellWall;
        }
    // Checks the fixture itself: the counted quads must equal the bound before the loader is asked
    // about it.
    ASSERT_EQ(CountBuildingQuads(zone.cells, across, across, zone.sub_zones), ZoneLimits::kMaxBuildingQuads);
    ZoneFileData over = zone;
    // One more wall alone (four sides more), three roofs fewer.
    over.cells[size_t(1 + 1 * across)].flags = kCellWall;
    for (int32_t i : {3, 5, 7}) over.cells[size_t(i + 1 * across)].sub_zone = -1;
    // Cell (1, 1) has only free neighbours, as walls sit at even columns and rows, so it shows all
    // four sides; with three roofs fewer the count moves by 4 - 3 = +1.
    ASSERT_EQ(CountBuildingQuads(over.cells, across, across, over.sub_zones), ZoneLimits::kMaxBuildingQuads + 1);

    LogCapture log;
    WorldScope scope;
    EXPECT_TRUE(scope.map.LoadZoneBytes(WriteZoneFile(zone), "most.zon"));
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    // A small zone is generated again after most.zon loaded, so the refusal can be seen to keep
    // its 3 tiles across.
    ASSERT_TRUE(scope.map.Generate(3, 2, 5.0f, 2.0f));
    EXPECT_FALSE(scope.map.LoadZoneBytes(WriteZoneFile(over), "over.zon"));
    // The only error logged is the refusal, with the counted quads and the bound.
    EXPECT_EQ(log.errors, std::vector<std::string>{"Zone over.zon is corrupt (its buildings would draw 2097153 wall "
                                                   "sides and roofs, more than the 2097152 a zone may have); the zone "
                                                   "stays as it was."});
    EXPECT_EQ(scope.map.TilesAcross(), 3);
}
