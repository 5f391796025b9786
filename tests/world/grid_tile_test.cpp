// The debug tile grid: cell colours and how the vertices are split over buffers.
#include <gtest/gtest.h>

#include "platform/recording_device.h"
#include "support/log_capture.h"
#include "world/grid_tile.h"
#include "world_fixture.h"

namespace {

class GridTile : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = g_app.p_device;
        g_app.p_device = &device;
    }
    void TearDown() override { g_app.p_device = previous_; }

    LogCapture log;
    platform::RecordingDevice device;
    WorldScope world;

private:
    platform::Device* previous_ = nullptr;
};

}  // namespace

TEST_F(GridTile, CellColours) {
    ZoneFileData zone = SmallZone();
    SubZoneRecord other = zone.sub_zones[0];
    zone.sub_zones.push_back(other);
    zone.sub_zones.push_back(other);
    zone.cells[3].flags = kCellBlocked;
    zone.cells[3].sub_zone = 2;
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(zone), "grid"));
    CGridTile grid;
    grid.OnDeviceCreated();
    const struct {
        int column, row;
        uint32_t colour;
    } cases[] = {
        {3, 0, 0x3CFF00FFu},  // blocked, sub-zone 2: red and blue, alpha 60
        {1, 1, 0x3C0000FFu},  // sub-zone 0, not blocked
        {5, 0, 0x50004600u},  // no sub-zone: the highlighted ones while the highlight is -1
        {4, 2, 0x50FF4600u},  // blocked, no sub-zone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.CellColour(c.column, c.row), c.colour) << c.column << "," << c.row;
        EXPECT_EQ(grid.vertices[size_t(6 * (c.column + c.row * 6) + 4)].diffuse, c.colour);
    }
    grid.i_highlight_sub_zone = 0;
    EXPECT_EQ(grid.CellColour(1, 1), 0x500046FFu);
    EXPECT_EQ(grid.CellColour(5, 0), 0x00000000u);
    // Squares lie on the terrain, 0.01 above it by the grid's own position.
    EXPECT_NEAR(grid.vertices[6 * 7 + 2].pos.y, world.terrain->GetHeight(2, 2), 1e-5f);
    EXPECT_FLOAT_EQ(grid.mat_world.m[3][1], 0.01f);
    EXPECT_EQ(g_app.p_grid_tile, &grid);
}

TEST_F(GridTile, BuffersHoldWholeCellsWithinTheDeviceLimit) {
    ASSERT_TRUE(world.map.Generate(4, 4, 3.0f, 3.0f));  // 144 cells, 864 vertices
    device.MutableCaps().max_primitive_count = 100;     // not a multiple of 6
    CGridTile grid;
    grid.OnDeviceCreated();
    EXPECT_EQ(grid.i_vertices_per_buffer, 96);
    ASSERT_EQ(grid.i_buffer_count, 9);
    EXPECT_EQ(grid.p_vertex_buffer.size(), 9u);
    device.ClearRecord();
    grid.Render();
    ASSERT_EQ(device.Draws().size(), 9u);
    EXPECT_EQ(device.Draws()[0].primitive_count, 32u);
    EXPECT_EQ(device.Draws()[0].StateValue(platform::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device.GetRenderState(platform::RenderState::AlphaBlendEnable), 0u);

    // More cells than nine buffers of that size hold still get drawn.
    ASSERT_TRUE(world.map.Generate(8, 8, 3.0f, 3.0f));
    CGridTile big;
    big.OnDeviceCreated();
    EXPECT_EQ(big.i_vertex_count, 24 * 24 * 6);
    EXPECT_EQ(big.i_buffer_count, 36);
    device.MutableCaps().max_primitive_count = 65535;
    big.OnDeviceRestored();
    EXPECT_EQ(big.i_vertices_per_buffer, 63600);
    EXPECT_EQ(big.i_buffer_count, 1);
}

// The grid shows the zone it was built for: later zone loads, of another size or the same,
// change nothing it draws, and a refresh then leaves it as it is.
TEST_F(GridTile, KeepsShowingTheZoneItWasBuiltFor) {
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(SmallZone()), "first"));
    CGridTile grid;
    grid.OnDeviceCreated();
    const std::vector<GridVertex> built = grid.vertices;
    const auto same = [&] {
        ASSERT_EQ(grid.vertices.size(), built.size());
        for (size_t k = 0; k < built.size(); ++k) {
            EXPECT_EQ(grid.vertices[k].diffuse, built[k].diffuse) << k;
            EXPECT_EQ(grid.vertices[k].pos, built[k].pos) << k;
        }
        EXPECT_EQ(grid.i_vertex_count, int32_t(built.size()));
    };
    ASSERT_TRUE(world.map.Generate(4, 4, 3.0f, 3.0f));  // another size
    grid.Think();
    same();
    ZoneFileData blocked = SmallZone();  // the same size, every cell blocked
    for (ZoneCell& cell : blocked.cells) cell.flags = kCellBlocked;
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(blocked), "second"));
    grid.b_refresh = 1;
    grid.Think();
    EXPECT_EQ(grid.b_refresh, 0);
    same();
    const auto* first = reinterpret_cast<const GridVertex*>(grid.p_vertex_buffer[0]->Data());
    EXPECT_EQ(first[6 * 5].diffuse, built[6 * 5].diffuse);
}

TEST_F(GridTile, RefreshRewritesTheCellsInTheirBuffers) {
    ASSERT_TRUE(world.map.Generate(2, 2, 3.0f, 3.0f));
    device.MutableCaps().max_primitive_count = 60;
    CGridTile grid;
    grid.OnDeviceCreated();
    ASSERT_EQ(grid.i_buffer_count, 4);
    world.map.GetCell(5, 5)->flags = kCellBlocked;
    grid.b_refresh = 1;
    grid.Think();
    EXPECT_EQ(grid.b_refresh, 0);
    // Cell (5, 5) is cell 35: vertices 210..215, in buffer 3 from vertex 30.
    const auto* vertex = reinterpret_cast<const GridVertex*>(grid.p_vertex_buffer[3]->Data()) + 30;
    EXPECT_EQ(vertex->diffuse, 0x50FF4600u);
}

TEST(GridTileWithoutMap, LogsAndDrawsNothing) {
    LogCapture log;
    CMap* previous = g_app.p_map;
    g_app.p_map = nullptr;
    CGridTile grid;
    grid.OnDeviceCreated();
    g_app.p_map = previous;
    EXPECT_TRUE(log.HasError("CGridTile failed, no map exists yet."));
    EXPECT_EQ(grid.i_buffer_count, 0);
}
