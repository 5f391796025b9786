// The GL device's programs draw what its fixed-function path draws: every demo zone under every
// demo weather, the demo particle systems and the fonts and interface over a zone, each drawn
// from one and the same world by a device on the programs and by one on the fixed-function
// pipeline, and compared pixel by pixel.
//
// The tolerance: a channel may differ by kChannelTolerance (of 255) at any pixel, and by more at
// no more than kOutlierShare of the pixels. The two paths compute the same products in a
// different order and round them to 8 bits at different steps (the fixed-function combiner
// rounds between stages, the programs keep floats until the end), which moves a channel by a
// step or two; lighting and fog are evaluated in the same places (per vertex, per fragment) but
// by different code, which may add another step. A vertex transformed by the program and by
// the fixed-function pipeline can land a rounding apart and move an edge by a pixel, which is
// what the outliers allow: silhouette pixels, a small share of a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "particles/particle_emitter.h"
#include "platform/gl_device.h"
#include "platform/gl_state_cache.h"
#include "platform/random.h"
#include "platform/window.h"
#include "scene/manager.h"
#include "scene/thing_list.h"
#include "scene/visual.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/material.h"
#include "shell/texture_font.h"
#include "support/gl_window.h"
#include "support/scoped_state.h"
#include "ui/pic.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/item_manager.h"
#include "world/item_placement.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world/weather.h"

using namespace platform;

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kChannelTolerance = 8;
constexpr double kOutlierShare = 0.001;

const char* const kZones[] = {"lawn", "green", "orchard", "storm"};
const char* const kWeathers[] = {"sunny", "morning", "evening", "dusk", "overcast", "mist", "storm"};
const char* const kParticleScripts[] = {"grass", "rain", "smoke", "fire_mower", "damage_smoke"};

struct Difference {
    int worst = 0;        // the largest channel difference
    double outliers = 0;  // the share of pixels beyond the tolerance
};

// Things set their transforms, lights and states when they step (the camera, the weather) and
// leave them for the draws after: a fresh device starts from what the world's device holds.
void CopyState(const DeviceStateBlock& from, Device* to) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i) to->SetRenderState(RenderState(i), from.render_states[i]);
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
            to->SetTextureStageState(stage, TextureStageState(i), from.stage_states[stage][i]);
        to->SetTexture(stage, from.textures[stage]);
    }
    to->SetTransform(TransformState::World, from.world);
    to->SetTransform(TransformState::View, from.view);
    to->SetTransform(TransformState::Projection, from.projection);
    for (const auto& [index, slot] : from.lights) {
        to->SetLight(index, slot.light);
        to->LightEnable(index, slot.enabled);
    }
    to->SetMaterial(from.material);
    to->SetViewport(from.viewport);
}

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Difference d;
    size_t beyond = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        d.worst = std::max(d.worst, worst);
        if (worst > kChannelTolerance) ++beyond;
    }
    d.outliers = a.empty() ? 1.0 : double(beyond) / double(a.size());
    return d;
}

// A zone as the game holds it, made on the window's own device: resource manager, item store,
// buildings, terrain, items, weather and a chase camera behind a target in the zone's middle.
class ZoneWorld {
public:
    ZoneWorld(Device* device, const std::string& zone)
        : device_(g_app.p_device, device), list_(g_app.p_thing_list, &list_storage_),
          engine_(g_app.p_script_engine, &engine_storage_), store_(g_app.p_item_manager, &store_storage_),
          map_(g_app.p_map, &map_storage_), running_(g_app.b_engine_running, true) {
        // Kept before the new manager is made: a manager puts itself in the context.
        manager_saved_ = g_app.p_manager;
        manager_ = new CManager();
        list_storage_.AddThing(manager_);
        g_app.p_manager = manager_;
        manager_->LoadResourceList("data\\textures.txt");
        store_storage_.LoadCategoryFile("data\\garden.ent");
        list_storage_.AddThing(new CBuildingManager());
        terrain_ = new CTerrain();
        list_storage_.AddThing(terrain_);
        terrain_saved_ = g_app.p_terrain;
        g_app.p_terrain = terrain_;
        const std::string file = "data\\zones\\" + zone + ".zon";
        loaded = map_storage_.LoadZone(file.c_str());
        LoadAndPlaceZoneItems(&list_storage_, file.c_str());
        target_ = new CVisual();
        list_storage_.AddThing(target_);
        camera_ = new CCamera();
        list_storage_.AddThing(camera_);
        camera_saved_ = g_app.p_camera;
        g_app.p_camera = camera_;
        camera_->SetProjection(0.9f, float(kWidth) / float(kHeight), 0.5f, 300.0f);
        camera_->SetParent(target_);
        camera_->SetOffset(-10, 5, 0.35f);
        camera_->SetThirdPerson(1);
        weather_ = new CWeather();
        list_storage_.AddThing(weather_);
        Material().Apply(device);
        list_storage_.OnDeviceCreatedAll();
        const float extent = float(map_storage_.TilesAcross()) * map_storage_.TileSize();
        target_->v_pos = Vector3(extent * 0.45f, 0, extent * 0.4f);
        target_->v_pos.y = TerrainHeightAt(target_->v_pos.x, target_->v_pos.z);
        target_->f_dir = 0.6f;
        target_->f_direction = target_->f_dir + 3.14159f;
    }
    ~ZoneWorld() {
        list_storage_.DeleteAll();
        g_app.p_manager = manager_saved_;
        g_app.p_terrain = terrain_saved_;
        g_app.p_camera = camera_saved_;
    }
    bool Weather(const std::string& name) {
        WeatherRecord record;
        const std::string file = "data\\weather\\" + name + ".wth";
        if (!LoadWeatherFile(&record, file.c_str())) return false;
        weather_->ApplyRecord(&record, false);
        return true;
    }
    void Steps(int n) {
        for (int k = 0; k < n; ++k) list_storage_.ThinkAll();
    }
    CParticleEmitter* AddEmitter(const std::string& script_file, float x, float z) {
        auto* emitter = new CParticleEmitter();
        list_storage_.AddThing(emitter);
        std::FILE* f = std::fopen(script_file.c_str(), "rb");
        std::string text;
        if (f) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
            std::fclose(f);
        }
        emitter->Compile(text.c_str());
        emitter->SetParent(target_);
        emitter->SetOffset(x, 1.0f, z);
        emitter->CreateDeviceObjects(g_app.p_device);
        emitter->Start();
        return emitter;
    }
    CThingList& List() { return list_storage_; }

    bool loaded = false;

private:
    ScopedValue<Device*> device_;
    CThingList list_storage_;
    ScopedValue<CThingList*> list_;
    CScriptEngine engine_storage_;
    ScopedValue<CScriptEngine*> engine_;
    CItemManager store_storage_;
    ScopedValue<CItemManager*> store_;
    CMap map_storage_;
    ScopedValue<CMap*> map_;
    ScopedValue<bool> running_;
    CManager* manager_ = nullptr;
    CManager* manager_saved_ = nullptr;
    CTerrain* terrain_ = nullptr;
    CTerrain* terrain_saved_ = nullptr;
    CCamera* camera_ = nullptr;
    CCamera* camera_saved_ = nullptr;
    CVisual* target_ = nullptr;
    CWeather* weather_ = nullptr;
};

class DrawPaths : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = KeptGlWindow(kWidth, kHeight);
        ASSERT_NE(window_, nullptr) << "no window (run under xvfb-run)";
        ASSERT_TRUE(dir_.ok());
        own_ = window_->CreateDevice();
        ASSERT_NE(own_, nullptr);
    }

    // What a fresh device draws of the world, through its programs or the fixed-function
    // pipeline; `over` draws on top of the world (the interface).
    std::vector<uint32_t> Draw(CThingList& list, bool fixed, const std::function<void()>& over = {}) {
        ScopedEnv env("PELLOVAR_FIXED_FUNCTION", fixed ? "1" : nullptr);
        GlDevice device(window_->NativeHandle());
        EXPECT_EQ(device.DrawsThroughPrograms(), !fixed);
        ScopedValue<Device*> installed(g_app.p_device, &device);
        // The other devices' record of what GL holds no longer does.
        NoteForeignGlDrawing();
        CopyState(static_cast<const DeviceBase&>(*own_).State(), &device);
        device.BeginScene();
        device.Clear(ClearTarget | ClearZBuffer, 0xFF102030u, 1.0f, 0);
        list.RenderAll();
        if (over) over();
        device.EndScene();
        std::vector<uint32_t> pixels;
        EXPECT_EQ(device.ReadPixels(0, 0, kWidth, kHeight, &pixels), Result::Ok);
        return pixels;
    }

    void ExpectSame(CThingList& list, const std::string& what, const std::function<void()>& over = {}) {
        // Things fetch some of their textures as they first draw: a frame before, so both
        // pictures are of the same thing.
        Draw(list, true, over);
        const std::vector<uint32_t> programs = Draw(list, false, over);
        const std::vector<uint32_t> fixed = Draw(list, true, over);
        const Difference d = Compare(programs, fixed);
        EXPECT_LE(d.outliers, kOutlierShare) << what << ": worst channel difference " << d.worst;
        if (const char* dir = std::getenv("PELLOVAR_DRAW_PATHS_SHOTS")) {
            for (int k = 0; k < 2; ++k) {
                std::FILE* f = std::fopen((std::string(dir) + "/" + what + (k ? ".fixed" : ".programs") + ".ppm").c_str(), "wb");
                if (!f) continue;
                std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
                for (uint32_t c : k ? fixed : programs) {
                    const unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
                    std::fwrite(rgb, 1, 3, f);
                }
                std::fclose(f);
            }
        }
        if (std::getenv("PELLOVAR_DRAW_PATHS_REPORT"))
            std::fprintf(stderr, "%s: worst %d, beyond %d: %.4f%%\n", what.c_str(), d.worst, kChannelTolerance,
                         d.outliers * 100.0);
        // A picture of one colour would show nothing of either path.
        size_t differing = 0;
        for (uint32_t c : fixed) differing += (c & 0xFFFFFF) != (fixed[0] & 0xFFFFFF);
        EXPECT_GT(differing, fixed.size() / 10) << what << " drew almost nothing";
    }

    Window* window_ = nullptr;
    ScopedWorkingDir dir_{PELLOVAR_CONTENT_DIR};
    LcgRandom lcg_;
    ScopedRandom random_{&lcg_};
    std::unique_ptr<Device> own_;
};

TEST_F(DrawPaths, EveryZoneUnderEveryWeather) {
    for (const char* zone : kZones) {
        ZoneWorld world(own_.get(), zone);
        ASSERT_TRUE(world.loaded) << zone;
        world.Steps(200);
        for (const char* weather : kWeathers) {
            ASSERT_TRUE(world.Weather(weather)) << weather;
            world.Steps(2);
            ExpectSame(world.List(), std::string(zone) + " under " + weather);
        }
    }
}

TEST_F(DrawPaths, TheParticleSystems) {
    ZoneWorld world(own_.get(), "lawn");
    ASSERT_TRUE(world.loaded);
    ASSERT_TRUE(world.Weather("dusk"));
    world.Steps(200);
    for (const char* script : kParticleScripts) {
        CParticleEmitter* emitter = world.AddEmitter(std::string("script/") + script + ".pss", 0.0f, 3.0f);
        world.Steps(60);
        ExpectSame(world.List(), std::string("particles ") + script);
        KillThingIfListed(&world.List(), emitter);
        world.List().PurgeKilled();
    }
}

TEST_F(DrawPaths, TheFontsAndTheInterface) {
    ZoneWorld world(own_.get(), "green");
    ASSERT_TRUE(world.loaded);
    ASSERT_TRUE(world.Weather("sunny"));
    world.Steps(200);
    CTextureFont arial("Arial", 16, 0), mono("Lucida Console", 12, CTextureFont::kFlagBold);
    ASSERT_EQ(arial.OnDeviceCreated(own_.get()), Result::Ok);
    ASSERT_EQ(mono.OnDeviceCreated(own_.get()), Result::Ok);
    auto* hud = new CPic();
    world.List().AddThing(hud);
    ASSERT_TRUE(hud->SetSprite("hud", "interface\\hud_back.dds"));
    hud->OnDeviceCreated();
    hud->SetScreenPos(10, 150);
    auto* title = new CPic();
    world.List().AddThing(title);
    ASSERT_TRUE(title->SetSprite("title", "interface\\title.dds"));
    title->OnDeviceCreated();
    title->SetScreenPos(60, 20);
    auto text = [&] {
        for (CTextureFont* font : {&arial, &mono}) {
            font->p_device = g_app.p_device;
            font->OnDeviceRestored();
        }
        arial.DrawText(12, 100, 0xFFFFFF40u, "The Front Lawn: 42% mown", 0);
        arial.DrawText(12, 122, 0xC0FFFFFFu, "Smooth text, linear filter", CTextureFont::kDrawLinear);
        mono.DrawText(12, 200, 0xFF80FF80u, "Lucida 0123456789 !?#", 0);
    };
    ExpectSame(world.List(), "fonts and interface", text);
    for (CTextureFont* font : {&arial, &mono}) {
        font->OnDeviceLost();
        font->OnDeviceDestroyed();
    }
}

}  // namespace
