/*
 * Registers natives into a script and fills call results for their handlers. RegisterNative builds
 * a call record with the declared types and passes it, with the handler, to AddFunction. The
 * Set*Result helpers write var_return of the record a handler receives. NativeParmFinite refuses
 * NaN or infinite floats and vectors before a handler runs.
 */
#include "script/script_native.h"

#include <cmath>

#include "script/script.h"
#include "script/script_text.h"
#include "shell/log.h"

int RegisterNative(CScript* script, const char* name, ScriptHandler handler, std::initializer_list<int> parms,
                   int result) {
    if (!script) return -1;
    auto* pass_vars = new CScriptPassVars();
    int k = 0;
    for (int type : parms) {
        // Types past the ninth are dropped, because the record has nine parameter places.
        if (k == 9) break;
        pass_vars->var[k++].SetType(type);
    }
    pass_vars->var_return.SetType(result);
    pass_vars->i_script = -1;
    return script->AddFunction(name, handler, pass_vars);
}

bool NativeParmFinite(const CScriptVarBase& value, int k, const char* function_name) {
    const float* v = value.i_type == VAR_VECTOR3 ? value.GetVector() : nullptr;
    // A vector is finite only when all three components are. An int, text or any other type always
    // passes.
    const bool finite = v ? std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])
                          : value.i_type != VAR_FLOAT || std::isfinite(value.GetFloat());
    if (!finite) LogError("%s> parm %d is not a finite number; nothing is changed.", function_name, k + 1);
    return finite;
}

std::string NarrowParm(const CScriptVarBase& value) {
    std::string out;
    ScriptNarrow(value.GetText(), out);
    return out;
}

void SetIntResult(CScriptPassVars* pv, int32_t v) { pv->var_return.SetNumber(VAR_INT, v); }

void SetFloatResult(CScriptPassVars* pv, float f) {
    pv->var_return.SetValue(VAR_FLOAT);
    pv->var_return.SetFloat(f);
}

void SetWaitResult(CScriptPassVars* pv, int32_t ms) { pv->var_return.SetNumber(VAR_WAIT, ms); }

void SetVectorResult(CScriptPassVars* pv, float x, float y, float z) { pv->var_return.SetVector(x, y, z); }

void SetTextResult(CScriptPassVars* pv, const char16_t* text) {
    // Null text is written as empty text.
    if (!text) text = u"";
    pv->var_return.SetText(text, ScriptTextLength(text));
}

void SetNarrowTextResult(CScriptPassVars* pv, const char* text) {
    std::u16string wide;
    ScriptWiden(text, wide);
    pv->var_return.SetText(wide.data(), wide.size());
}
