// The weather, lightning, zone and terrain functions through scripts: zones and their items,
// the generated default zone, heights, random points and position tests, and the by-id
// functions on weather things and bolts.
#include <gtest/gtest.h>

#include <cstdio>

#include "library_world.h"
#include "world/building.h"
#include "world/content_text.h"
#include "world/ent_item.h"
#include "world/item.h"
#include "world/lightning.h"
#include "world/weather.h"
#include "world/world_fixture.h"
#include "world/zone_item_file.h"

using Lines = std::vector<std::string>;

namespace {

// Fixture around one LibraryWorld; the helpers write zone and item files through it, load a small
// zone by script, and read a vector back from the last logged line.
class WorldFunctions : public ::testing::Test {
protected:
    // Writes SmallZone() as NAME.zon, with an item file holding one item named `item` unless
    // `item` is empty; the zone's path.
    std::string WriteZone(const std::string& name, const std::string& item) {
        // The zone's bytes are written as text, and world.Write hands back the path that scripts
        // pass to ZoneLoad.
        const auto zone = WriteZoneFile(SmallZone());
        const std::string path = world.Write(name + ".zon", std::string(zone.begin(), zone.end()));
        // With an empty `item` no .obj is written here, so any item file for this name is left as
        // it was.
        if (!item.empty()) WriteItems(name, item);
        return path;
    }
    // An item file of one item named `item`, or of none.
    void WriteItems(const std::string& name, const std::string& item) {
        // The empty case still writes a file, one holding zero records, rather than leaving none.
        if (item.empty()) {
            const auto none = WriteZoneItemBytes({});
            world.Write(name + ".obj", std::string(none.begin(), none.end()));
            return;
        }
        CItem record;
        record.SetName(item.c_str());
        // By the 0..6 by 0..3 extent that the random-point test checks, (4, 0, 1) lies in cell (4,
        // 1) of the second tile.
        record.v_pos = {4, 0, 1};
        const auto bytes = WriteZoneItemBytes({&record});
        world.Write(name + ".obj", std::string(bytes.begin(), bytes.end()));
    }
    // SmallZone() without items, loaded by a script; the log starts afresh.
    void LoadYard() {
        // The empty item file is written first because WriteZone with an empty item writes none.
        WriteItems("yard", "");
        world.Run("ZoneLoad(\"" + WriteZone("yard", "") + "\");\n");
        // A failed ASSERT here returns only from this helper, so the calling test goes on running.
        ASSERT_TRUE(world.log.errors.empty()) << world.log.errors[0];
        // Clearing messages makes messages.back() and LoggedVector() see only what the test's own
        // scripts log.
        world.log.messages.clear();
    }
    // The script's last log line as three numbers.
    platform::Vector3 LoggedVector() {
        // Starting at -1 gives a failed parse a value that the range checks in the tests also
        // reject; sscanf must fill all three fields.
        platform::Vector3 v{-1, -1, -1};
        EXPECT_EQ(std::sscanf(world.log.messages.back().c_str(), "X: %f Y: %f Z: %f", &v.x, &v.y, &v.z), 3)
            << world.log.messages.back();
        return v;
    }

    LibraryWorld world;
};

}  // namespace

// Loading fills the 2-by-1 map, one building per sub-zone and the named item, then flags the frame
// timer for a reset and sets the step accumulator to one above g_step.
TEST_F(WorldFunctions, ZoneLoadReplacesTheZoneAndPlacesItsItems) {
    const std::string zone = WriteZone("yard", "Gnome");
    // Only the messages the ZoneLoad script itself logs are left to check.
    world.log.messages.clear();
    world.Run("ZoneLoad(\"" + zone + "\");\n");
    EXPECT_EQ(world.map.TilesAcross(), 2);
    EXPECT_EQ(world.map.TilesDown(), 1);
    EXPECT_EQ(world.buildings->Count(), 1);  // one per sub-zone
    EXPECT_NE(world.list.FindByName("Gnome"), nullptr);
    EXPECT_TRUE(g_app.b_reset_frame_timer);
    EXPECT_FLOAT_EQ(g_app.f_step_accumulator, g_step + 1.0f);
}

// missing.zon is never written although its item file is, and broken.zon holds text that is not a
// zone, so both loads fail.
TEST_F(WorldFunctions, AZoneThatDoesNotLoadPlacesNoItems) {
    WriteItems("missing", "Stray");
    const std::string corrupt = world.Write("broken.zon", "not a zone at all");
    WriteItems("broken", "Lost");
    world.Run("ZoneLoad(\"" + world.files.File("missing.zon") + "\");\nZoneLoad(\"" + corrupt + "\");\n");
    // Four tiles across is the map the world started with, which neither failed load replaced.
    EXPECT_EQ(world.map.TilesAcross(), 4);  // the zone before stays
    EXPECT_EQ(world.list.FindByName("Stray"), nullptr);
    EXPECT_EQ(world.list.FindByName("Lost"), nullptr);
    ASSERT_FALSE(world.log.errors.empty());
    // rfind at position 0 tests only for the prefix; the file name follows it in the message.
    EXPECT_EQ(world.log.errors[0].rfind("Unable to open zone ", 0), 0u) << world.log.errors[0];
}

// Each pass adds two references to the reserved texture, and the generated zone drops it to zero
// while the texture given on demand keeps its one reference. The second pass shows that repeating
// the load changes nothing.
TEST_F(WorldFunctions, EmptyNameGivesTheGeneratedZoneOfOneTile) {
    LoadYard();
    ASSERT_EQ(world.buildings->Count(), 1);
    world.StartInterface();
    CManager& manager = *world.manager;
    manager.Reserve(50, 1, 0, "grass.dds");
    const int32_t own = manager.GetResource(1, "own.dds");  // given on demand: not reserved
    for (int pass = 0; pass < 2; ++pass) {
        manager.AddRef(50);
        manager.AddRef(50);
        world.Run("ZoneLoad(\"\");\n");
        ASSERT_NE(manager.Find(50), nullptr);
        EXPECT_EQ(manager.Find(50)->i_ref_count, 0);  // reserved textures are let go each time
        EXPECT_EQ(manager.Find(own)->i_ref_count, 1);
        EXPECT_EQ(world.map.TilesAcross(), 1);
        EXPECT_EQ(world.map.TilesDown(), 1);
        EXPECT_FLOAT_EQ(world.map.TileSize(), 5.0f);
        EXPECT_EQ(world.map.SubTiles(), 3);
        EXPECT_EQ(world.map.p_sub_manager->Count(), 0);
        EXPECT_EQ(world.buildings->Count(), 0);
    }
}

// The map is put back straight after the run, so nothing later in the test sees a null map.
TEST_F(WorldFunctions, ZoneLoadWithoutAMapSaysSo) {
    g_app.p_map = nullptr;
    world.Run("ZoneLoad(\"\");\n");
    g_app.p_map = &world.map;
    EXPECT_TRUE(world.log.HasError("Can't load zone, map not initted."));
}

TEST_F(WorldFunctions, GroundHeightFollowsTheTerrainAndIsZeroOutsideTheZone) {
    LoadYard();
    world.log.messages.clear();
    // (3, 0) lies inside and gives 1; x = -1, z = 50 and x = 9.5 all fall outside the 0..6 by 0..3
    // zone and give 0.
    world.Run("float inside = GetGroundHeight(3.0, 0.0);\nfloat west = GetGroundHeight(-1.0, 1.0);\n"
              "float north = GetGroundHeight(1.0, 50.0);\nfloat east = GetGroundHeight(9.5, 1.0);\n"
              "LogMsg(\"$inside$ $west$ $north$ $east$\");\n");
    EXPECT_EQ(world.log.messages.back(), "1.000000 0.000000 0.000000 0.000000");
}

TEST_F(WorldFunctions, RandomPointsInTheZoneLieOnTheGround) {
    LoadYard();
    // The points are random, so twenty draws are checked against the zone's extent and its ground
    // height.
    for (int k = 0; k < 20; ++k) {
        world.Run("vector3 p = GetRandomPointInZone(0);\nfloat x = Vector3GetX(p);\nfloat z = Vector3GetZ(p);\n"
                  "float h = GetGroundHeight(x, z);\n"
                  "LogMsg(\"$h$\");\nLogMsg(\"$p$\");\n");
        const platform::Vector3 p = LoggedVector();
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 6.0f);
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LE(p.z, 3.0f);
        // The height is logged first, so it is the second-to-last message.
        const float h = std::stof(world.log.messages[world.log.messages.size() - 2]);
        EXPECT_NEAR(p.y, h, 1e-4f);
    }
}

// No zone is loaded here, so this works on the fixture's starting map. Argument 1 has to avoid
// blocked cells, and with every cell but (5, 7) blocked, each draw must land in that cell.
TEST_F(WorldFunctions, RandomPointsAvoidBlockedCellsOrGiveUp) {
    // Every cell blocked but one.
    for (int j = 0; j < world.map.CellsDown(); ++j)
        for (int i = 0; i < world.map.CellsAcross(); ++i)
            if (i != 5 || j != 7) world.map.GetCell(i, j)->flags |= kCellBlocked;
    for (int k = 0; k < 5; ++k) {
        world.Run("vector3 p = GetRandomPointInZone(1);\nLogMsg(\"$p$\");\n");
        const platform::Vector3 p = LoggedVector();
        EXPECT_EQ(world.map.WorldToCell(p.x), 5);
        EXPECT_EQ(world.map.WorldToCell(p.z), 7);
    }
    // Once the last open cell is blocked, no point qualifies. p is set to (1, 2, 3) first so the
    // zero that follows shows it was overwritten.
    world.map.GetCell(5, 7)->flags |= kCellBlocked;
    world.Run("vector3 p = MakeVector3(1.0, 2.0, 3.0);\np = GetRandomPointInZone(1);\nLogMsg(\"$p$\");\n");
    EXPECT_TRUE(world.log.HasError("func_GetRandomPointInZone couldn't find a random point. :( "));
    EXPECT_EQ(LoggedVector(), platform::Vector3(0, 0, 0));  // a none result makes a vector3 zero
}

TEST_F(WorldFunctions, RandomPointsInASubZoneTakeItsOpenCells) {
    LoadYard();
    // "Shed" is the first tile, every cell blocked but the centre (1, 1).
    for (int k = 0; k < 10; ++k) {
        // The mixed case "sHeD" shows that the sub-zone name is matched without regard to case.
        world.Run("vector3 p = GetRandomPointInSubZone(\"sHeD\");\nLogMsg(\"$p$\");\n");
        const platform::Vector3 p = LoggedVector();
        EXPECT_EQ(world.map.WorldToCell(p.x), 1);
        EXPECT_EQ(world.map.WorldToCell(p.z), 1);
    }
    // The empty name: the cells of no sub-zone, the second tile but its blocked cell (4, 2).
    for (int k = 0; k < 10; ++k) {
        world.Run("vector3 p = GetRandomPointInSubZone(\"\");\nLogMsg(\"$p$\");\n");
        const platform::Vector3 p = LoggedVector();
        const int i = world.map.WorldToCell(p.x), j = world.map.WorldToCell(p.z);
        // Cells 3 to 5 across make up the second tile; (4, 2) is its one blocked cell.
        EXPECT_GE(i, 3);
        EXPECT_FALSE(i == 4 && j == 2);
        EXPECT_NEAR(p.y, TerrainHeightAt(p.x, p.z), 1e-3f);  // logged to four places
    }
    world.log.errors.clear();
    world.Run("vector3 p = GetRandomPointInSubZone(\"Nowhere\");\n");
    EXPECT_EQ(world.log.errors, Lines{"Unable to locate sub zone Nowhere."});
}

TEST_F(WorldFunctions, RandomPointInASubZoneGivesUpWhenNoCellQualifies) {
    LoadYard();
    for (int j = 0; j < 3; ++j)
        for (int i = 3; i < 6; ++i) world.map.GetCell(i, j)->sub_zone = 0;  // every cell is the shed's
    world.Run("vector3 p = GetRandomPointInSubZone(\"\");\n");
    EXPECT_TRUE(world.log.HasError("GetRandomPointInSubZone couldn't find a random point. :( "));
}

// Each case logs IsPositionValid's result for a position, a sub-zone name and a check flag. "all",
// in any case, stands for every sub-zone, and only a flag of 1 checks for blocked cells.
TEST_F(WorldFunctions, IsPositionValidTable) {
    LoadYard();
    struct Case {
        const char* position;
        const char* sub_zone;
        int check_blocked;
        int expected;
    };
    const Case cases[] = {
        {"1.5, 9.0, 1.5", "Shed", 1, 1},   // the shed's open centre; height is not looked at
        {"0.5, 0.0, 0.5", "shed", 0, 1},   // a blocked wall cell of the shed, not checked
        {"0.5, 0.0, 0.5", "Shed", 1, 0},   // the same cell, checked
        {"3.5, 0.0, 0.5", "Shed", 0, 0},   // not the shed's
        {"4.5, 0.0, 2.5", "all", 2, 1},    // blocked, but only 1 checks
        {"4.5, 0.0, 2.5", "ALL", 1, 0},
        {"3.5, 0.0, 0.5", "All", 1, 1},
        {"-1.0, 0.0, 0.5", "Shed", 0, 0},  // outside the zone
    };
    for (const Case& c : cases) {
        world.Run(std::string("vector3 p = MakeVector3(") + c.position + ");\nint r = IsPositionValid(p, \"" +
                  c.sub_zone + "\", " + std::to_string(c.check_blocked) + ");\nLogMsg(\"$r$\");\n");
        EXPECT_EQ(world.log.messages.back(), std::to_string(c.expected)) << c.position << " " << c.sub_zone;
    }
    // None of the table's names, not even "all", is reported as missing.
    EXPECT_TRUE(world.log.errors.empty());
    // An unknown sub-zone gives 0 and also logs an error.
    world.Run("vector3 p = MakeVector3(1.5, 0.0, 1.5);\nint r = IsPositionValid(p, \"Barn\", 0);\nLogMsg(\"$r$\");\n");
    EXPECT_EQ(world.log.messages.back(), "0");
    EXPECT_EQ(world.log.errors, Lines{"IsPositionValid: unable to locate sub zone Barn."});
}

TEST_F(WorldFunctions, WeatherAndLightningFunctionsDriveTheirThings) {
    auto* weather = new CWeather();
    const int weather_id = world.list.AddThing(weather);
    auto* bolt = new CLightning();
    const int bolt_id = world.list.AddThing(bolt);
    WeatherRecord record;
    std::string error;
    // The record is parsed twice: once as a dim ambient for the load and once as full white for
    // the fade's target.
    ASSERT_TRUE(ParseWeatherText("ambient 0.5 0.25 0\n", &record, &error)) << error;
    const auto bytes = WriteWeatherBytes(record);
    const std::string file = world.Write("dusk.wth", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(ParseWeatherText("ambient 1 1 1\n", &record, &error)) << error;
    const auto bright = WriteWeatherBytes(record);
    const std::string bright_file = world.Write("noon.wth", std::string(bright.begin(), bright.end()));

    const std::string w = std::to_string(weather_id), b = std::to_string(bolt_id);
    world.Run("EntWeatherLoad(" + w + ", \"" + file + "\");\n");
    EXPECT_FLOAT_EQ(weather->current.v_ambient.x, 0.5f);
    EXPECT_FLOAT_EQ(weather->current.v_ambient.y, 0.25f);
    // The fade's speed of 2.0 is stored as given, and its target takes its ambient from noon.wth.
    world.Run("EntWeatherFade(" + w + ", \"" + bright_file + "\", 1000, 2.0);\n");
    EXPECT_TRUE(weather->b_fading);
    EXPECT_FLOAT_EQ(weather->f_fade_speed, 2.0f);
    EXPECT_FLOAT_EQ(weather->target.v_ambient.z, 1.0f);
    // The flash sets the end timer and lifts the current ambient from 0.5 to at least 0.9.
    world.Run("EntWeatherFlash(" + w + ", 100);\n");
    EXPECT_TRUE(weather->b_end_timer);
    EXPECT_GE(weather->current.v_ambient.x, 0.9f);
    world.Run("EnteLightningSetFollow(" + b + ", " + w + ");\n");
    EXPECT_EQ(bolt->i_follow_id, weather_id);
    EXPECT_TRUE(world.log.errors.empty());

    // Each refuses the other's thing as it refuses an id that no thing has.
    world.Run("EntWeatherFlash(" + b + ", 100);\nEnteLightningSetFollow(" + w + ", -1);\nEntWeatherLoad(" + b +
              ", \"" + file + "\");\nEntWeatherFade(" + b + ", \"" + file + "\", 10, 1.0);\n");
    // The errors come in the order of the calls, each naming the id it refused.
    EXPECT_EQ(world.log.errors, (Lines{"EntWeatherFlash> Int " + b + " is invalid.",
                                       "EntLightningSetFollow> Int " + w + " is invalid.",
                                       "EntWeatherLoadr> first parm " + b + " is invalid.",
                                       "EntWeatherFade> Int " + b + " is invalid."}));
    // The refused follow call left the bolt's earlier target unchanged.
    EXPECT_EQ(bolt->i_follow_id, weather_id);
}
