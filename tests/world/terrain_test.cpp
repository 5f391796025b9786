// Terrain geometry and queries against hand-computed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/recording_device.h"
#include "support/log_capture.h"
#include "shell/render_helpers.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world_fixture.h"
#include "support/scoped_state.h"

using platform::Vector3;

namespace {

// Corner heights given row by row, (X+1) values per row.
void SetHeights(CMap& map, const std::vector<float>& heights) {
    ASSERT_EQ(heights.size(), map.heights.size());
    map.heights = heights;
}

// 2 x 2 tiles of size 4 with h(c, r) = c + 2r: one plane, y = x / 4 + z / 2.
class PlanarTerrain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scope.map.Generate(2, 2, 4.0f, 3.0f));
        SetHeights(scope.map, {0, 1, 2, 2, 3, 4, 4, 5, 6});
        terrain.SetMap(&scope.map);
    }
    static float Plane(float x, float z) { return x / 4 + z / 2; }

    LogCapture log;
    MapScope scope;
    CTerrain terrain;
};

void ExpectVec(const Vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

}  // namespace

TEST_F(PlanarTerrain, TileVerticesFollowTheLayout) {
    ASSERT_EQ(terrain.i_vertex_count, 24);
    EXPECT_EQ(terrain.i_vertex_bytes, 24 * 44);
    // Tile (1, 1): corners h(1,1) = 3, h(1,2) = 5, h(2,2) = 6, h(2,1) = 4.
    ExpectVec(terrain.Vertex(1, 1, 0)->pos, 4, 3, 4);
    ExpectVec(terrain.Vertex(1, 1, 1)->pos, 4, 5, 8);
    ExpectVec(terrain.Vertex(1, 1, 2)->pos, 8, 6, 8);
    ExpectVec(terrain.Vertex(1, 1, 3)->pos, 4, 3, 4);
    ExpectVec(terrain.Vertex(1, 1, 4)->pos, 8, 6, 8);
    ExpectVec(terrain.Vertex(1, 1, 5)->pos, 8, 4, 4);
    EXPECT_EQ(terrain.Vertex(1, 1, 3)->diffuse, 0xFFFFFFFFu);
}

TEST_F(PlanarTerrain, HeightsInsideOnEdgesAndOutside) {
    const struct {
        float x, z, height, plane_height;
    } cases[] = {
        {1.0f, 1.0f, Plane(1, 1), Plane(1, 1)},
        {3.0f, 0.5f, Plane(3, 0.5f), Plane(3, 0.5f)},
        {4.0f, 4.0f, Plane(4, 4), Plane(4, 4)},          // a shared corner
        {7.9f, 7.9f, Plane(7.9f, 7.9f), Plane(7.9f, 7.9f)},
        {8.0f, 3.0f, Plane(8, 3), 0.0f},                 // x = X*T: the last column, extended
        {11.9f, 3.0f, Plane(11.9f, 3), 0.0f},            // up to one tile beyond
        {3.0f, 8.0f, Plane(3, 8), 0.0f},
        {12.0f, 3.0f, 0.0f, 0.0f},
        {-0.1f, 1.0f, 0.0f, 0.0f},
        {1.0f, -3.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        EXPECT_NEAR(terrain.GetHeight(c.x, c.z), c.height, 1e-4f);
        Vector3 normal{9, 9, 9};
        EXPECT_NEAR(terrain.GetHeightAndPlane(c.x, c.z, &normal), c.plane_height, 1e-4f);
        if (c.plane_height != 0.0f) {
            // The plane y = x/4 + z/2 has the unit normal (-1/4, 1, -1/2) / |.|.
            const float n = std::sqrt(1.0f / 16 + 1 + 1.0f / 4);
            ExpectVec(normal, -0.25f / n, 1 / n, -0.5f / n);
        } else {
            ExpectVec(normal, 9, 9, 9);
        }
    }
}

TEST_F(PlanarTerrain, CornerNormals) {
    // Interior corner (1, 1): dz = h(1,2) - h(1,0) = 4, dx = h(2,1) - h(0,1) = 2, T/2 = 2.
    const float inner = std::sqrt(4.0f + 1 + 1);
    ExpectVec(terrain.GetCornerNormal(1, 1), -2 / inner, 1 / inner, -1 / inner);
    // Edge corner (0, 0): the missing neighbours are the corner itself.
    ExpectVec(terrain.GetCornerNormal(0, 0), -1 / 1.5f, 1 / 1.5f, -0.5f / 1.5f);
    ExpectVec(terrain.Vertex(0, 0, 3)->normal, -1 / 1.5f, 1 / 1.5f, -0.5f / 1.5f);
}

TEST_F(PlanarTerrain, RayPicks) {
    Vector3 point;
    platform::Plane plane;
    const Vector3 top{2, 10, 2}, bottom{2, -10, 2};
    ASSERT_TRUE(terrain.RayPick(&top, &bottom, &point, &plane));
    ExpectVec(point, 2, Plane(2, 2), 2);
    EXPECT_GT(plane.b, 0.0f);
    // A slanted ray from above the first corner: 10 - 20t = 4.5t at t = 10 / 24.5.
    const Vector3 from{0, 10, 0}, to{6, -10, 6};
    ASSERT_TRUE(terrain.RayPick(&from, &to, &point, &plane));
    const float t = 10.0f / 24.5f;
    EXPECT_NEAR(point.x, 6 * t, 1e-3f);
    EXPECT_NEAR(point.y, 10 - 20 * t, 1e-3f);
    // The nearest of two hits: a ray along the ground from far above the far end.
    const Vector3 away{100, 10, 100}, down{100, -10, 100};
    EXPECT_FALSE(terrain.RayPick(&away, &down, &point, &plane));
}

// Two tiles of the given size in a row, flat but for corner (1, 1), raised to 4.
struct RaisedCorner {
    explicit RaisedCorner(float tile_size) : generated(scope.map.Generate(2, 1, tile_size, 3.0f)) {
        if (!generated) return;
        SetHeights(scope.map, {0, 0, 0, 0, 4, 0});
        terrain.SetMap(&scope.map);
    }
    LogCapture log;
    MapScope scope;
    bool generated;
    CTerrain terrain;
};

TEST(Terrain, TrianglesAreChosenByTheDiagonal) {
    RaisedCorner ground(4.0f);
    ASSERT_TRUE(ground.generated);
    CTerrain& terrain = ground.terrain;
    // Tile 0: the first triangle (z above x) is y = x, the second y = z.
    EXPECT_NEAR(terrain.GetHeight(1, 3), 1.0f, 1e-5f);
    EXPECT_NEAR(terrain.GetHeight(3, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(terrain.GetHeight(2, 3), 2.0f, 1e-5f);
    // Tile 1: the first triangle is y = z - x + 4, the second lies flat.
    EXPECT_NEAR(terrain.GetHeight(5, 3), 2.0f, 1e-5f);
    EXPECT_NEAR(terrain.GetHeight(7, 1), 0.0f, 1e-5f);
}

// Which triangle answers is decided by the sum of the angles the point sees the first
// triangle's corners under, within 0.005 of a full turn. Just across the diagonal, at distance d
// from its middle, that sum falls short by about 2 d (1/|PA| + 1/|PC|) = 1.41 d here, so the
// first triangle still answers up to d = 0.0035; near a corner the shortfall grows as 1/|PA|,
// and on the corner itself the sum is far from a full turn.
TEST(Terrain, ThePlaneNearTheDiagonalFollowsTheAngleSum) {
    RaisedCorner ground(4.0f);
    ASSERT_TRUE(ground.generated);
    CTerrain& terrain = ground.terrain;
    // Tile 0: the first triangle is y = x, the second y = z.
    const float h = std::sqrt(0.5f);
    const Vector3 first{-h, h, 0}, second{0, h, -h};
    const struct {
        float x, z;
        bool first;
    } cases[] = {
        {2 + 0.002f * h, 2 - 0.002f * h, true},   // d = 0.002: short by 0.0028
        {2 + 0.003f * h, 2 - 0.003f * h, true},   // d = 0.003: short by 0.0042
        {2 + 0.005f * h, 2 - 0.005f * h, false},  // d = 0.005: short by 0.0071
        {2 + 0.01f * h, 2 - 0.01f * h, false},
        {2 - 0.01f * h, 2 + 0.01f * h, true},
        {0.05f + 0.001f, 0.05f, false},  // by a corner: d = 0.0007 falls short by 0.020
        {0.0f, 0.0f, false},             // the corner itself
        {0.0f, 2.0f, true},              // the tile's edge is inside
        {2.0f, 3.999f, true},
        {3.0f, 3.0f, true},              // on the diagonal
        {3.9f, 0.1f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        Vector3 normal;
        const float y = terrain.GetHeightAndPlane(c.x, c.z, &normal);
        ExpectVec(normal, c.first ? first.x : second.x, c.first ? first.y : second.y, c.first ? first.z : second.z);
        EXPECT_NEAR(y, c.first ? c.x : c.z, 1e-4f);
    }
}

// The same choice checked against the angle-sum rule itself, densely: a grid over hilly tiles
// of several sizes, and points a little to either side of every diagonal and round every corner.
TEST(Terrain, ThePlaneChosenMatchesTheAngleSumEverywhere) {
    for (float size : {4.0f, 3.0f, 0.5f, 5.5f}) {
        SCOPED_TRACE(size);
        LogCapture log;
        MapScope scope;
        ASSERT_TRUE(scope.map.Generate(3, 3, size, 3.0f));
        for (size_t k = 0; k < scope.map.heights.size(); ++k) scope.map.heights[k] = float((k * 7) % 5) * 0.8f;
        CTerrain terrain;
        terrain.SetMap(&scope.map);
        // The tile index's size: cut to an integer, unless below 1.
        const float step = size >= 1 ? float(int(size)) : size;
        auto expect_rule = [&](float x, float z) {
            const int c = int(x / step), r = int(z / step);
            if (x < 0 || z < 0 || c >= 3 || r >= 3) return;
            TerrainTriangle first, second;
            terrain.GetTileTriangles(c, r, &first, &second);
            const platform::Plane p1 = platform::PlaneFromPoints(first.a, first.b, first.c);
            const platform::Plane p2 = platform::PlaneFromPoints(second.a, second.b, second.c);
            const float y1 = -(p1.a * x + p1.c * z + p1.d) / p1.b;
            const bool in_first = PointInTriangle({x, y1, z}, {first.a.x, y1, first.a.z}, {first.b.x, y1, first.b.z},
                                                  {first.c.x, y1, first.c.z});
            const platform::Plane& want = in_first ? p1 : p2;
            Vector3 normal;
            const float y = terrain.GetHeightAndPlane(x, z, &normal);
            ASSERT_EQ(normal, Vector3(want.a, want.b, want.c)) << x << "," << z;
            EXPECT_NEAR(y, -(want.a * x + want.c * z + want.d) / want.b, 1e-3f) << x << "," << z;
        };
        const float extent = 3 * step;
        for (float x = 0; x < extent; x += extent / 97)
            for (float z = 0; z < extent; z += extent / 89) expect_rule(x, z);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                const float x0 = float(c) * size, z0 = float(r) * size;
                for (float t = 0; t <= 1.0f; t += 1.0f / 64)
                    for (float d : {-0.02f, -0.006f, -0.004f, -0.002f, -0.0005f, 0.0f, 0.0005f, 0.002f, 0.004f, 0.006f}) {
                        expect_rule(x0 + t * size + d * size, z0 + t * size - d * size);  // across the diagonal
                        expect_rule(x0 + d * size, z0 + t * size);                     // across the edge x = x0
                        expect_rule(x0 + t * size, z0 + size + d * size);              // across the edge z = z1
                    }
            }
    }
}

TEST(Terrain, TheTileIndexUsesTheTruncatedTileSize) {
    RaisedCorner ground(5.5f);
    ASSERT_TRUE(ground.generated);
    CTerrain& terrain = ground.terrain;
    EXPECT_FLOAT_EQ(terrain.Vertex(1, 0, 0)->pos.x, 5.5f);
    // x = 5.2 is in tile 0 of the vertices but column 1 by the integer size 5: tile 1's flat
    // second triangle answers.
    EXPECT_NEAR(terrain.GetHeight(5.2f, 4.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(terrain.GetHeight(4.0f, 5.0f), 4.0f * 4.0f / 5.5f, 1e-4f);
}

TEST(Terrain, TileSizesBelowOneStillAnswer) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(2, 2, 0.5f, 3.0f));
    SetHeights(scope.map, std::vector<float>(9, 1.5f));
    CTerrain terrain;
    terrain.SetMap(&scope.map);
    EXPECT_NEAR(terrain.GetHeight(0.7f, 0.2f), 1.5f, 1e-5f);
    EXPECT_NEAR(terrain.GetHeight(1.2f, 0.2f), 1.5f, 1e-5f);  // one tile beyond: extended
    EXPECT_EQ(terrain.GetHeight(1.6f, 0.2f), 0.0f);
}

TEST(Terrain, FlatZoneAndNoTiles) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(3, 3, 5.0f, 3.0f));
    CTerrain terrain;
    terrain.SetMap(&scope.map);
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 3; ++c) ExpectVec(terrain.GetCornerNormal(c, r), 0, 1, 0);
    EXPECT_EQ(terrain.GetHeight(7, 7), 0.0f);

    ASSERT_TRUE(scope.map.Generate(0, 0, 5.0f, 3.0f));
    terrain.SetMap(&scope.map);
    const Vector3 top{1, 10, 1}, bottom{1, -10, 1};
    Vector3 point;
    EXPECT_FALSE(terrain.RayPick(&top, &bottom, &point, nullptr));
    EXPECT_EQ(terrain.GetHeight(1, 1), 0.0f);
    // No tiles, no buffer.
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    terrain.OnDeviceRestored();
    EXPECT_FALSE(terrain.m_pVBCTerrain);
    EXPECT_EQ(device.CountCalls("CreateVertexBuffer"), 0u);
}

TEST(Terrain, TextureCoordinatesWithFlips) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(2, 1, 4.0f, 3.0f));
    scope.map.GetTile(1, 0)->flips = kFlipBaseV | kFlipOverlayU;
    CTerrain terrain;
    terrain.SetMap(&scope.map);
    const float third = 1.0f / 3;
    // Tile (0, 0): U = frac(0/3), V = frac(0/3), steps of 1/3, both layers alike.
    const float plain[6][2] = {{0, 0}, {third, 0}, {third, third}, {0, 0}, {third, third}, {0, third}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(terrain.Vertex(0, 0, k)->u0, plain[k][0], 1e-6f) << k;
        EXPECT_NEAR(terrain.Vertex(0, 0, k)->v0, plain[k][1], 1e-6f) << k;
        EXPECT_NEAR(terrain.Vertex(0, 0, k)->u1, plain[k][0], 1e-6f) << k;
        EXPECT_NEAR(terrain.Vertex(0, 0, k)->v1, plain[k][1], 1e-6f) << k;
    }
    // Tile (1, 0): V = 1/3. The base is mirrored along v, the overlay along u.
    const float base[6][2] = {{0, 2 * third}, {third, 2 * third}, {third, third},
                              {0, 2 * third}, {third, third},     {0, third}};
    const float overlay[6][2] = {{1, third}, {2 * third, third}, {2 * third, 2 * third},
                                 {1, third}, {2 * third, 2 * third}, {1, 2 * third}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(terrain.Vertex(1, 0, k)->u0, base[k][0], 1e-6f) << k;
        EXPECT_NEAR(terrain.Vertex(1, 0, k)->v0, base[k][1], 1e-6f) << k;
        EXPECT_NEAR(terrain.Vertex(1, 0, k)->u1, overlay[k][0], 1e-6f) << k;
        EXPECT_NEAR(terrain.Vertex(1, 0, k)->v1, overlay[k][1], 1e-6f) << k;
    }
}

TEST(Terrain, DrawsOneCallPerTileAndTheWireFrame) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(2, 2, 5.0f, 3.0f));
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device(g_app.p_device, &device);
    {
        CTerrain terrain;
        terrain.SetMap(&scope.map);
        terrain.OnDeviceRestored();
        ASSERT_TRUE(terrain.m_pVBCTerrain);
        EXPECT_EQ(terrain.m_pVBCTerrain->GetLength(), 4u * 6 * 44);
        // A view of the whole zone (x and z 0..10 to x -1..1, z 0..1).
        device.SetTransform(platform::TransformState::Projection,
                            platform::MatrixScaling(0.2f, 1.0f, 0.1f) * platform::MatrixTranslation(-1, 0, 0));
        device.BeginScene();
        terrain.Render();
        ASSERT_EQ(device.Draws().size(), 4u);
        const platform::RecordedDraw& draw = device.Draws()[3];
        EXPECT_EQ(draw.primitive_count, 2u);
        EXPECT_EQ(draw.fvf, kTerrainFvf);
        EXPECT_EQ(draw.stride, 44u);
        EXPECT_EQ(draw.StateValue(platform::RenderState::AlphaBlendEnable), 0u);
        // The message with the value 1 toggles the wire frame: one more draw of every triangle.
        int msg = kMsgToggleWireFrame;
        terrain.HandleMessage(&msg, reinterpret_cast<void*>(1));
        device.ClearRecord();
        terrain.Render();
        ASSERT_EQ(device.Draws().size(), 5u);
        EXPECT_EQ(device.Draws()[4].primitive_count, 8u);
        EXPECT_EQ(device.Draws()[4].StateValue(platform::RenderState::FillMode), 2u);
        EXPECT_EQ(device.GetRenderState(platform::RenderState::FillMode), 3u);
        terrain.HandleMessage(&msg, reinterpret_cast<void*>(1));
        EXPECT_EQ(terrain.b_wire_frame, 0);
        device.EndScene();
    }
    // Without a resource manager every tile falls back, and the ground says so once, with the
    // count of its tiles.
    EXPECT_EQ(std::count(log.errors.begin(), log.errors.end(),
                         "Texture id 1 does not exist.  Check your .ini files. (4 of the tiles of the zone made "
                         "without a file)"),
              1);
}

TEST(Terrain, RefreshTileTakesTheTilesNewIds) {
    LogCapture log;
    MapScope scope;
    ASSERT_TRUE(scope.map.Generate(2, 1, 4.0f, 3.0f));
    CTerrain terrain;
    terrain.SetMap(&scope.map);
    EXPECT_FLOAT_EQ(terrain.Vertex(1, 0, 0)->u0, 0.0f);
    scope.map.GetTile(1, 0)->flips = kFlipBaseU;
    scope.map.GetTile(1, 0)->base_texture = 12;
    terrain.RefreshTile(1, 0);
    EXPECT_FLOAT_EQ(terrain.Vertex(1, 0, 0)->u0, 1.0f);
    EXPECT_FLOAT_EQ(terrain.Vertex(1, 0, 3)->u0, 1.0f);
    EXPECT_TRUE(log.HasError("Texture id 12 does not exist.  Check your .ini files."));
    // Tiles outside the terrain are left alone.
    terrain.RefreshTile(2, 0);
    terrain.RefreshTile(-1, 0);
    EXPECT_FLOAT_EQ(terrain.Vertex(0, 0, 0)->u0, 0.0f);
}

namespace {

// Tiles of side 5 in one row, flat, with the base textures given (no overlays), seen through an
// orthographic view of x 0..20 and z 0..5 moved `shift` along x.
class TerrainDrawOrder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scope.map.Generate(4, 1, 5.0f, 3.0f));
        terrain.SetMap(&scope.map);
        terrain.OnDeviceRestored();
        ASSERT_TRUE(terrain.m_pVBCTerrain);
        for (auto& t : textures) ASSERT_EQ(device.CreateTexture(1, 1, 1, 0, platform::Format::A8R8G8B8,
                                                                platform::Pool::Managed, &t), platform::Result::Ok);
    }
    void Look(float shift) {
        device.SetTransform(platform::TransformState::View, platform::MatrixTranslation(-shift, 0, 0));
        device.SetTransform(platform::TransformState::Projection,
                            platform::MatrixScaling(0.1f, 1.0f, 0.2f) * platform::MatrixTranslation(-1, 0, 0));
    }
    // The first x of each draw, in draw order.
    std::vector<float> DrawnTiles() {
        device.ClearRecord();
        terrain.Render();
        std::vector<float> xs;
        for (const auto& draw : device.Draws()) xs.push_back(draw.Position(0).x);
        return xs;
    }

    LogCapture log;
    MapScope scope;
    platform::RecordingDevice device;
    ScopedValue<platform::Device*> in_p_device{g_app.p_device, &device};
    CTerrain terrain;
    platform::TexturePtr textures[3];
};

}  // namespace

TEST_F(TerrainDrawOrder, TilesOfOnePairAreDrawnTogetherInTheOrderOfTheirFirstTile) {
    Look(0);
    const int bases[4] = {1, 0, 1, 2};  // B A B C
    for (int i = 0; i < 4; ++i) terrain.tile_textures[size_t(i)] = {textures[bases[i]], nullptr};
    EXPECT_EQ(DrawnTiles(), (std::vector<float>{0, 10, 5, 15}));
    ASSERT_EQ(device.Draws().size(), 4u);
    EXPECT_EQ(device.Draws()[1].state.textures[0], textures[1]);
    EXPECT_EQ(device.Draws()[2].state.textures[0], textures[0]);
    // A tile given other textures (a mowed one) moves to its new pair's group.
    terrain.tile_textures[3].base = textures[0];
    EXPECT_EQ(DrawnTiles(), (std::vector<float>{0, 10, 5, 15}));
    terrain.tile_textures[0].base = textures[0];
    EXPECT_EQ(DrawnTiles(), (std::vector<float>{0, 5, 15, 10}));
    // The overlay counts as much as the base.
    terrain.tile_textures[1].overlay = textures[2];
    EXPECT_EQ(DrawnTiles(), (std::vector<float>{0, 15, 5, 10}));
}

TEST_F(TerrainDrawOrder, TheGroundHoldsNoTextureThroughADeviceReset) {
    for (int i = 0; i < 4; ++i) terrain.tile_textures[size_t(i)] = {textures[0], textures[1]};
    const std::weak_ptr<platform::Texture> base = textures[0], overlay = textures[1];
    textures[0].reset();
    textures[1].reset();
    terrain.OnDeviceLost();
    EXPECT_TRUE(base.expired());
    EXPECT_TRUE(overlay.expired());
}

TEST_F(TerrainDrawOrder, TilesWhollyOutsideTheViewAreLeftOut) {
    for (int i = 0; i < 4; ++i) terrain.tile_textures[size_t(i)] = {textures[i % 2], textures[2]};
    struct Case {
        float shift;
        std::vector<float> drawn;
    };
    const Case cases[] = {
        {0, {0, 10, 5, 15}},
        // x 12..32 in view: tile 2 (10..15) straddles its edge, tiles 0 and 1 lie left of it.
        {12, {10, 15}},
        // A tile whose edge is the view's edge still counts as in view.
        {10, {10, 5, 15}},
        {-19, {0}},
        {40, {}},
    };
    for (const Case& c : cases) {
        Look(c.shift);
        EXPECT_EQ(DrawnTiles(), c.drawn) << "shift " << c.shift;
        // What draws next finds the textures of the zone's last tile set, drawn or not.
        EXPECT_EQ(device.GetTexture(0), textures[1]) << "shift " << c.shift;
        EXPECT_EQ(device.GetTexture(1), textures[2]) << "shift " << c.shift;
    }
    // The wire frame is one draw of every tile, in view or not.
    terrain.b_wire_frame = 1;
    Look(40);
    EXPECT_EQ(DrawnTiles().size(), 1u);
    EXPECT_EQ(device.Draws()[0].primitive_count, 8u);
}

TEST(TerrainView, CornersCountAsOutsideOnlyWhenAllAreOutsideOnePlane) {
    const platform::Matrix clip = platform::Matrix::Identity();  // -1 <= x, y <= 1, 0 <= z <= 1
    struct Case {
        const char* what;
        std::vector<Vector3> corners;
        bool outside;
    };
    const Case cases[] = {
        {"inside", {{0, 0, 0.5f}, {0.5f, 0.5f, 0.5f}}, false},
        {"left", {{-2, 0, 0.5f}, {-1.5f, 0.5f, 0.5f}}, true},
        {"right", {{2, 0, 0.5f}, {3, 0, 0.5f}}, true},
        {"below", {{0, -2, 0.5f}, {0, -3, 0.5f}}, true},
        {"above", {{0, 2, 0.5f}, {0, 3, 0.5f}}, true},
        {"before the near plane", {{0, 0, -0.5f}, {0, 0, -1}}, true},
        {"beyond the far plane", {{0, 0, 1.5f}, {0, 0, 2}}, true},
        {"across the view", {{-2, 0, 0.5f}, {2, 0, 0.5f}}, false},
        // Each corner outside a plane, but not all of them outside the same one: kept.
        {"round a corner of the view", {{-2, 0, 0.5f}, {0, 2, 0.5f}}, false},
        {"on the edge", {{-1, 0, 0.5f}, {-2, 0, 0.5f}}, false},
        {"not a number", {{NAN, 0, 0.5f}, {-2, 0, 0.5f}}, false},
        {"no corners", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CornersOutsideView(c.corners.data(), int(c.corners.size()), clip), c.outside) << c.what;
    // Behind the eye of a perspective view (w < 0) the planes still hold.
    const platform::Matrix perspective = platform::MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f);
    const Vector3 behind[2] = {{0, 0, -5}, {1, 1, -10}};
    const Vector3 ahead_and_behind[2] = {{0, 0, -5}, {0, 0, 50}};
    EXPECT_TRUE(CornersOutsideView(behind, 2, perspective));
    EXPECT_FALSE(CornersOutsideView(ahead_and_behind, 2, perspective));
}
