// Buildings: walls and roofs by kind, exposure, heights, texture coordinates and drawing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/recording_device.h"
#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "support/log_capture.h"
#include "world/building.h"
#include "world_fixture.h"
#include "support/scoped_state.h"

namespace {

// Quad q of the walls or roofs, as its vertex buffer holds it.
const BuildingVertex* Quad(const BuildingQuads& quads, uint32_t q) {
    const uint32_t per = BuildingQuads::kQuadsPerBuffer;
    const auto* first = reinterpret_cast<const BuildingVertex*>(quads.buffers.at(q / per)->Data());
    return first + 4 * (q % per);
}

// SmallZone's shed: walls on the 8 border cells of the first tile, a plain cell in the middle.
class Buildings : public ::testing::Test {
protected:
    CBuilding* Load(const ZoneFileData& zone) {
        EXPECT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(zone), "small.zon"));
        return world.Building(0);
    }

    LogCapture log;
    WorldScope world;
};

}  // namespace

TEST_F(Buildings, WallAndRoofCountsByKind) {
    const struct {
        int kind, walls, roofs;
    } cases[] = {{kBuildingRoofAll, 8, 9}, {kBuildingRoofWalls, 8, 8}, {kBuildingWallsOnly, 8, 0}, {kBuildingNone, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ZoneFileData zone = SmallZone();
        zone.sub_zones[0].kind = c.kind;
        CBuilding* building = Load(zone);
        ASSERT_TRUE(building);
        EXPECT_EQ(building->i_wall_cell_count, c.walls);
        EXPECT_EQ(building->i_roof_tile_count, c.roofs);
        // The border's shown sides: its outer ones and those facing the middle cell.
        EXPECT_EQ(building->i_wall_face_count, c.walls ? 16 : 0);
        EXPECT_EQ(building->i_wall_vertex_count, building->i_wall_face_count * 4);
        EXPECT_EQ(building->i_roof_vertex_count, c.roofs * 4);
        EXPECT_EQ(building->i_sort_level, 3);
        EXPECT_EQ(world.buildings->Count(), 1);
    }
}

TEST_F(Buildings, ExposureWithinAndBetweenSubZones) {
    ZoneFileData zone = SmallZone();
    SubZoneRecord barn = zone.sub_zones[0];
    CopyText(barn.name, sizeof barn.name, "Barn");
    zone.sub_zones.push_back(barn);
    zone.cells[3 + 1 * 6].flags = kCellWall;
    zone.cells[3 + 1 * 6].sub_zone = 1;
    CBuilding* shed = Load(zone);
    ASSERT_TRUE(shed);
    ASSERT_EQ(world.buildings->Count(), 2);
    // Wall tiles in scan order: (0,0) (1,0) (2,0) (0,1) (2,1) (0,2) (1,2) (2,2).
    const struct {
        int wall;
        uint8_t sides[4];
    } cases[] = {
        {0, {0, 1, 0, 1}},  // corner on the grid's edge: the outer sides show
        {1, {1, 0, 0, 1}},  // faces the plain middle cell
        {4, {0, 1, 1, 0}},  // (2,1) next to the barn's wall: kept
    };
    for (const auto& c : cases)
        for (int s = 0; s < 4; ++s) EXPECT_EQ(shed->wall_tiles[size_t(c.wall)].exposed[s], c.sides[s]) << c.wall << " " << s;
    CBuilding* barn_building = world.Building(1);
    ASSERT_TRUE(barn_building);
    ASSERT_EQ(barn_building->i_wall_cell_count, 1);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(barn_building->wall_tiles[0].exposed[s], 1);
    // The cells know their wall and roof tiles.
    EXPECT_EQ(world.map.GetCellExtra(2, 1)->wall_tile, 4);
    EXPECT_EQ(world.map.GetCellExtra(1, 1)->roof_tile, 4);
}

TEST_F(Buildings, WallTopsByHeightModeAndTextureCoordinates) {
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    ZoneFileData zone = SmallZone();
    CBuilding* building = Load(zone);
    ASSERT_TRUE(building);
    // Wall (1, 0), side 3 (z = 0), the fourth shown side (wall (0, 0) shows sides 1 and 3,
    // wall (1, 0) sides 0 and 3): bottom from (1, H, 0) to (2, H, 0) on the terrain.
    const BuildingVertex* face = Quad(building->walls, 3);
    EXPECT_FLOAT_EQ(face[0].pos.x, 1.0f);
    EXPECT_FLOAT_EQ(face[3].pos.x, 2.0f);
    EXPECT_NEAR(face[0].pos.y, world.terrain->GetHeight(1, 0), 1e-5f);
    EXPECT_FLOAT_EQ(face[1].pos.y, 4.0f);  // absolute height
    EXPECT_FLOAT_EQ(face[2].pos.y, 4.0f);
    // One texture per face: (us, vs) = (1, 2) at the top right.
    EXPECT_FLOAT_EQ(face[2].u, 1.0f);
    EXPECT_FLOAT_EQ(face[2].v, 2.0f);
    EXPECT_FLOAT_EQ(face[3].u, 1.0f);
    EXPECT_FLOAT_EQ(face[3].v, 0.0f);
    EXPECT_EQ(face[3].diffuse, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(face[0].normal.z, -1.0f);
    // A roof square at the sub-zone's height, u = 0.5 x, v = 0.25 z.
    const BuildingVertex* roof = Quad(building->roofs, 4);  // the middle cell
    EXPECT_FLOAT_EQ(roof[2].pos.y, 4.0f);
    EXPECT_FLOAT_EQ(roof[2].u, 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(roof[2].v, 0.25f * 2.0f);

    zone.sub_zones[0].height_mode = kHeightRelative;
    zone.sub_zones[0].wall_uv_mode = 0;
    building = Load(zone);
    ASSERT_TRUE(building);
    face = Quad(building->walls, 3);
    EXPECT_NEAR(face[1].pos.y, face[0].pos.y + 4.0f, 1e-5f);
    EXPECT_NEAR(face[2].pos.y, face[3].pos.y + 4.0f, 1e-5f);
    // Planar mapping on side 3: u = -(us x), v = -(vs y).
    EXPECT_FLOAT_EQ(face[3].u, -2.0f);
    EXPECT_FLOAT_EQ(face[1].v, -(2.0f * face[1].pos.y));
    roof = Quad(building->roofs, 4);
    EXPECT_NEAR(roof[2].pos.y, world.terrain->GetHeight(2, 2) + 4.0f, 1e-5f);
    world.list.DeleteAll();
}

TEST_F(Buildings, DrawsExposedSidesAndRoofsWithAlphaTest) {
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    // The manager made here registers itself; what was there before comes back at the end.
    ScopedValue<CManager*> in_p_manager(g_app.p_manager, nullptr);
    CManager* manager = new CManager();
    world.list.AddThing(manager);
    g_app.p_manager = manager;
    // The fall-back texture 1 as a created texture, so its use can be seen.
    manager->Reserve(1, 1, 1, "unknown.dds");
    manager->FindAs<CResourceTex>(1)->SetCreateInfo(4, 4, 0xFF00FF00);

    // Wall (0, 0) shows its sides 1 and 3: side 1 names a texture that is not there, side 0
    // (hidden) another, whose texture is never wanted.
    ZoneFileData zone = SmallZone();
    zone.cell_infos[0].side_texture[1] = 21;
    zone.cell_infos[0].side_texture[0] = 24;
    CBuilding* building = Load(zone);
    ASSERT_TRUE(building);
    ASSERT_TRUE(building->walls.Made());
    ASSERT_TRUE(building->roofs.Made());
    // The six vertices of every shown side in side order, wall by wall, then of every roof.
    std::vector<BuildingVertex> expected;
    building->ForEachWallFace([&](const WallTile&, int, const BuildingVertex* face) {
        expected.insert(expected.end(), face, face + 6);
    });
    ASSERT_EQ(expected.size(), 16u * 6);
    const size_t wall_vertices = expected.size();
    building->ForEachRoof([&](const RoofTile&, const BuildingVertex* square) {
        expected.insert(expected.end(), square, square + 6);
    });
    device.ClearRecord();
    building->Render();
    // One texture for all (every id falls back to 1): one draw of the walls, one of the roofs.
    ASSERT_EQ(device.Draws().size(), 2u);
    std::vector<BuildingVertex> drawn;
    for (const platform::RecordedDraw& draw : device.Draws()) {
        ASSERT_EQ(draw.stride, sizeof(BuildingVertex));
        const auto* v = reinterpret_cast<const BuildingVertex*>(draw.vertices.data());
        drawn.insert(drawn.end(), v, v + draw.VertexCount());
    }
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t k = 0; k < drawn.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(drawn[k].pos, expected[k].pos);
        EXPECT_EQ(drawn[k].normal, expected[k].normal);
        EXPECT_EQ(drawn[k].diffuse, expected[k].diffuse);
        EXPECT_EQ(drawn[k].u, expected[k].u);
        EXPECT_EQ(drawn[k].v, expected[k].v);
    }
    const platform::RecordedDraw& wall = device.Draws()[0];
    EXPECT_EQ(wall.VertexCount(), wall_vertices);
    EXPECT_EQ(wall.fvf, kBuildingFvf);
    EXPECT_EQ(wall.StateValue(platform::RenderState::AlphaTestEnable), 1u);
    EXPECT_EQ(wall.StateValue(platform::RenderState::AlphaRef), 128u);
    EXPECT_EQ(wall.StateValue(platform::RenderState::AlphaFunc), uint32_t(platform::CompareFunc::Greater));
    EXPECT_EQ(wall.StateValue(platform::RenderState::AlphaBlendEnable), 1u);
    const platform::TexturePtr fallback = manager->FindAs<CResourceTex>(1)->p_resource;
    ASSERT_TRUE(fallback);
    EXPECT_EQ(wall.state.textures[0], fallback);
    const platform::RecordedDraw& roof = device.Draws().back();
    EXPECT_EQ(roof.StateValue(platform::RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(roof.StateValue(platform::RenderState::AlphaBlendEnable), 0u);
    // Each missing id is said once for the building, with how many sides or squares took it
    // and where: the eight squares without a cellinfo (top 2) make one line, not eight.
    EXPECT_TRUE(log.HasError("Building tile referenced a texture with 21, it has not been loaded! (1 of the wall "
                             "sides of sub-zone Shed of zone small.zon)"));
    // The hidden side's id is never looked up.
    EXPECT_EQ(std::count_if(log.errors.begin(), log.errors.end(),
                            [](const std::string& line) { return line.find("texture with 24,") != std::string::npos; }),
              0);
    EXPECT_TRUE(log.HasError("Building roof tile referenced a texture with 22, it has not been loaded! (1 of the "
                             "roof squares of sub-zone Shed of zone small.zon)"));
    EXPECT_EQ(std::count_if(log.errors.begin(), log.errors.end(),
                            [](const std::string& line) { return line.find("texture with 2,") != std::string::npos; }),
              1);
    EXPECT_TRUE(log.HasError("Building roof tile referenced a texture with 2, it has not been loaded! (8 of the "
                             "roof squares of sub-zone Shed of zone small.zon)"));

    // Through a device reset the building holds none of the manager's textures; after it, it
    // draws with the one loaded anew.
    const std::weak_ptr<platform::Texture> old = fallback;
    world.list.OnDeviceLostAll();
    device.SetTexture(0, nullptr);
    device.ClearRecord();
    EXPECT_EQ(old.use_count(), 1) << "only the copy taken here";
    world.list.OnDeviceRestoredAll();
    device.ClearRecord();
    building->Render();
    ASSERT_FALSE(device.Draws().empty());
    EXPECT_EQ(device.Draws()[0].state.textures[0], manager->FindAs<CResourceTex>(1)->p_resource);
    EXPECT_NE(device.Draws()[0].state.textures[0], fallback);
    world.list.DeleteAll();
}

TEST_F(Buildings, ARoofedSubZoneWithoutWallsDrawsNothing) {
    ZoneFileData zone = SmallZone();
    for (ZoneCell& cell : zone.cells) cell.flags &= uint8_t(~kCellWall);
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    CBuilding* building = Load(zone);
    ASSERT_TRUE(building);
    EXPECT_EQ(building->i_roof_tile_count, 9);
    EXPECT_FALSE(building->walls.Made());
    device.ClearRecord();
    building->Render();
    EXPECT_TRUE(device.Draws().empty());
    world.list.DeleteAll();
}

TEST_F(Buildings, ANewZoneKillsTheOldBuildings) {
    ASSERT_TRUE(Load(SmallZone()));
    const int32_t old_id = world.buildings->building_ids[0];
    ZoneFileData empty = MakeZoneData(1, 1, 3.0f, 3);
    EXPECT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(empty), "empty"));
    EXPECT_EQ(world.buildings->Count(), 0);
    EXPECT_TRUE(world.list.FindById(old_id)->b_kill);
    world.list.PurgeKilled();
    EXPECT_EQ(world.list.FindById(old_id), nullptr);
}
