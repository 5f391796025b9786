#pragma once
// One parsed statement of a script function.
#include <cstdint>

#include "script/script_var.h"

enum ScriptOpCode : int32_t {
    OP_NOTHING = 0,
    OP_SET = 1,
    OP_CALL = 2,
    OP_ADD = 4,
    OP_SUBTRACT = 5,
    OP_DIVIDE = 6,
    OP_MULTIPLY = 7,
    OP_EQUAL = 8,
    OP_NOT_EQUAL = 9,
    OP_GREATER = 10,
    OP_LESS = 11,
    OP_LESS_EQUAL = 12,
    OP_GREATER_EQUAL = 13,
    OP_GOTO = 14,
    OP_RETURN = 15,
};

enum ScriptOpKind : int32_t {
    OPKIND_STATEMENT = 0,
    OPKIND_IF = 1,
    OPKIND_GOTO = 2,           // label not looked up yet
    OPKIND_GOTO_RESOLVED = 3,  // argument 0 holds the label's op index
    OPKIND_LABEL = 4,
    OPKIND_RETURN = 5,
};

constexpr int kScriptMaxArgs = 9;

struct CScriptOp {
    // Back to the state of a new op, for reuse (see CScriptEngine::v_spare_ops).
    void Reset() {
        ResetValue(var_target);
        for (auto& arg : var_args) ResetValue(arg);
        i_op = OP_NOTHING;
        i_callee_script = -1;
        i_callee_function = 0;
        i_depth = 0;
        i_kind = OPKIND_STATEMENT;
        p_callee = nullptr;
    }
    void SetCall(int32_t script, int32_t function) {
        i_callee_script = script;
        i_callee_function = function;
        p_callee = nullptr;
    }

    CScriptVarBase var_target;
    CScriptVarBase var_args[kScriptMaxArgs];
    int32_t i_op = OP_NOTHING;
    int32_t i_callee_script = -1;
    int32_t i_callee_function = 0;
    int32_t i_depth = 0;
    int32_t i_kind = OPKIND_STATEMENT;
    // The callee, found once: functions live as long as their script, and an op calls only
    // functions of its own script or of script 0.
    class CScriptFunction* p_callee = nullptr;

private:
    static void ResetValue(CScriptVarBase& v) {
        if (v.i_type != VAR_NONE) v.Clear();
        v.i_value = 0;
        v.i_ref_var = 0;
    }
};
