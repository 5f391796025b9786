#pragma once
// The call record of every script function call: the parameters, the result and the calling
// script. At registration it carries the declared types instead.
#include <cstdint>

#include "script/script_var.h"

struct CScriptPassVars {
    // The number of leading parameters whose type is not none.
    int GetParmCount() const {
        int n = 0;
        while (n < 9 && var[n].i_type != VAR_NONE) ++n;
        return n;
    }
    // Every value back to none and zero, as a fresh record: a type change keeps the number, so a
    // parameter given a string after an int would otherwise still read as that int.
    void Reset() { ResetFirst(9); }
    // The same for a record whose parameters from count on were never touched.
    void ResetFirst(int count) {
        for (int k = 0; k < count; ++k) ResetValue(var[k]);
        ResetValue(var_return);
        i_script = -1;
    }

    // The same after a native, which may leave anything in any of its values: once those
    // filled are cleared, the parameters, which natives seldom write, are looked at together,
    // and cleared only when one of them holds something.
    void ResetAfterNative(int filled) {
        ResetFirst(filled);
        uint32_t written = 0;
        for (const CScriptVarBase& v : var) written |= uint32_t(v.i_type) | uint32_t(v.i_value);
        if (written) ResetFirst(9);
    }

    // A call's values are never references (arguments are resolved), so the number is all a
    // value keeps across a type change.
    static void ResetValue(CScriptVarBase& v) {
        if (v.i_type != VAR_NONE) v.Clear();
        v.i_value = 0;
    }

    CScriptVarBase var[9];
    CScriptVarBase var_return;
    int32_t i_script = -1;
};

using ScriptHandler = void (*)(CScriptPassVars* pass_vars);
