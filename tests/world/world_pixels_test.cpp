// What the ground, the walls and the tile grid put on the screen: the real GL device under
// Xvfb, pixels read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "support/gl_window.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "world/building.h"
#include "world/grid_tile.h"
#include "world/terrain.h"
#include "world_fixture.h"

using namespace platform;

namespace {

constexpr int kSize = 96;

class WorldPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_.Open(kSize, kSize)) << "no window or device (run under xvfb-run)";
        device_->SetRenderState(RenderState::CullMode, CullMode::None);
        device_->SetRenderState(RenderState::Lighting, false);
        device_->BeginScene();
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000040u, 1.0f, 0);
    }
    void TearDown() override {
        if (device_) device_->EndScene();
        device_.Close();
    }

    // Looks down on the ground: world x across the screen, world z up it, over [0, extent].
    void LookDown(float extent) {
        Matrix view;
        view.m[0][0] = 2 / extent;
        view.m[1][1] = 0;
        view.m[2][1] = 2 / extent;
        view.m[2][2] = 0;
        view.m[3][0] = -1;
        view.m[3][1] = -1;
        view.m[3][2] = 0.5f;
        device_->SetTransform(TransformState::View, view);
        device_->SetTransform(TransformState::Projection, Matrix::Identity());
    }

    // Looks along +z at the wall plane: world x across, y up, over [0, extent]; nearer z in
    // front.
    void LookAlongZ(float extent) {
        Matrix view;
        view.m[0][0] = 2 / extent;
        view.m[1][1] = 2 / extent;
        view.m[2][2] = 0.25f;
        view.m[3][0] = -1;
        view.m[3][1] = -1;
        view.m[3][2] = 0.25f;
        device_->SetTransform(TransformState::View, view);
        device_->SetTransform(TransformState::Projection, Matrix::Identity());
    }

    TexturePtr Solid(uint32_t argb) { return Texture2(argb, argb); }
    // Left half one colour, right half the other.
    TexturePtr Texture2(uint32_t left, uint32_t right) {
        TexturePtr t;
        EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t c = x < 2 ? left : right;
                std::memcpy(lr.bits + y * lr.pitch + x * 4, &c, 4);
            }
        EXPECT_EQ(t->UnlockRect(0), Result::Ok);
        return t;
    }

    uint32_t Pixel(int x, int y) { return ReadRgb(*device_.get(), x, y); }
    static int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

    LogCapture log;
    GlTestDevice device_;
};

}  // namespace

TEST_F(WorldPixels, AHalfTransparentOverlayBlendsOverTheBase) {
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(1, 1, 4.0f, 3.0f));
    CTerrain terrain;
    terrain.b_no_lighting = 1;
    terrain.SetMap(&scope.map);
    terrain.OnDeviceCreated();
    terrain.tile_textures[0].base = Solid(0xFFFF0000u);
    terrain.tile_textures[0].overlay = Solid(0x8000FF00u);
    LookDown(4.0f);
    terrain.Render();
    const uint32_t c = Pixel(kSize / 2, kSize / 2);
    EXPECT_NEAR(Channel(c, 16), 127, 6);
    EXPECT_NEAR(Channel(c, 8), 128, 6);
    EXPECT_EQ(Channel(c, 0), 0);
    // An opaque overlay hides the base.
    terrain.tile_textures[0].overlay = Solid(0xFF0000FFu);
    terrain.Render();
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0x0000FFu);
}

TEST_F(WorldPixels, AWallTexturesHolesShowWhatIsBehind) {
    WorldScope world;
    ZoneFileData zone = MakeZoneData(1, 1, 3.0f, 3);  // cells of side 1
    SubZoneRecord wall;
    CopyText(wall.name, sizeof wall.name, "Wall");
    wall.kind = kBuildingWallsOnly;
    wall.height_mode = 0;
    wall.height = 1.0f;
    wall.wall_uv_mode = 1;
    wall.wall_u_scale = wall.wall_v_scale = 1.0f;
    zone.sub_zones.push_back(wall);
    zone.cells[0].flags = kCellWall;
    zone.cells[0].sub_zone = 0;
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(zone), "wall"));
    CBuilding* building = world.Building(0);
    ASSERT_TRUE(building);
    ASSERT_TRUE(building->walls.Made());
    // Left half of the texture fully transparent, right half an opaque orange.
    const TexturePtr holes = Texture2(0x00FFFFFFu, 0xFFFF8000u);
    for (BuildingRun& run : building->walls.runs) run.texture = holes;
    LookAlongZ(1.0f);
    building->Render();
    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), 0x000040u);        // the cleared background
    EXPECT_EQ(Pixel(3 * kSize / 4, kSize / 2), 0xFF8000u);    // the wall
    EXPECT_EQ(device_->GetRenderState(RenderState::AlphaTestEnable), 0u);
}

TEST_F(WorldPixels, TileGridColours) {
    WorldScope world;
    ZoneFileData zone = MakeZoneData(1, 1, 3.0f, 3);
    zone.sub_zones.resize(1);
    CopyText(zone.sub_zones[0].name, sizeof zone.sub_zones[0].name, "Mow");
    zone.cells[0].flags = kCellBlocked;  // blocked, no sub-zone: red 255, green 70, alpha 80
    zone.cells[1].sub_zone = 0;          // a sub-zone: blue 255, alpha 60
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(zone), "grid"));
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u, 1.0f, 0);
    CGridTile grid;
    grid.OnDeviceCreated();
    LookDown(3.0f);
    // The grid sets no stage operations: it draws after the terrain, which leaves stage 0's
    // alpha operation at modulate, so the vertex alpha reaches the blend.
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    grid.Render();
    // Cell (0, 0) lies at the bottom left of the screen, (1, 0) right of it, (1, 1) above.
    const uint32_t blocked = Pixel(kSize / 6, kSize - kSize / 6);
    EXPECT_NEAR(Channel(blocked, 16), 80, 3);
    EXPECT_NEAR(Channel(blocked, 8), 22, 3);
    EXPECT_EQ(Channel(blocked, 0), 0);
    const uint32_t sub_zone = Pixel(kSize / 2, kSize - kSize / 6);
    EXPECT_EQ(Channel(sub_zone, 16), 0);
    EXPECT_NEAR(Channel(sub_zone, 0), 60, 3);
    const uint32_t free_cell = Pixel(kSize / 2, kSize / 2);
    EXPECT_EQ(Channel(free_cell, 16), 0);
    EXPECT_NEAR(Channel(free_cell, 8), 22, 3);
}

namespace {

// An orthographic view of a 16-unit square of the zone, seen from above (world x across, z up
// the screen) or from the front (x across, y up over [0, 4]; depth by z, towards or away from
// the viewer), with its lower left corner at (x0, z0) or (x0, 0).
Matrix SquareFromAbove(float x0, float z0) {
    Matrix view;
    view.m[0][0] = 2 / 16.0f;
    view.m[1][1] = 0;
    view.m[2][1] = 2 / 16.0f;
    view.m[2][2] = 0;
    view.m[3][0] = -1 - x0 * 2 / 16.0f;
    view.m[3][1] = -1 - z0 * 2 / 16.0f;
    view.m[3][2] = 0.5f;
    return view;
}

Matrix SquareFromTheFront(float x0, bool looking_along_minus_z) {
    Matrix view;
    view.m[0][0] = 2 / 16.0f;
    view.m[1][1] = 2 / 4.0f;
    view.m[2][2] = looking_along_minus_z ? -1 / 4096.0f : 1 / 4096.0f;
    view.m[3][0] = -1 - x0 * 2 / 16.0f;
    view.m[3][1] = -1;
    view.m[3][2] = looking_along_minus_z ? 0.5f : 0.25f;
    return view;
}

}  // namespace

// A zone at the reader's bounds, every other column of cells a roofed wall, is made and drawn
// whole: its walls and roofs are in buffers the device takes, and the first and the last of
// them show, the near walls' faces and the far ones', the roofs at both corners.
TEST_F(WorldPixels, AZoneAtTheBoundDrawsAllItsBuildings) {
    WorldScope world;
    ScopedValue<CManager*> in_p_manager(g_app.p_manager, nullptr);
    auto* manager = new CManager();
    world.list.AddThing(manager);
    g_app.p_manager = manager;
    constexpr uint32_t kWall = 0xFFFF8000u, kRoof = 0xFF00C000u;
    // The walls' and the roofs' textures, and the ground's overlay of none.
    for (const auto& [id, colour] : {std::pair{1, kWall}, std::pair{2, kRoof}, std::pair{207, 0u}}) {
        manager->Reserve(id, 1, 1, "made.dds");
        manager->FindAs<CResourceTex>(id)->SetCreateInfo(4, 4, colour);
    }
    ASSERT_TRUE(world.map.LoadZoneBytes(WriteZoneFile(ZoneOfWallRows()), "rows.zon"));
    EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    CBuilding* building = world.Building(0);
    ASSERT_TRUE(building);
    // 512 walls of 1024 cells: two long sides a cell, and an end at each end of a wall.
    EXPECT_EQ(building->walls.count, 512u * 1024 * 2 + 512 * 2);
    EXPECT_EQ(building->roofs.count, 512u * 1024);
    const uint32_t per = BuildingQuads::kQuadsPerBuffer;
    EXPECT_EQ(building->walls.buffers.size(), (building->walls.count + per - 1) / per);
    EXPECT_EQ(building->roofs.buffers.size(), (building->roofs.count + per - 1) / per);

    const struct {
        const char* where;
        Matrix view;
        uint32_t colour;  // over the first column of the square (a wall's); the next shows none
    } views[] = {
        {"roofs at the near corner", SquareFromAbove(0, 0), kRoof},
        {"roofs at the far corner", SquareFromAbove(1008, 1008), kRoof},
        {"the near walls' faces", SquareFromTheFront(0, false), kWall},
        {"the far walls' faces", SquareFromTheFront(1008, true), kWall},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.where);
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000040u, 1.0f, 0);
        device_->SetTransform(TransformState::View, v.view);
        device_->SetTransform(TransformState::Projection, Matrix::Identity());
        building->Render();
        // Cells of side 1 are 6 pixels wide: the middle of the first column and of the next.
        EXPECT_EQ(Pixel(3, 60), v.colour & 0xFFFFFFu);
        EXPECT_EQ(Pixel(9, 60), 0x000040u);
    }
    world.list.DeleteAll();
}
