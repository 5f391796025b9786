#pragma once
// Script functions that play sound effects, positional sounds and music and manage sound
// instances by handle; thin layers over the sound manager and the positional sound thing.
#include <cstdint>

#include "script/script_pass_vars.h"

// The handle the last SoundMusicPlay returned (0 before any, or after a failed one); the one
// SoundMusicStop stops.
extern uint32_t g_music_handle;

void func_Sound3DPlay(CScriptPassVars* pv);
void func_SoundEntPlay(CScriptPassVars* pv);
void func_SoundPlay(CScriptPassVars* pv);
void func_SoundPlayInstance(CScriptPassVars* pv);
void func_SoundPlayH(CScriptPassVars* pv);
void func_SoundStayAlive(CScriptPassVars* pv);
void func_SoundMusicPlay(CScriptPassVars* pv);
void func_SoundMusicStop(CScriptPassVars* pv);
void func_SoundClearCache(CScriptPassVars* pv);
void func_SoundKill(CScriptPassVars* pv);
