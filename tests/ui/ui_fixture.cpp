/*
 * Sets up a test world by pointing the global g_app at a private device (800x600), application,
 * manager and script engine, saving the previous values first and restoring them on destruction.
 * StartFonts replaces the font thing, marks the engine running and creates its device objects. The
 * other helpers write UTF-16 scripts and solid TGA images through the fixture's files, add items,
 * count logged messages and read the global last-string variable.
 */
#include "ui_fixture.h"

#include <algorithm>

#include "shell/uni_string.h"
#include "support/utf16_file.h"

// Every g_app field that this fixture or its tests overwrite is saved here so the destructor can
// put it back.
UiWorld::UiWorld()
    : device(800, 600), previous_device_(g_app.p_device), previous_application_(g_app.p_application),
      previous_engine_(g_app.p_script_engine), previous_fonts_(g_app.p_thing_font),
      previous_drawer_(g_app.p_text_drawer), previous_running_(g_app.b_engine_running),
      previous_input_count_(g_app.i_pic_input_count), previous_pause_level_(g_app.i_pause_level) {
    g_app.p_device = &device;
    application.back_buffer_desc.width = 800;
    application.back_buffer_desc.height = 600;
    g_app.p_application = &application;
    manager = std::make_unique<CManager>();
    g_app.p_script_engine = &engine;
    // LastString reads this variable back.
    engine.FindScript(0)->AddVar("g_st_last_string", VAR_WCHAR);
    // With the engine off, added fonts are not made until StartFonts runs.
    g_app.b_engine_running = false;
}

UiWorld::~UiWorld() {
    // Pictures give their resources and scripts back while the manager and engine still exist.
    list.DeleteAll();
    fonts.reset();
    manager.reset();
    g_app.p_device = previous_device_;
    g_app.p_application = previous_application_;
    g_app.p_script_engine = previous_engine_;
    g_app.p_thing_font = previous_fonts_;
    g_app.p_text_drawer = previous_drawer_;
    g_app.b_engine_running = previous_running_;
    g_app.i_pic_input_count = previous_input_count_;
    g_app.i_pause_level = previous_pause_level_;
}

CThingFont* UiWorld::StartFonts() {
    fonts = std::make_unique<CThingFont>();
    // The flag is set before OnDeviceCreated so the default fonts are made at once.
    g_app.b_engine_running = true;
    fonts->OnDeviceCreated();
    return fonts.get();
}

std::string UiWorld::Script(const std::string& name, const std::string& text) {
    files.Write(name, Utf16File(text));
    return files.File(name);
}

CEntItem* UiWorld::AddItem(const std::string& script_text) {
    auto* item = new CEntItem();
    list.AddThing(item);
    item->LoadScript(Script("item" + std::to_string(item->i_id) + ".c", script_text).c_str());
    StepMs(10);
    return item;
}

std::string UiWorld::SolidImage(const std::string& name, int w, int h, uint32_t argb) {
    // An 18-byte TGA header with little-endian sizes; for example, a width of 300 is stored as
    // 0x2C then 0x01.
    std::string tga(18, '\0');
    tga[2] = 2;  // uncompressed true colour
    tga[12] = char(w & 0xFF);
    tga[13] = char(w >> 8);
    tga[14] = char(h & 0xFF);
    tga[15] = char(h >> 8);
    tga[16] = 32;
    tga[17] = 0x28;  // top-left origin, 8 alpha bits
    for (int i = 0; i < w * h; ++i)
        for (int b = 0; b < 4; ++b) tga += char((argb >> (8 * b)) & 0xFF);
    files.Write(name, tga);
    return files.File(name);
}

int UiWorld::Count(const std::string& message) const {
    return int(std::count(log.messages.begin(), log.messages.end(), message));
}

std::string UiWorld::LastString() const {
    CScript* global = engine.FindScript(0);
    CScriptVar* var = global->GetVar(global->FindVar("G_ST_LAST_STRING"));
    // A missing variable or text gives an empty string.
    const char16_t* text = var ? var->GetWString() : nullptr;
    return text ? Uni::WideToAnsi(text) : std::string();
}
