// The zone map's world queries on a small fixture zone.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "support/log_capture.h"
#include "world/map.h"
#include "world_fixture.h"

namespace {

// 2 x 2 tiles of size 3, 3 x 3 cells per tile: cells of side 1 in a 6 x 6 grid.
class MapQueries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scope.map.Generate(2, 2, 3.0f, 3.0f));
        Block(2, 2);
        Block(5, 5);
    }
    void Block(int i, int j) { scope.map.GetCell(i, j)->flags |= kCellBlocked; }

    LogCapture log;
    MapScope scope;
};

}  // namespace

TEST_F(MapQueries, WorldToCellTruncatesTowardZero) {
    const struct {
        float coordinate;
        int cell;
    } cases[] = {{-1.5f, -1}, {-0.99f, 0}, {-0.01f, 0}, {0.0f, 0}, {0.99f, 0}, {1.0f, 1},
                 {5.99f, 5}, {6.0f, 6}, {1.0e20f, 1 << 30}, {-1.0e20f, -(1 << 30)}};
    for (const auto& c : cases) EXPECT_EQ(scope.map.WorldToCell(c.coordinate), c.cell) << c.coordinate;
}

TEST_F(MapQueries, IsBlockedInsideAndAroundTheGrid) {
    const struct {
        float x, z;
        bool blocked;
    } cases[] = {{2.5f, 2.5f, true}, {2.0f, 2.0f, true}, {1.99f, 2.5f, false}, {3.0f, 2.5f, false},
                 {5.5f, 5.5f, true}, {6.0f, 5.5f, false}, {-0.5f, 0.5f, false}, {100.0f, 100.0f, false},
                 {-100.0f, 2.5f, false}};
    for (const auto& c : cases) EXPECT_EQ(scope.map.IsBlocked(c.x, c.z), c.blocked) << c.x << "," << c.z;
}

// The probes truncate toward zero: a point up to one cell left of the grid still lands in its
// first column, and NaN, the infinities and points past the int range land in no cell.
TEST_F(MapQueries, IsBlockedAtTheGridsEdgesAndForPointsNoCellHolds) {
    Block(0, 0);
    Block(5, 0);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, z;
        bool blocked;
    } cases[] = {{-0.99f, 0.5f, true}, {0.5f, -0.99f, true}, {-1.0f, 0.5f, false}, {0.5f, -1.0f, false},
                 {5.99f, 0.5f, true}, {6.0f, 0.5f, false}, {nan, 0.5f, false}, {0.5f, nan, false},
                 {inf, 0.5f, false}, {-inf, 0.5f, false}, {3.0e9f, 0.5f, false}, {-3.0e9f, 0.5f, false},
                 {0.5f, -3.0e9f, false}};
    for (const auto& c : cases) EXPECT_EQ(scope.map.IsBlocked(c.x, c.z), c.blocked) << c.x << "," << c.z;
}

TEST_F(MapQueries, BlockedNeighbourEdgeCodes) {
    const float m = 0.25f;
    const struct {
        float x, z;
        int code;
    } cases[] = {
        {2.5f, 2.5f, kEdgeBlocksAll},      // inside the blocked cell
        {0.5f, 0.5f, kEdgeNone},           // far from every blocked cell
        {1.9f, 2.5f, kEdgeBlocksPlusX},    // just left of (2, 2): nearest edge x = x0
        {3.1f, 2.5f, kEdgeBlocksMinusX},   // just right
        {2.5f, 1.8f, kEdgeBlocksPlusZ},    // just below in z
        {2.5f, 3.2f, kEdgeBlocksMinusZ},   // just above
        {1.6f, 2.5f, kEdgeNone},           // beyond the margin
        {1.9f, 1.9f, kEdgeBlocksPlusZ},    // equally near x0 and z0: z0 is measured first
        {5.5f, 6.1f, kEdgeBlocksMinusZ},   // outside the grid next to (5, 5)
        {6.5f, 6.5f, kEdgeNone},           // outside the grid: free cells around
    };
    for (const auto& c : cases)
        EXPECT_EQ(scope.map.CheckBlockedNeighbours({c.x, 0, c.z}, m), c.code) << c.x << "," << c.z;
}

TEST_F(MapQueries, CellRectGrowsByTheMargin) {
    const CellRectangle r = scope.map.CellRect(0.5f, 2, 3);
    EXPECT_FLOAT_EQ(r.x0, 1.5f);
    EXPECT_FLOAT_EQ(r.x1, 3.5f);
    EXPECT_FLOAT_EQ(r.z0, 2.5f);
    EXPECT_FLOAT_EQ(r.z1, 4.5f);
}

TEST(MapHeights, FloorAndCeilingByBuildingKindAndHeightMode) {
    LogCapture log;
    WorldScope world;
    // A flat zone at height 2: one sub-zone per case, each on its own cell of row 1.
    ZoneFileData zone = MakeZoneData(4, 1, 3.0f, 3);
    for (float& h : zone.heights) h = 2.0f;
    const struct {
        int kind, mode;
        bool wall;
        float floor, ceiling;
    } cases[] = {
        {0, 0, true, 5.0f, 10000.0f},  // mode 0: absolute floor on walls, no ceiling
        {0, 1, true, 5.0f, 5.0f},
        {0, 2, true, 7.0f, 7.0f},      // relative: ground 2 + 5
        {0, 3, true, 2.0f, 10000.0f},  // other modes: the ground
        {0, 1, false, 2.0f, 5.0f},     // a plain cell of a roofed sub-zone has the ceiling only
        {1, 1, true, 5.0f, 10000.0f},  // roofs over walls only: no ceiling
        {2, 2, true, 7.0f, 10000.0f},
        {3, 1, true, 5.0f, 10000.0f},
    };
    int i = 0;
    for (const auto& c : cases) {
        SubZoneRecord r;
        std::snprintf(r.name, sizeof r.name, "S%d", i);
        r.kind = c.kind;
        r.height_mode = c.mode;
        r.height = 5.0f;
        zone.sub_zones.push_back(r);
        ZoneCell& cell = zone.cells[size_t(i + 1 * 12)];
        cell.sub_zone = i;
        cell.flags = c.wall ? kCellWall : 0;
        ++i;
    }
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(zone), "heights"));
    i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i);
        const float x = float(i) + 0.5f, z = 1.5f;
        EXPECT_FLOAT_EQ(world.map.GetFloorHeight(x, z), c.floor);
        EXPECT_FLOAT_EQ(world.map.GetCeilingHeight(x, z), c.ceiling);
        ++i;
    }
    // A cell of no sub-zone, and points outside the grid.
    EXPECT_FLOAT_EQ(world.map.GetFloorHeight(10.5f, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(world.map.GetCeilingHeight(10.5f, 0.5f), 10000.0f);
    EXPECT_FLOAT_EQ(world.map.GetFloorHeight(-1.5f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(world.map.GetCeilingHeight(12.5f, 0.5f), 10000.0f);
}
