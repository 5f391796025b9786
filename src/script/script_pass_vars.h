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
    // Every value back to none, as a fresh record.
    void Reset() {
        for (auto& v : var)
            if (v.i_type != VAR_NONE) v.Clear();
        if (var_return.i_type != VAR_NONE) var_return.Clear();
        i_script = -1;
    }

    CScriptVarBase var[9];
    CScriptVarBase var_return;
    int32_t i_script = -1;
};

using ScriptHandler = void (*)(CScriptPassVars* pass_vars);
