/*
 * Builds the world the dialog tests run in, on top of UiWorld. The constructor sizes the back
 * buffer and writes every interface image and both click sounds into the data tree. It then enters
 * that tree as the working directory and installs a CInput, fed by a TestInputSource, as g_app's
 * input. It also declares g_i_last_choice in script 0 and starts sound and four font slots. Step,
 * Tap and ClickMouse all drive time and input through the same per-step poll, think and resort
 * sequence. The destructor deletes every thing before handing g_app back the input it had before.
 */
#include "dialog_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "world/ent_item.h"

const std::vector<InterfaceImage> kInterfaceImages = {
    {"textbox.dds", 480, 232, 0xFF202080},      {"small_textbox.dds", 400, 170, 0xFF208020},
    {"arrow_up.dds", 16, 16, 0xFF00FF00},       {"arrow_up_2.dds", 16, 16, 0xFF008000},
    {"arrow_down.dds", 16, 16, 0xFFFF0000},     {"arrow_down_2.dds", 16, 16, 0xFF800000},
    {"dialog_ok.dds", 32, 16, 0xFFFFFF00},      {"dialog_ok_2.dds", 32, 16, 0xFF808000},
};

DialogWorld::DialogWorld(int screen_width, int screen_height) : previous_input_(g_app.p_input) {
    application.back_buffer_desc.width = uint32_t(screen_width);
    application.back_buffer_desc.height = uint32_t(screen_height);
    mkdir(files.File("interface").c_str(), 0755);
    mkdir(files.File("sound").c_str(), 0755);
    for (const InterfaceImage& image : kInterfaceImages)
        SolidImage(std::string("interface/") + image.name, image.width, image.height, image.argb);
    for (const char* sound_file : {"sound/click2.wav", "sound/click3.wav"}) SoundFile(sound_file);
    // The directory changes only after the images and sounds are written, so relative names such
    // as "interface/textbox.dds" resolve inside the data tree.
    in_files_.emplace(files.path());
    EXPECT_TRUE(in_files_->ok());

    auto test_source = std::make_unique<platform::TestInputSource>();
    source = test_source.get();
    input.SetMouseExclusive(true);
    EXPECT_EQ(input.Init(nullptr, std::move(test_source)), platform::Result::Ok);
    input.Poll();  // the first mouse reading is skipped
    g_app.p_input = &input;
    engine.FindScript(0)->AddVar("g_i_last_choice", VAR_INT);
    StartSound();
    // The slots the game adds at start-up.
    CThingFont* slots = StartFonts();
    for (int32_t height : {36, 24, 24, 24}) slots->AddFont("Arial", "", height);
}

DialogWorld::~DialogWorld() {
    list.DeleteAll();
    g_app.p_input = previous_input_;
}

void DialogWorld::Step(int count) {
    for (int i = 0; i < count; ++i) {
        clock.AdvanceMs(10);
        input.Poll();
        list.ThinkAll();
        list.Resort();
    }
}

void DialogWorld::Tap(uint8_t dik) {
    source->Hold(dik);
    Step();
    source->Hold(dik, false);
    Step();
}

void DialogWorld::ClickMouse() {
    source->mouse.buttons[0] = 0x80;
    Step();
    source->mouse.buttons[0] = 0;
    Step();
}

ScriptWaitToken DialogWorld::WaitingScript() {
    CEntItem* item = AddItem(
        "void OnCreate()\n{\n}\nvoid Main()\n{\nLogMsg(\"waiting\");\nWait(200000000);\nLogMsg(\"woken\");\n"
        "LogMsg(\"choice $g_i_last_choice$\");\n}\n");
    const ScriptWaitToken wait = PendingWaitOf(engine, item->i_script);
    EXPECT_TRUE(wait.IsSet());
    return wait;
}

int32_t DialogWorld::LastChoice() const {
    CScript* global = engine.FindScript(0);
    CScriptVar* var = global->GetVar(global->FindVar("G_I_LAST_CHOICE"));
    return var ? var->GetInt() : -12345;
}

void DialogWorld::ResetDevice() {
    // Things hear the loss before the manager, and after that the manager hears each event before
    // the things, so on the way back the manager's objects are remade before any thing rebuilds
    // from them.
    list.OnDeviceLostAll();
    manager->OnDeviceLost();
    manager->OnDeviceDestroyed();
    list.OnDeviceDestroyedAll();
    manager->OnDeviceCreated();
    list.OnDeviceCreatedAll();
    manager->OnDeviceRestored();
    list.OnDeviceRestoredAll();
}
