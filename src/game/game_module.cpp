/*
 * Keeps one set of module hooks in g_main_module and calls them for the frame logic. SetMainModule
 * installs hooks without running them. StartMainModuleIfNeeded runs the replaced module's kill
 * hook once, then the new init hook, and marks the module started, so the restore hook runs only
 * after that. The game's own hooks make the banner and the start item once per run, step the mod
 * session, and log on kill.
 */
#include "game/game_module.h"

#include "game/game_info.h"
#include "game/game_things.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/thing_font.h"

MainModule g_main_module;

namespace {

// The game's init hook acts once per run, whatever replaces and reinstalls it.
uint8_t g_game_init_done = 0;

void DoNothing() {}

}  // namespace

void SetMainModule(ModuleHook init, ModuleHook kill, ModuleHook step, ModuleHook restore) {
    if (g_main_module.fn_kill) g_main_module.fn_pending_kill = g_main_module.fn_kill;
    g_main_module.fn_init = init;
    g_main_module.fn_kill = kill;
    g_main_module.fn_step = step;
    g_main_module.fn_restore = restore;
    g_main_module.b_started = 0;
}

void RegisterGameModule() { SetMainModule(GameInit, GameKill, GameStep, DoNothing); }

void StartMainModuleIfNeeded() {
    if (g_main_module.b_started) return;
    if (ModuleHook pending = g_main_module.fn_pending_kill) {
        // Once: the replaced module is gone after this.
        g_main_module.fn_pending_kill = nullptr;
        pending();
    }
    if (g_main_module.fn_init) g_main_module.fn_init();
    g_main_module.b_started = 1;
}

void StepMainModule() {
    if (g_main_module.fn_step) g_main_module.fn_step();
}

void RestoreMainModule() {
    if (g_main_module.b_started && g_main_module.fn_restore) g_main_module.fn_restore();
}

void GameInit() {
    // The flag is set only once both things are made, and ResetMainModule clears it.
    if (g_game_init_done) return;
    MakeBanner();
    if (CThingFont* fonts = g_app.p_thing_font) fonts->SetFontHeight(0, 16);
    MakeStartItem();
    g_game_init_done = 1;
}

void GameStep() { g_game_info.mod_session.Step(); }

void GameKill() { LogMsg("Killing main"); }

void ResetMainModule() {
    g_main_module = MainModule{};
    g_game_init_done = 0;
}
