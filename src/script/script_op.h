#pragma once
// One parsed statement of a script function.
#include <cstdint>
#include <memory>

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
    OPKIND_GOTO = 2,  // argument 0 holds the label's name; each script's steps find the label
    OPKIND_LABEL = 4,
    OPKIND_RETURN = 5,
};

constexpr int kScriptMaxArgs = 9;

// An op keeps only the values it has: the target of an assignment and the arguments given.
// Scripts run to hundreds of thousands of lines, and most lines name one or two values, so a
// full set of nine arguments and a target in every op would be most of a script's memory.
struct CScriptOp {
    // Back to the state of a new op, for reuse (see CScriptEngine::v_spare_ops).
    void Reset() {
        p_values.reset();
        i_value_count = 0;
        b_has_target = false;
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

    // The variable an assignment assigns (a reference), and the arguments in order: a call's,
    // the value of an assignment without a call in 0, an if's two operands in 0 and 1, the
    // label name of a label or goto in 0. Reading one the op does not have gives a value of
    // type none.
    const CScriptVarBase& Target() const { return b_has_target ? p_values[0] : NoValue(); }
    const CScriptVarBase& Arg(int k) const { return k < ArgCount() ? p_values[FirstArg() + k] : NoValue(); }
    int ArgCount() const { return i_value_count - FirstArg(); }
    // The arguments in order, ArgCount() of them.
    const CScriptVarBase* Args() const { return p_values.get() + FirstArg(); }
    bool HasTarget() const { return b_has_target; }
    // The same for writing: a value the op does not have yet is made (of type none). Making one
    // moves the op's values, so it is done only while parsing, which ends by making every value
    // the interpreter reads (CompleteScriptOp): the decoded steps of each script that runs the
    // op point at them.
    CScriptVarBase& WritableTarget();
    CScriptVarBase& WritableArg(int k);
    // Makes room at once for the target (when asked) and that many arguments, values of type
    // none: the parser, which knows how many values a statement has, moves them only once.
    void Reserve(bool target, int args);

    int32_t i_op = OP_NOTHING;
    int32_t i_callee_script = -1;
    int32_t i_callee_function = 0;
    int32_t i_depth = 0;
    int32_t i_kind = OPKIND_STATEMENT;
    // The callee, found by the parser: functions live as long as their code, and an op calls
    // only functions of its own code (i_callee_script kScriptSelf) or of script 0.
    class CScriptFunction* p_callee = nullptr;

private:
    static const CScriptVarBase& NoValue();
    int FirstArg() const { return b_has_target ? 1 : 0; }
    // Makes room for the target (when asked) and that many arguments, keeping what is there.
    void Grow(bool target, int args);

    std::unique_ptr<CScriptVarBase[]> p_values;
    uint8_t i_value_count = 0;
    bool b_has_target = false;
};
