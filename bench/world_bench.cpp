// The game's own frame, particles, logic step and zone load over the shared bench world
// (world_content.h), drawn by the GL device into an 800 x 600 window (Xvfb and llvmpipe under
// tools/bench). The peer engine draws the same world in bench/peer/.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "particles/particle_emitter.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "scene/manager.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/material.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/content_text.h"
#include "world/ent_item.h"
#include "world/item_manager.h"
#include "world/item_placement.h"
#include "world/map.h"
#include "world/terrain.h"
#include "world/weather.h"
#include "world/weather_record.h"
#include "frame_server.h"
#include "world_content.h"

#include <stb/stb_image_write.h>
#include <vector>

namespace {

using platform::Vector3;

// Swallows the log (a benchmark that logs measures the log).
class QuietLog : public CLogListener {
public:
    void OnLogLine(LogKind, const char*, const char*) override {}
};

const char* const kWeather =
    "light_dir 0.3 -1 0.4\nlight_diffuse 1 0.95 0.85\nambient 0.35 0.35 0.4\nfog_colour 0.7 0.8 0.9\nfog 60 200\n";

// 1000 live particles per emitter, additive, textured.
const char* const kParticles = R"(
ParticleSystem "Bench" 1 {
  EventSequence "Sparks" {
    Texture = "texture\particle\fire.png"
    SourceBlendMode = D3DBLEND_SRCALPHA
    DestBlendMode = D3DBLEND_ONE
    LifeTime = Random(1, 2)
    EmitRate = 2000
    NumParticles = 1000
    Gravity = XYZ(0, -1, 0)
    EmitRadius = XYZ(Random(-1, 1), 0, Random(-1, 1))
    initial Size = Random(0.15, 0.3)
    initial Color = RGBA(1, Random(0.5, 1), 0.3, 1)
    initial Velocity = XYZ(Random(-1, 1), Random(2, 4), Random(-1, 1))
    fade so final Color = RGBA(0.5, 0.2, 0, 0)
  }
}
)";

// The window and its device, made once for the whole run (the GL driver is never unloaded).
struct Display {
    Display() {
        platform::WindowConfig config;
        config.title = "bench";
        config.client_width = bench::kWidth;
        config.client_height = bench::kHeight;
        config.depth_buffer = true;
        std::string error;
        window = platform::Window::Open(config, &error);
        if (!window) {
            std::fprintf(stderr, "bench: no window: %s\n", error.c_str());
            return;
        }
        device = window->CreateDevice();
    }
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Device> device;
};

Display& TheDisplay() {
    static Display* display = new Display();
    return *display;
}

// The content, written once per kind; the working directory is its directory.
const bench::WorldContent& Content(bool scripted) {
    static bench::WorldContent plain, with_scripts;
    bench::WorldContent& c = scripted ? with_scripts : plain;
    if (c.dir.empty() && !bench::WriteWorldContent(scripted, &c)) std::exit(1);
    if (chdir(c.dir.c_str()) != 0) std::exit(1);
    return c;
}

// The world as the game holds it: resource manager, thing list, item store, script engine,
// building manager, terrain, zone, items, weather and the chase camera behind a moving target.
class World {
public:
    explicit World(bool scripted, bool with_display = true) {
        g_app.p_log_listener = &quiet_;
        const bench::WorldContent& content = Content(scripted);
        zone_file_ = content.zone_file;
        // Set either way: a world without a display must not find the last scene's device.
        g_app.p_device = with_display ? TheDisplay().device.get() : nullptr;
        g_app.p_thing_list = &list_;
        g_app.p_script_engine = &engine_;
        g_app.p_item_manager = &store_;
        g_app.p_map = &map_;
        manager_ = new CManager();
        list_.AddThing(manager_);
        g_app.p_manager = manager_;
        manager_->LoadResourceList("data\\textures.txt");
        store_.LoadCategoryFile("data\\bench.ent");
        list_.AddThing(new CBuildingManager());
        terrain_ = new CTerrain();
        list_.AddThing(terrain_);
        g_app.p_terrain = terrain_;
        map_.LoadZone(zone_file_.c_str());
        items_ = LoadAndPlaceZoneItems(&list_, zone_file_.c_str());

        target_ = new CVisual();
        list_.AddThing(target_);
        camera_ = new CCamera();
        list_.AddThing(camera_);
        g_app.p_camera = camera_;
        camera_->SetProjection(0.9f, float(bench::kWidth) / float(bench::kHeight), 0.5f, 300.0f);
        camera_->SetParent(target_);
        camera_->SetOffset(-12, 6, 0.35f);
        camera_->SetThirdPerson(1);

        weather_ = new CWeather();
        list_.AddThing(weather_);
        // The game's material: white diffuse, half ambient.
        if (g_app.p_device) Material().Apply(g_app.p_device);
        g_app.b_engine_running = true;
        list_.OnDeviceCreatedAll();
        WeatherRecord record;
        std::string error;
        if (ParseWeatherText(kWeather, &record, &error)) weather_->ApplyRecord(&record, false);
        MoveTarget(0);
    }
    ~World() {
        list_.DeleteAll();
        g_app.b_engine_running = false;
        g_app.p_thing_list = nullptr;
        g_app.p_script_engine = nullptr;
        g_app.p_item_manager = nullptr;
        g_app.p_map = nullptr;
        g_app.p_manager = nullptr;
        g_app.p_terrain = nullptr;
        g_app.p_camera = nullptr;
        g_app.p_device = nullptr;
        g_app.p_log_listener = nullptr;
    }

    // The target drives a slow circle round the middle of the zone.
    void MoveTarget(int frame) {
        const float extent = float(bench::kTilesAcross) * bench::kTileSize;
        const float a = float(frame) * 0.004f;
        target_->v_pos = Vector3(extent * 0.5f + std::cos(a) * extent * 0.3f, 0, extent * 0.5f + std::sin(a) * extent * 0.3f);
        target_->v_pos.y = TerrainHeightAt(target_->v_pos.x, target_->v_pos.z);
        target_->f_dir = a + 1.5708f;
        target_->f_direction = target_->f_dir + 3.14159f;  // a model faces along -z
    }

    void AddEmitters(int count) {
        for (int k = 0; k < count; ++k) {
            auto* emitter = new CParticleEmitter();
            list_.AddThing(emitter);
            emitter->Compile(kParticles);
            // Round the target, in front of the chase camera.
            emitter->SetParent(target_);
            emitter->SetOffset(float(k % 5 - 2) * 3.0f, 1.0f, float(k / 5) * 3.0f - 4.5f);
            emitter->CreateDeviceObjects(g_app.p_device);
            emitter->Start();
        }
        // Until every pool is full.
        for (int k = 0; k < 100; ++k) list_.ThinkAll();
    }

    // One frame: one logic step, then the whole list drawn and shown.
    void Frame(int frame) {
        MoveTarget(frame);
        list_.ThinkAll();
        platform::Device* device = g_app.p_device;
        device->BeginScene();
        device->Clear(platform::ClearTarget | platform::ClearZBuffer, 0xFFB3CCE6u, 1.0f, 0);
        list_.RenderAll();
        device->EndScene();
        device->Present();
    }

    void Step() { list_.ThinkAll(); }
    CWeather* Weather() { return weather_; }
    // One emitter of the benchmark's particles with the given blend factors, in front of the camera.
    void AddBlendEmitter(const char* source_blend, const char* dest_blend) {
        std::string text = kParticles;
        auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            if (at != std::string::npos) text.replace(at, from.size(), to);
        };
        replace("D3DBLEND_SRCALPHA", source_blend);
        replace("D3DBLEND_ONE", dest_blend);
        auto* emitter = new CParticleEmitter();
        list_.AddThing(emitter);
        emitter->Compile(text.c_str());
        emitter->SetParent(target_);
        emitter->SetOffset(0.0f, 1.0f, 4.0f);
        emitter->CreateDeviceObjects(g_app.p_device);
        emitter->Start();
    }
    // The back buffer as a PNG file, to see what the figures are of.
    void Shot(const char* path) {
        std::vector<uint32_t> argb;
        if (g_app.p_device->ReadPixels(0, 0, bench::kWidth, bench::kHeight, &argb) != platform::Result::Ok) return;
        std::vector<uint8_t> rgb;
        for (uint32_t c : argb) rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        stbi_write_png(path, bench::kWidth, bench::kHeight, 3, rgb.data(), bench::kWidth * 3);
    }
    // Every item drives at its own speed and heading, so each step moves, turns, grounds and
    // collides them all.
    void SetItemsMoving() {
        int k = 0;
        ThingNode* node = nullptr;
        for (bool more = list_.GetFirstNode(&node); more && node; node = node->p_next) {
            auto* item = dynamic_cast<CEntItem*>(node->p_thing);
            if (!item) continue;
            item->SetSpeed(1.0f + float(k % 5));
            item->SetTargetDirection(float(k % 12) * 0.5236f);
            ++k;
        }
    }
    int Items() const { return items_; }
    int Things() {
        int n = 0;
        ThingNode* node = nullptr;
        for (bool more = list_.GetFirstNode(&node); more && node; node = node->p_next) ++n;
        return n;
    }

private:
    QuietLog quiet_;
    std::string zone_file_;
    CThingList list_;
    CScriptEngine engine_;
    CItemManager store_;
    CMap map_;
    CManager* manager_ = nullptr;
    CTerrain* terrain_ = nullptr;
    CVisual* target_ = nullptr;
    CCamera* camera_ = nullptr;
    CWeather* weather_ = nullptr;
    int items_ = 0;
};

bool HaveDisplay(benchmark::State& state) {
    if (TheDisplay().device) return true;
    state.SkipWithError("no GL window (run under xvfb-run)");
    return false;
}

// Steps enough for the chase camera to settle behind the target, then frames until the
// drivers' caches are warm.
void WarmUp(World& world, int* frame) {
    for (int k = 0; k < 300; ++k) world.Step();
    for (int k = 0; k < 10; ++k) world.Frame((*frame)++);
    if (const char* shot = std::getenv("PELLOVAR_BENCH_SHOT")) world.Shot(shot);
}

void BM_ZoneFrame_Pellovar(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    World world(false);
    state.counters["items"] = world.Items();
    int frame = 0;
    WarmUp(world, &frame);
    for (auto _ : state) world.Frame(frame++);
}
BENCHMARK(BM_ZoneFrame_Pellovar)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoneParticles_Pellovar(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    World world(false);
    world.AddEmitters(20);
    int frame = 0;
    WarmUp(world, &frame);
    for (auto _ : state) world.Frame(frame++);
}
BENCHMARK(BM_ZoneParticles_Pellovar)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The logic alone: 200 items under physics, each with a script that waits and runs, the camera.
// The game's clock moves 10 ms a step, as it does in play, so the scripts' waits end as often
// as they would in 100 s of the game.
void BM_Steps10000_Pellovar(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            platform::TestClock clock;
            platform::ScopedClock use_clock(&clock);
            World world(true, false);
            world.SetItemsMoving();
            state.counters["things"] = world.Things();
            state.ResumeTiming();
            for (int k = 0; k < 10000; ++k) {
                clock.AdvanceMs(10);
                world.Step();
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Steps10000_Pellovar)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the zone and its items and making everything drawable (textures, vertex buffers).
void BM_ZoneLoad_Pellovar(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    for (auto _ : state) {
        auto world = std::make_unique<World>(false);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ZoneLoad_Pellovar)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scene that meets its effects one after another, as play does: the first lightning, two
// weather fades (a new fog and light each), and particles in three blends not drawn before.
// Each effect's first frame may wait for the renderer to build what that state needs; the
// worst frame beside the median shows the stall. Run in a fresh process for a first meeting
// (the renderer keeps what it built): tools/bench --benchmark_filter=EffectStalls.
void BM_EffectStalls_Pellovar(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    for (auto _ : state) {
        World world(false);
        int frame = 0;
        WarmUp(world, &frame);
        // Two weathers to fade to, written beside the zone.
        const char* const weathers[2] = {
            "light_dir -0.2 -1 0.3\nlight_diffuse 0.45 0.48 0.55\nambient 0.22 0.23 0.27\nfog_colour 0.25 0.27 0.31\nfog 25 120\n",
            "light_dir 0.5 -0.6 -0.2\nlight_diffuse 1 0.7 0.5\nambient 0.3 0.2 0.25\nfog_colour 0.8 0.5 0.4\nfog 10 90\n"};
        for (int k = 0; k < 2; ++k) {
            WeatherRecord record;
            std::string error;
            if (!ParseWeatherText(weathers[k], &record, &error)) state.SkipWithError(error.c_str());
            const std::vector<uint8_t> bytes = WriteWeatherBytes(record);
            std::FILE* f = std::fopen(k ? "fade2.wth" : "fade1.wth", "wb");
            if (f) std::fwrite(bytes.data(), 1, bytes.size(), f), std::fclose(f);
        }
        std::vector<double> frame_ms;
        for (int k = 0; k < 120; ++k) {
            switch (k) {
                case 15: world.Weather()->Flash(150); break;
                case 35: world.Weather()->FadeTo("fade1.wth", 300, 1.0f); break;
                case 55: world.Weather()->FadeTo("fade2.wth", 300, 1.0f); break;
                case 75: world.AddBlendEmitter("D3DBLEND_SRCALPHA", "D3DBLEND_INVSRCALPHA"); break;
                case 90: world.AddBlendEmitter("D3DBLEND_DESTCOLOR", "D3DBLEND_ZERO"); break;
                case 105: world.AddBlendEmitter("D3DBLEND_ONE", "D3DBLEND_ONE"); break;
                default: break;
            }
            const auto start = std::chrono::steady_clock::now();
            world.Frame(frame++);
            frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::vector<double> sorted = frame_ms;
        std::sort(sorted.begin(), sorted.end());
        state.counters["worst_ms"] = sorted.back();
        state.counters["median_ms"] = sorted[sorted.size() / 2];
        state.counters["worst_per_median"] = sorted.back() / std::max(sorted[sorted.size() / 2], 1e-9);
        // Which frame it was, to tell the effect (15 lightning, 35 and 55 fades, 75, 90, 105 blends).
        state.counters["worst_frame"] = double(std::max_element(frame_ms.begin(), frame_ms.end()) - frame_ms.begin());
        if (std::getenv("PELLOVAR_BENCH_FRAMES"))
            for (size_t k = 0; k < frame_ms.size(); ++k) std::fprintf(stderr, "frame %zu %.1f ms\n", k, frame_ms[k]);
    }
}
BENCHMARK(BM_EffectStalls_Pellovar)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame or particle scene, set up as its benchmark sets it up, served to bench_versus.
int ServeScene(const bench::ServeRequest& request) {
    if (!TheDisplay().device || (request.scene != "frame" && request.scene != "particles")) return 1;
    std::unique_ptr<World> world;
    int frame = 0;
    auto make_scene = [&]() -> std::function<void()> {
        world.reset();
        world = std::make_unique<World>(false);
        if (request.scene == "particles") world->AddEmitters(20);
        frame = 0;
        WarmUp(*world, &frame);
        return [&] { world->Frame(frame++); };
    };
    // The game's scene moves by fixed logic steps, not by the wall clock: nothing to hold.
    return bench::ServeFrames(request, make_scene, [](bool) {});
}

}  // namespace

int main(int argc, char** argv) { return bench::ServeOrBenchmark(argc, argv, ServeScene); }
