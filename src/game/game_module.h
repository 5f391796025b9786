#pragma once
// The main module: four hooks the game installs and the frame logic calls at fixed points. The
// game's own module starts the content: on the first logic step it makes the message banner and
// loads "script\init.c" into a scripted item; at the end of each step it sees whether a mod
// has ended.
#include <cstdint>

using ModuleHook = void (*)();

struct MainModule {
    ModuleHook fn_init = nullptr;
    ModuleHook fn_kill = nullptr;
    // The kill hook of the module that was replaced; runs before the new init hook.
    ModuleHook fn_pending_kill = nullptr;
    ModuleHook fn_step = nullptr;
    ModuleHook fn_restore = nullptr;
    uint8_t b_started = 0;
};

extern MainModule g_main_module;

// Stores the hooks and clears the started flag; the kill hook of a module already installed
// becomes the pending kill hook. It starts nothing itself.
void SetMainModule(ModuleHook init, ModuleHook kill, ModuleHook step, ModuleHook restore);
void RegisterGameModule();

// The frame logic's calls: at the start of a logic step (starting a module not yet started), at
// its end, and after a device restore.
void StartMainModuleIfNeeded();
void StepMainModule();
void RestoreMainModule();

void GameInit();
void GameKill();
// Once a logic step: the end of a running mod (see CModSession).
void GameStep();
// Forgets the hooks and the game's init flag (a fresh run in tests).
void ResetMainModule();
