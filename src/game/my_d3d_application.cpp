#include "game/my_d3d_application.h"

#include "game/mower_effects.h"

#include <cmath>

#include "game/game_info.h"
#include "game/game_module.h"
#include "game/mow_functions.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "scene/thing.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/log.h"
#include "shell/input.h"
#include "shell/material.h"
#include "shell/settings.h"
#include "scene/manager.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "sound/sound_manager.h"
#include "ui/console.h"
#include "ui/thing_font.h"
#include "ui/thing_stats.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/item_manager.h"
#include "world/map.h"
#include "world/terrain.h"

float* g_frame_times = nullptr;

namespace {

int32_t g_ring_position = 0;
float g_smoothed_frame_time = 0;
int32_t g_non_zero_count = 0;

}  // namespace

void AllocateFrameTimes() {
    FreeFrameTimes();
    g_frame_times = new float[g_frame_time_count]();
    g_ring_position = 0;
    g_smoothed_frame_time = 0;
    g_non_zero_count = 0;
}

void FreeFrameTimes() {
    delete[] g_frame_times;
    g_frame_times = nullptr;
}

CMyD3DApplication::CMyD3DApplication() {
    b_use_depth_buffer = 1;
    b_show_cursor_fullscreen = 1;
    i_creation_width = 800;
    i_creation_height = 600;
    st_window_title = g_game_info.st_title;
}

CMyD3DApplication::~CMyD3DApplication() { Close(); }

int32_t CMyD3DApplication::RingPosition() const { return g_ring_position; }
float CMyD3DApplication::SmoothedFrameTime() const { return g_smoothed_frame_time; }

int32_t CMyD3DApplication::CheckDeviceCaps(const platform::AdapterCaps& caps, uint32_t, platform::Format) {
    if ((caps.src_blend_caps & platform::kBlendCapsOne) && (caps.dest_blend_caps & platform::kBlendCapsOne)) return 0;
    return kShellErrFail;
}

int32_t CMyD3DApplication::CreateGlobalObjects() {
    const auto step_done = [this](const char* step) {
        if (on_start_step) on_start_step(step);
    };
    // The thing list, the host id and the random seed.
    g_app.p_thing_list = &g_thing_list;
    g_app.i_host_id = 1;
    step_done("thing list");
    SeedRandom();
    step_done("random seed");
    // Paint the loading text while the rest is made.
    HandleWindowMessage({platform::kWmPaint, 0, 0});
    step_done("loading text painted");
    // The mouse is exclusive to the foreground window; the settings are read again.
    g_input.SetMouseExclusive(true);
    g_input.Init(h_wnd);
    step_done("input");
    g_settings.Load("defaults.dat");
    step_done("settings");
    // Nothing steps or draws the world until everything below exists.
    g_app.b_engine_running = false;
    step_done("engine held");
    // The script engine with its archive, then the engine's script functions.
    g_app.p_script_engine = new CScriptEngine;
    g_app.p_script_engine->OpenResourceZip("data\\resource.dat");
    step_done("script engine");
    Add3DFunctions();
    step_done("engine functions");
    AddMowFunctions();
    step_done("game functions");
    // A sound manager that cannot start is still made current (it then stays silent). The device,
    // its mixer and the sounds the start plays open on a thread of their own: nothing the first
    // frame shows waits for them, and the music starts once they are ready.
    g_sound_manager_dx.InitInBackground();
    g_app.zfxSound = &g_sound_manager_dx;
    step_done("sound");
    // The font thing (slot 0 and fast font 0 are its own) with four "Arial" slots; slot 4 is
    // drawn bold.
    auto* fonts = new CThingFont;
    g_thing_list.AddThing(fonts);
    g_app.p_thing_font = fonts;
    for (int32_t height : {36, 24, 24, 24}) fonts->AddFont("Arial", nullptr, height);
    fonts->SetFontOptions(4, 1000, 0);
    step_done("fonts");
    // The console.
    g_thing_list.AddThing(new CConsole);
    step_done("console");
    // The camera, starting over the middle of a large zone.
    auto* camera = new CCamera;
    g_thing_list.AddThing(camera);
    g_app.p_camera = camera;
    camera->v_pos = {150.0f, 1.0f, 150.0f};
    camera->f_tilt = 0.0f;
    step_done("camera");
    // The item store.
    g_app.p_item_manager = new CItemManager;
    step_done("item store");
    // The resource manager and the resource list.
    auto* manager = new CManager;
    g_thing_list.AddThing(manager);
    g_app.p_manager = manager;
    manager->LoadResourceList("data\\textures.txt");
    step_done("resource manager");
    // The building manager registers itself in the context.
    g_thing_list.AddThing(new CBuildingManager);
    step_done("building manager");
    // An empty zone of one 5-unit tile.
    g_app.p_map = &g_map;
    g_map.Generate(1, 1, 5.0f, 3.0f);
    step_done("zone");
    // The terrain, built from that zone.
    auto* terrain = new CTerrain;
    g_thing_list.AddThing(terrain);
    g_app.p_terrain = terrain;
    g_map.RebuildTerrain();
    step_done("terrain");
    // The statistics overlay, toggled by the key 2 of the main row (scan code 3), showing the
    // frame rate alone.
    auto* stats = new CThingStats;
    g_thing_list.AddThing(stats);
    stats->SetToggleKey(3);
    stats->SetFpsOnly(true);
    step_done("statistics overlay");
    // The loading text is no longer painted.
    b_show_loading_text = 0;
    step_done("loading text cleared");
    // Every item category file.
    g_app.p_item_manager->LoadAll("*.ent");
    step_done("item categories");
    RegisterGameModule();
    step_done("game module");
    // From here on the frame steps and draws the world.
    g_app.b_engine_running = true;
    step_done("engine running");
    return 0;
}

int32_t CMyD3DApplication::DestroyGlobalObjects() {
    g_app.p_device = p_d3d_device;
    g_settings.Save("defaults.dat");
    g_sound_manager_dx.Kill();
    g_input.Release();
    if (g_app.p_thing_list) {
        CThingList* list = g_app.p_thing_list;
        list->KillType(kThingTextBox);
        list->KillType(kThingChoiceList);
        list->KillType(kThingPicture);
        list->PurgeKilled();
        list->DeleteAll();
    }
    g_app.p_manager = nullptr;
    g_app.p_terrain = nullptr;
    g_app.p_camera = nullptr;
    g_app.p_building_manager = nullptr;
    delete g_app.p_item_manager;
    g_app.p_item_manager = nullptr;
    delete g_app.p_script_engine;
    g_app.p_script_engine = nullptr;
    g_app.zfxSound = nullptr;
    FreeFrameTimes();
    return 0;
}

int32_t CMyD3DApplication::OnDeviceCreated() {
    g_app.p_device = p_d3d_device;
    g_app.p_application = this;
    LogMsg("Creating objects");
    if (g_app.p_thing_list) g_app.p_thing_list->OnDeviceCreatedAll();
    return 0;
}

int32_t CMyD3DApplication::OnDeviceRestored() {
    using namespace platform;
    Device* device = p_d3d_device;
    if (device) {
        device->SetTextureStageState(0, TextureStageState::MipFilter, uint32_t(TextureFilter::Linear));
        device->SetTextureStageState(0, TextureStageState::MinFilter, uint32_t(TextureFilter::Linear));
        device->SetTextureStageState(0, TextureStageState::MagFilter, uint32_t(TextureFilter::Linear));
        device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Disable));
        device->SetTextureStageState(1, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable));
        Material().Apply(device);
        // GL has no W-buffer: depth is always a Z-buffer here.
        device->SetRenderState(RenderState::ZEnable, uint32_t(ZBufferType::True));
        device->SetRenderState(RenderState::DitherEnable, 1);
        if (g_app.p_camera) {
            const float aspect = back_buffer_desc.height
                                     ? float(back_buffer_desc.width) / float(back_buffer_desc.height)
                                     : 1.0f;
            g_app.p_camera->SetProjection(0.7853982f, aspect, 0.1f, 1000.0f);
        }
        device->SetRenderState(RenderState::NormalizeNormals, 1);
        device->SetRenderState(RenderState::CullMode, uint32_t(CullMode::None));
    }
    LogMsg("Restoring stuff");
    if (g_app.p_thing_list) g_app.p_thing_list->OnDeviceRestoredAll();
    if (g_app.p_camera) g_app.p_camera->RebuildView();
    RestoreMainModule();
    g_app.b_reset_frame_timer = true;
    g_app.f_step_accumulator = g_step + 1.0f;
    return 0;
}

int32_t CMyD3DApplication::StepFrame() {
    if (!g_app.b_engine_running || !g_frame_times) return 0;

    g_frame_times[g_ring_position] = f_elapsed_time;
    if (g_app.b_reset_frame_timer) {
        g_ring_position = 0;
        for (int32_t i = 0; i < g_frame_time_count; ++i) g_frame_times[i] = 0;
        g_app.b_reset_frame_timer = false;
    }
    float sum = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < g_frame_time_count; ++i) {
        sum += g_frame_times[i];
        if (g_frame_times[i] != 0) ++count;
    }
    g_non_zero_count = count;
    g_smoothed_frame_time = (sum != 0 && count > 0) ? sum / float(count) : 0.0f;
    g_ring_position = (g_ring_position + 1) % g_frame_time_count;

    g_app.f_step_accumulator += g_smoothed_frame_time;
    // The steps of one frame end once they have taken kStepTimeBudget: steps that cost more than
    // the time they stand for would otherwise make each frame longer and owe more steps than
    // the last, and the message loop would never be reached again. The steps still owed are
    // dropped, and the game runs slower than real time until the steps are cheap again.
    // A step that loads a zone (or resets the frame timer otherwise) owes the catch-up that
    // follows it: the budget starts over for it, once a frame.
    platform::Clock& clock = platform::CurrentClock();
    int64_t started = clock.CounterTicks();
    const int64_t budget = int64_t(kStepTimeBudget * double(clock.CounterFrequency()));
    bool budget_restarted = false;
    int32_t steps = 0;
    if (g_app.p_script_engine) g_app.p_script_engine->BeginFrame();
    while (g_step <= g_app.f_step_accumulator) {
        g_app.f_step_accumulator -= g_step;
        RunStep();
        ++steps;
        if (g_app.b_reset_frame_timer && !budget_restarted) {
            budget_restarted = true;
            started = clock.CounterTicks();
        }
        if (g_step <= g_app.f_step_accumulator && clock.CounterTicks() - started >= budget) {
            DropOwedSteps(steps);
            return 0;
        }
    }
    if (i_frames_since_drop < g_frame_time_count) ++i_frames_since_drop;
    return 0;
}

void CMyD3DApplication::RunStep() {
    g_app.i_step_count += 1;
    StartMainModuleIfNeeded();
    if (g_app.p_input) g_app.p_input->Poll();
    if (g_app.p_thing_list) {
        g_app.p_thing_list->ThinkAll();
        g_app.p_thing_list->Resort();
    }
    if (g_app.zfxSound) g_app.zfxSound->Update();
    StepMainModule();
}

void CMyD3DApplication::DropOwedSteps(int32_t steps_run) {
    const float owed = g_app.f_step_accumulator;
    g_app.f_step_accumulator = std::fmod(owed, g_step);
    // Once for a stretch of such frames, not for every frame of it.
    const bool first_of_stretch = i_frames_since_drop >= g_frame_time_count;
    i_frames_since_drop = 0;
    if (!first_of_stretch) return;
    LogMsg("A frame's %d steps took more than %.2f s; the %.0f steps still owed are dropped and the game runs slower.",
           steps_run, kStepTimeBudget, std::floor(double(owed / g_step)));
}

int32_t CMyD3DApplication::Render() {
    platform::Device* device = p_d3d_device;
    if (!device) return 0;
    device->Clear(platform::ClearZBuffer, 0, 1.0f, 0);
    if (platform::Failed(device->BeginScene())) return 0;
    if (b_ready && g_app.p_thing_list) g_app.p_thing_list->RenderAll();
    device->EndScene();
    return 0;
}

int32_t CMyD3DApplication::OnDeviceLost() {
    if (g_app.p_thing_list) g_app.p_thing_list->OnDeviceLostAll();
    return 0;
}

int32_t CMyD3DApplication::OnDeviceDestroyed() {
    if (g_app.p_thing_list) g_app.p_thing_list->OnDeviceDestroyedAll();
    return 0;
}

void CMyD3DApplication::TellPlayer(const char16_t* text) { ShowOnBanner(text); }

intptr_t CMyD3DApplication::HandleWindowMessage(const platform::WindowMessage& message) {
    if (message.message == platform::kWmPaint && b_show_loading_text && h_wnd)
        h_wnd->PaintCentredText("Loading... Please wait");
    if (message.message == platform::kWmChar && g_app.i_pic_input_count > 0 && g_app.p_thing_list) {
        // An int holding the byte: readers taking it as a char or as an int both see the byte.
        int32_t character = int32_t(message.wparam & 0xFF);
        int msg = kMsgTypedChar;
        g_app.p_thing_list->BroadcastMessage(&msg, &character, kThingPicInput);
    }
    if (g_app.p_input) g_app.p_input->HandleWindowMessage(h_wnd, message.message, message.wparam, message.lparam);
    return CD3DApplication::HandleWindowMessage(message);
}
