#pragma once
// Script functions of the application and its files: restarting the frame timing, testing
// for a data file, ending the program and reading the host id.
#include "script/script_pass_vars.h"

void func_ResetFrameTimer(CScriptPassVars* pv);
void func_FileExists(CScriptPassVars* pv);
void func_PostQuitMessage(CScriptPassVars* pv);
void func_GetHost(CScriptPassVars* pv);
