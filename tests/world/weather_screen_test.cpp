// The demo zone under the demo weather, drawn by the real GL device under Xvfb and read back:
// a sky box above the horizon, lit ground below, and fog that takes the far ground toward the
// fog colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "scene/manager.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "support/gl_window.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "world/camera.h"
#include "world/content_text.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world/weather.h"
#include "world/zone_format.h"

using namespace platform;

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr uint32_t kClear = 0xFF00FF;  // never a colour of the scene
constexpr uint32_t kSkySide = 0x80B0FF, kSkyTop = 0x3060C0, kSkyBottom = 0x202020;
constexpr uint32_t kGrass = 0x40C040;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An 8 x 8 24-bit BMP of one colour.
std::string SolidBmp(uint32_t rgb) {
    const int n = 8, row = n * 3, size = 54 + row * n;
    std::string b(size_t(size), '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[size_t(at + k)] = char((v >> (8 * k)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, n);
    put32(22, n);
    b[26] = 1;
    b[28] = 24;
    for (int p = 0; p < n * n; ++p) {
        b[size_t(54 + p * 3)] = char(rgb & 0xFF);
        b[size_t(54 + p * 3 + 1)] = char((rgb >> 8) & 0xFF);
        b[size_t(54 + p * 3 + 2)] = char((rgb >> 16) & 0xFF);
    }
    return b;
}

// An 8 x 8 24-bit BMP in four quadrants of colour, as the image is seen: top left, top right,
// bottom left and bottom right (a BMP stores its rows from the bottom up).
std::string QuadrantBmp(uint32_t top_left, uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right) {
    std::string b = SolidBmp(0);
    const int n = 8;
    for (int row = 0; row < n; ++row)
        for (int x = 0; x < n; ++x) {
            const bool top = row >= n / 2;  // stored bottom up
            const uint32_t rgb = top ? (x < n / 2 ? top_left : top_right) : (x < n / 2 ? bottom_left : bottom_right);
            const size_t at = size_t(54 + (row * n + x) * 3);
            b[at] = char(rgb & 0xFF);
            b[at + 1] = char((rgb >> 8) & 0xFF);
            b[at + 2] = char((rgb >> 16) & 0xFF);
        }
    return b;
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
int Distance(uint32_t a, uint32_t b) {
    return std::abs(Channel(a, 16) - Channel(b, 16)) + std::abs(Channel(a, 8) - Channel(b, 8)) +
           std::abs(Channel(a, 0) - Channel(b, 0));
}

class WeatherScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device_.Open(kWidth, kHeight)) << "no window or device (run under xvfb-run)";
        saved_list_ = g_app.p_thing_list;
        saved_manager_ = g_app.p_manager;
        saved_map_ = g_app.p_map;
        saved_terrain_ = g_app.p_terrain;
        saved_camera_ = g_app.p_camera;
        saved_running_ = g_app.b_engine_running;
        saved_host_ = g_app.i_host_id;
        g_app.p_thing_list = &list_;
        g_app.p_manager = &manager_;
        g_app.p_map = &map_;
        g_app.b_engine_running = true;
        g_app.i_host_id = 1;
        device_->SetRenderState(RenderState::CullMode, CullMode::None);

        // The demo zone, from its readable source through the content tool's parser and writer.
        const std::string content = std::string(PELLOVAR_TEST_DATA) + "/../../content/data/";
        ZoneFileData zone;
        std::string error;
        ASSERT_TRUE(ParseZoneText(ReadText(content + "zones/lawn.zone.txt"), &zone, &error)) << error;
        ASSERT_TRUE(map_.LoadZoneBytes(WriteZoneFile(zone), "lawn.zon"));
        sunny_ = ReadText(content + "weather/sunny.weather.txt");
        ASSERT_FALSE(sunny_.empty());

        terrain_ = new CTerrain();
        list_.AddThing(terrain_);
        g_app.p_terrain = terrain_;
        terrain_->SetMap(&map_);
        terrain_->OnDeviceCreated();
        TexturePtr grass = Solid(0xFF000000u | kGrass), clear = Solid(0);
        for (TileTexturePair& pair : terrain_->tile_textures) {
            pair.base = grass;
            pair.overlay = clear;
        }

        const char* faces[6] = {"top.bmp", "bottom.bmp", "west.bmp", "east.bmp", "north.bmp", "south.bmp"};
        const uint32_t colours[6] = {kSkyTop, kSkyBottom, kSkySide, kSkySide, kSkySide, kSkySide};
        sky_ = "skybox";
        for (int k = 0; k < 6; ++k) {
            files_.Write(faces[k], SolidBmp(colours[k]));
            sky_ += ' ';
            sky_ += files_.File(faces[k]);
        }
        sky_ += "\nskybox_size 12\n";

        weather_ = new CWeather();
        list_.AddThing(weather_);

        camera_ = new CCamera();
        list_.AddThing(camera_);
        g_app.p_camera = camera_;
        camera_->v_pos = camera_->v_target = Vector3(20, 2, 1);
        camera_->f_direction = camera_->f_target_heading = 0;  // toward +z
        camera_->f_tilt = camera_->f_target_tilt = 0.1f;      // a little down
        camera_->SetProjection(kPi / 4, float(kWidth) / float(kHeight), 0.1f, 1000.0f);
    }

    void TearDown() override {
        list_.DeleteAll();
        manager_.DeleteAllResources();
        g_app.p_thing_list = saved_list_;
        g_app.p_manager = saved_manager_;
        g_app.p_map = saved_map_;
        g_app.p_terrain = saved_terrain_;
        g_app.p_camera = saved_camera_;
        g_app.b_engine_running = saved_running_;
        g_app.i_host_id = saved_host_;
        device_.Close();
    }

    // Loads the weather from readable text (written through the content tool's writer).
    void Weather(const std::string& text) {
        WeatherRecord record;
        std::string error;
        ASSERT_TRUE(ParseWeatherText(text, &record, &error)) << error;
        const auto bytes = WriteWeatherBytes(record);
        files_.Write("scene.wth", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(weather_->Load(files_.File("scene.wth").c_str()));
    }

    // One step and one frame, as the game runs them.
    void Frame() {
        list_.ThinkAll();
        device_->BeginScene();
        device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000u | kClear, 1.0f, 0);
        list_.RenderAll();
        device_->EndScene();
        ASSERT_EQ(device_->ReadPixels(0, 0, kWidth, kHeight, &pixels_), Result::Ok);
    }
    uint32_t Pixel(int x, int y) const { return pixels_[size_t(y * kWidth + x)] & 0x00FFFFFFu; }
    // The first row from the top, in the middle column, that is not sky.
    int HorizonRow() const {
        for (int y = 0; y < kHeight; ++y)
            if (Distance(Pixel(kWidth / 2, y), kSkySide) > 12) return y;
        return kHeight;
    }

    TexturePtr Solid(uint32_t argb) {
        TexturePtr t;
        EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::Ok);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::Ok);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) std::memcpy(lr.bits + y * lr.pitch + x * 4, &argb, 4);
        EXPECT_EQ(t->UnlockRect(0), Result::Ok);
        return t;
    }

    LogCapture log_;
    TempDir files_;
    GlTestDevice device_;
    CThingList list_;
    CManager manager_;
    CMap map_;
    CTerrain* terrain_ = nullptr;
    CWeather* weather_ = nullptr;
    CCamera* camera_ = nullptr;
    std::string sunny_, sky_;
    std::vector<uint32_t> pixels_;

private:
    CThingList* saved_list_ = nullptr;
    CManager* saved_manager_ = nullptr;
    CMap* saved_map_ = nullptr;
    CTerrain* saved_terrain_ = nullptr;
    CCamera* saved_camera_ = nullptr;
    bool saved_running_ = false;
    int32_t saved_host_ = 0;
};

}  // namespace

TEST_F(WeatherScreen, SkyLitGroundAndFogWhereTheyBelong) {
    // The demo weather, with a sky box and its fog brought inside the lawn's 40 units.
    Weather(sunny_ + sky_ + "fog 10 45\n");
    Frame();
    // Nothing is left of the cleared background.
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7) ASSERT_NE(Pixel(x, y), kClear) << x << "," << y;

    // Above the horizon: the sky box's side ahead, exactly (unlit, nearer than the fog).
    EXPECT_LE(Distance(Pixel(kWidth / 2, 2), kSkySide), 6) << std::hex << Pixel(kWidth / 2, 2);
    const int horizon = HorizonRow();
    ASSERT_GT(horizon, 10);
    ASSERT_LT(horizon, kHeight / 2);

    // Below: lit grass near the eye, green above all.
    const uint32_t near_ground = Pixel(kWidth / 2, kHeight - 3);
    EXPECT_GT(Channel(near_ground, 8), Channel(near_ground, 16) + 40) << std::hex << near_ground;
    EXPECT_GT(Channel(near_ground, 8), Channel(near_ground, 0) + 40) << std::hex << near_ground;

    // Toward the horizon the ground goes toward the fog colour.
    const uint32_t fog = WeatherColour({0.7f, 0.8f, 0.9f}) & 0x00FFFFFFu;
    const uint32_t far_ground = Pixel(kWidth / 2, horizon + 2);
    EXPECT_LT(Distance(far_ground, fog), Distance(near_ground, fog) - 60)
        << std::hex << far_ground << " vs " << near_ground;

    // Without fog the far ground stays grass-green.
    Weather(sunny_ + sky_ + "fog 10 0\n");
    Frame();
    const uint32_t clear_far = Pixel(kWidth / 2, HorizonRow() + 2);
    EXPECT_GT(Channel(clear_far, 8), Channel(clear_far, 0) + 40) << std::hex << clear_far;

    // Without light or ambient the same ground is dark: the weather's light lit it.
    Weather(sky_ + "light_diffuse 0 0 0\nambient 0 0 0\n");
    Frame();
    const uint32_t dark = Pixel(kWidth / 2, kHeight - 3);
    EXPECT_LT(Channel(dark, 8) + 60, Channel(near_ground, 8)) << std::hex << dark << " vs " << near_ground;
}

// What the guide says of the sky box's faces: the fifth face of a "skybox" line is the one seen
// looking toward +z (a heading of 0), the sixth toward -z; a side's image stands upright with
// its middle row on the horizon, at the eye's height, and is seen from inside the box as in a
// mirror: its left half on the right.
TEST_F(WeatherScreen, TheSkyBoxsFacesStandWhereTheGuideSays) {
    constexpr uint32_t kTopLeft = 0xFF2020, kTopRight = 0x20FF20, kBottomLeft = 0x2020FF, kBottomRight = 0xFFFF20;
    constexpr uint32_t kNorth = 0xC0C0C0;
    const char* faces[6] = {"q_top.bmp", "q_bottom.bmp", "q_west.bmp", "q_east.bmp", "q_south.bmp", "q_north.bmp"};
    std::string sky = "skybox";
    for (int k = 0; k < 6; ++k) {
        files_.Write(faces[k], k == 4   ? QuadrantBmp(kTopLeft, kTopRight, kBottomLeft, kBottomRight)
                               : k == 5 ? SolidBmp(kNorth)
                                        : SolidBmp(kSkySide));
        sky += std::string(" ") + files_.File(faces[k]);
    }
    // The sky alone, level with the eye.
    terrain_->b_kill = 1;
    camera_->f_tilt = camera_->f_target_tilt = 0.0f;
    Weather(sky + "\nskybox_size 12\n");
    Frame();
    const int left = kWidth / 4, right = kWidth * 3 / 4, above = kHeight / 2 - 10, below = kHeight / 2 + 10;
    EXPECT_LE(Distance(Pixel(right, above), kTopLeft), 6) << std::hex << Pixel(right, above);
    EXPECT_LE(Distance(Pixel(left, above), kTopRight), 6) << std::hex << Pixel(left, above);
    EXPECT_LE(Distance(Pixel(right, below), kBottomLeft), 6) << std::hex << Pixel(right, below);
    EXPECT_LE(Distance(Pixel(left, below), kBottomRight), 6) << std::hex << Pixel(left, below);
    // The image's middle row is the screen's: the horizon at the eye.
    EXPECT_LE(Distance(Pixel(right, kHeight / 2 - 2), kTopLeft), 6);
    EXPECT_LE(Distance(Pixel(right, kHeight / 2 + 2), kBottomLeft), 6);

    // Turned round, toward -z: the sixth face.
    camera_->f_direction = camera_->f_target_heading = kPi;
    Frame();
    EXPECT_LE(Distance(Pixel(kWidth / 2, kHeight / 2), kNorth), 6) << std::hex << Pixel(kWidth / 2, kHeight / 2);
}
