/*
 * Installs a working engine into the global application context g_app for script-function tests
 * and restores the context when the fixture ends. Saved copies every field the fixture may replace
 * before the constructor body changes anything, and the destructor writes them all back only after
 * the things, the manager, the input and the sound are torn down. The interface and the sound are
 * built only when a test asks for them, and each is installed into the context at that point.
 * Scripts are written as UTF-16 files into the temp dir and loaded into new CEntItems. Steps
 * drives them, advancing the test clock 10 ms per step.
 */
#include "library_world.h"

#include "script/script_text.h"
#include "scriptlib/registration.h"
#include "scriptlib/sound_functions.h"
#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "support/utf16_file.h"
#include "ui/thing_font.h"
#include "world/building.h"
#include "world/camera.h"
#include "world/ent_item.h"
#include "world/item_manager.h"
#include "world/terrain.h"

// What the fixture replaces in the application context, put back when it goes.
struct LibraryWorld::Saved {
    // Each default initialiser reads g_app at the moment a Saved is made, so the copy reflects the
    // context as it was before this fixture.
    CScriptEngine* engine = g_app.p_script_engine;
    CThingList* list = g_app.p_thing_list;
    CMap* map = g_app.p_map;
    CTerrain* terrain = g_app.p_terrain;
    CCamera* camera = g_app.p_camera;
    CItemManager* store = g_app.p_item_manager;
    CInput* input = g_app.p_input;
    zfx::SoundManagerDX* sound = g_app.zfxSound;
    CManager* manager = g_app.p_manager;
    int32_t pause_level = g_app.i_pause_level;
    int32_t host_id = g_app.i_host_id;
    bool reset_frame_timer = g_app.b_reset_frame_timer;
    float step_accumulator = g_app.f_step_accumulator;
    platform::Device* device = g_app.p_device;
    CD3DApplication* application = g_app.p_application;
    CThingFont* fonts = g_app.p_thing_font;
    CTextDrawer* text_drawer = g_app.p_text_drawer;
    bool engine_running = g_app.b_engine_running;
};

LibraryWorld::LibraryWorld() : saved_(std::make_unique<Saved>()) {
    g_app.p_script_engine = &engine;
    g_app.p_thing_list = &list;
    g_app.p_map = &map;
    g_app.p_manager = nullptr;
    g_app.zfxSound = nullptr;
    g_app.i_pause_level = 0;
    g_app.i_host_id = 1;  // as the game sets it: the free camera moves only then
    // The music handle is zeroed both here and in the destructor, so a test neither inherits a
    // handle nor leaves one behind.
    g_music_handle = 0;

    // keys keeps a raw pointer to the source before ownership moves into input.Init, so tests can
    // still hold and release keys afterwards.
    auto source = std::make_unique<platform::TestInputSource>();
    keys = source.get();
    input.Init(nullptr, std::move(source));
    g_app.p_input = &input;

    store = std::make_unique<CItemManager>();
    g_app.p_item_manager = store.get();
    Add3DFunctions();

    // The camera, building manager and terrain go into the list, whose DeleteAll runs in the
    // destructor. The raw pointers are kept for tests to use.
    camera = new CCamera();
    list.AddThing(camera);
    g_app.p_camera = camera;
    buildings = new CBuildingManager();
    list.AddThing(buildings);
    terrain = new CTerrain();
    list.AddThing(terrain);
    g_app.p_terrain = terrain;
    map.Generate(4, 4, 3.0f, 3.0f);
    map.RebuildTerrain();
}

LibraryWorld::~LibraryWorld() {
    // Pictures give their resources and scripts back while the manager and engine still exist.
    list.DeleteAll();
    manager.reset();
    input.Release();
    // sound is null unless a Start call made it, and Kill runs only when the manager reports
    // itself initialised.
    if (sound && sound->IsInitted()) sound->Kill();
    // The context is restored last, so things deleted by DeleteAll still see this fixture's
    // engine, list and map.
    g_app.p_script_engine = saved_->engine;
    g_app.p_thing_list = saved_->list;
    g_app.p_map = saved_->map;
    g_app.p_terrain = saved_->terrain;
    g_app.p_camera = saved_->camera;
    g_app.p_item_manager = saved_->store;
    g_app.p_input = saved_->input;
    g_app.zfxSound = saved_->sound;
    g_app.p_manager = saved_->manager;
    g_app.i_pause_level = saved_->pause_level;
    g_app.i_host_id = saved_->host_id;
    g_app.b_reset_frame_timer = saved_->reset_frame_timer;
    g_app.f_step_accumulator = saved_->step_accumulator;
    g_app.p_device = saved_->device;
    g_app.p_application = saved_->application;
    g_app.p_thing_font = saved_->fonts;
    g_app.p_text_drawer = saved_->text_drawer;
    g_app.b_engine_running = saved_->engine_running;
    g_music_handle = 0;
}

CThingFont* LibraryWorld::StartInterface(uint32_t width, uint32_t height) {
    // Each call replaces the device, application and manager and installs the new ones in the
    // context before the font thing is made.
    device = std::make_unique<platform::RecordingDevice>(width, height);
    g_app.p_device = device.get();
    application = std::make_unique<CD3DApplication>();
    application->back_buffer_desc.width = width;
    application->back_buffer_desc.height = height;
    g_app.p_application = application.get();
    manager = std::make_unique<CManager>();
    g_app.p_manager = manager.get();
    g_app.b_engine_running = true;
    fonts = new CThingFont();
    list.AddThing(fonts);
    // The slots the game adds after the font thing's own slot 0.
    for (int32_t height : {36, 24, 24, 24}) fonts->AddFont("Arial", "", height);
    // This runs after every AddFont call, with the new device already in the context.
    fonts->OnDeviceCreated();
    return fonts;
}

void LibraryWorld::StartSound() {
    sound = std::make_unique<zfx::SoundManagerDX>();
    // The factory captures this and stores the created output in audio, so audio stays null until
    // the factory runs.
    sound->SetOutputFactory([this] {
        auto out = std::make_unique<platform::RecordingAudioOutput>();
        audio = out.get();
        return out;
    });
    sound->Init();
    g_app.zfxSound = sound.get();
}

void LibraryWorld::StartSoundWithoutDevice() {
    sound = std::make_unique<zfx::SoundManagerDX>();
    // The output is set to fail on open, and this factory leaves audio null.
    sound->SetOutputFactory([] {
        auto out = std::make_unique<platform::RecordingAudioOutput>();
        out->b_fail_open = true;
        return out;
    });
    sound->Init();
    g_app.zfxSound = sound.get();
}

std::string LibraryWorld::Write(const std::string& name, const std::string& bytes) {
    files.Write(name, bytes);
    return files.File(name);
}

std::string LibraryWorld::WriteScript(const std::string& name, const std::string& text) {
    return Write(name, Utf16File(text));
}

// The body goes between Main's braces and gains nothing else. For example, "LogMsg(\"x\");\n"
// becomes the body of Main, followed by "}\n".
CEntItem* LibraryWorld::Run(const std::string& main_body) {
    return RunScriptText("void OnCreate()\n{\n}\nvoid Main()\n{\n" + main_body + "}\n");
}

CEntItem* LibraryWorld::RunScriptText(const std::string& text) {
    // Files are numbered script1.c, script2.c, and so on. The LoadScript result is not checked
    // here, and the item is returned either way.
    const std::string path = WriteScript("script" + std::to_string(++script_count_) + ".c", text);
    auto* item = new CEntItem();
    list.AddThing(item);
    item->LoadScript(path.c_str());
    Steps(1);
    return item;
}

// In each step the clock moves first, so the engine frame, input and things all see the new time.
// The list is resorted after thinking, and sound updates only when the context has a manager.
// Steps(5) advances 50 ms; n of 0 or less does nothing.
void LibraryWorld::Steps(int n) {
    for (int k = 0; k < n; ++k) {
        clock.AdvanceMs(10);
        engine.BeginFrame();
        input.Poll();
        list.ThinkAll();
        list.Resort();
        if (g_app.zfxSound) g_app.zfxSound->Update();
    }
}

// This takes two steps, with the key down for the first and up for the second, so the clock moves
// 20 ms.
void LibraryWorld::Press(uint8_t key) {
    keys->Hold(key);
    Steps(1);
    keys->Hold(key, false);
    Steps(1);
}

std::string LibraryWorld::LastString() {
    // Script 0 is dereferenced without a check, so the engine must already have it.
    CScript* global = engine.GetScript(0);
    CScriptVar* var = global->GetVar(global->FindVar("G_ST_LAST_STRING"));
    std::string out;
    // Returns an empty string when the variable is missing; otherwise ScriptNarrow converts the
    // script's text into out.
    if (var) ScriptNarrow(var->GetText(), out);
    return out;
}

int LibraryWorld::LastChoice() {
    CScript* global = engine.GetScript(0);
    CScriptVar* var = global->GetVar(global->FindVar("G_I_LAST_CHOICE"));
    // Returns -1 when the variable is missing.
    return var ? var->GetInt() : -1;
}
