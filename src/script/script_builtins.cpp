// The ten functions of the language itself, registered into script 0 before any other native.
#include "script/script_engine.h"
#include "script/script_native.h"
#include "shell/helpers.h"
#include "shell/log.h"

namespace {

// The two int parameters, in order, are handed to RandomInt as its bounds; FRandomRange does the
// same with floats.
void func_RandomRange(CScriptPassVars* pv) { SetIntResult(pv, RandomInt(pv->var[0].GetInt(), pv->var[1].GetInt())); }

void func_FRandomRange(CScriptPassVars* pv) {
    SetFloatResult(pv, RandomFloat(pv->var[0].GetFloat(), pv->var[1].GetFloat()));
}

// The line written is charged as every line written for a script is (see CScriptLineSite).
void func_LogMsg(CScriptPassVars* pv) {
    // The script's text is passed as a "%s" argument, not as the format itself, so a '%' in it is
    // written as it stands.
    LogMsg("%s", NarrowParm(pv->var[0]).c_str());
}

void func_MakeVector3(CScriptPassVars* pv) {
    SetVectorResult(pv, pv->var[0].GetFloat(), pv->var[1].GetFloat(), pv->var[2].GetFloat());
}

// Components 0, 1 and 2 of the vector are X, Y and Z, in the order MakeVector3 takes them.
void func_Vector3GetX(CScriptPassVars* pv) { SetFloatResult(pv, pv->var[0].GetVector()[0]); }
void func_Vector3GetY(CScriptPassVars* pv) { SetFloatResult(pv, pv->var[0].GetVector()[1]); }
void func_Vector3GetZ(CScriptPassVars* pv) { SetFloatResult(pv, pv->var[0].GetVector()[2]); }

// The result is the parameter's text as GetText returns it.
void func_StringExpand(CScriptPassVars* pv) { SetTextResult(pv, pv->var[0].GetText()); }

}  // namespace

// Declared outside the unnamed namespace, so it has external linkage and other files can name it.
void func_LogError(CScriptPassVars* pv) {
    LogError("%s", NarrowParm(pv->var[0]).c_str());
}

// The int parameter goes to SetWaitResult as the result, which matches the VAR_WAIT type Wait is
// registered with.
void func_Wait(CScriptPassVars* pv) { SetWaitResult(pv, pv->var[0].GetInt()); }

// Script 0 is killed first so the built-ins go into a fresh script. Deleting a slot puts it on the
// free list, and NewScript takes back the last slot freed. If the account refuses the Scripts row,
// NewScript gives -1, FindScript finds nothing, and no built-in is registered.
void CScriptEngine::AddBuiltinFunctions() {
    if (IsScriptActive(0)) KillScript(0);
    const int slot = NewScript();
    CScript* global = FindScript(slot);
    if (!global) return;
    // Each native is listed with its parameter types in order and its result type. Wait's result
    // type is VAR_WAIT, and the two log functions return VAR_NONE.
    RegisterNative(global, "RandomRange", func_RandomRange, {VAR_INT, VAR_INT}, VAR_INT);
    RegisterNative(global, "FRandomRange", func_FRandomRange, {VAR_FLOAT, VAR_FLOAT}, VAR_FLOAT);
    RegisterNative(global, "Wait", func_Wait, {VAR_INT}, VAR_WAIT);
    RegisterNative(global, "LogMsg", func_LogMsg, {VAR_WCHAR}, VAR_NONE);
    RegisterNative(global, "LogError", func_LogError, {VAR_WCHAR}, VAR_NONE);
    RegisterNative(global, "MakeVector3", func_MakeVector3, {VAR_FLOAT, VAR_FLOAT, VAR_FLOAT}, VAR_VECTOR3);
    RegisterNative(global, "Vector3GetX", func_Vector3GetX, {VAR_VECTOR3}, VAR_FLOAT);
    RegisterNative(global, "Vector3GetY", func_Vector3GetY, {VAR_VECTOR3}, VAR_FLOAT);
    RegisterNative(global, "Vector3GetZ", func_Vector3GetZ, {VAR_VECTOR3}, VAR_FLOAT);
    RegisterNative(global, "StringExpand", func_StringExpand, {VAR_WCHAR}, VAR_WCHAR);
}
