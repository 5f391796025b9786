#pragma once
// The form in which the interpreter runs a function's ops: one step per op, decoded once
// instead of on every pass. The ops stay what the parser made, shared by the scripts loaded
// from one file; a step only remembers what an op's fields already say: what kind of
// statement it is, which values it reads and writes (references followed to the variables of
// the script it runs for), and where a failed if or a goto continues.
#include <cstdint>
#include <memory>
#include <vector>

#include "script/script_op.h"

enum class ScriptStepKind : uint8_t {
    Nothing,      // code 0: labels and failed lines
    Goto,
    If,
    Call,         // call statement whose callee has not been looked for yet
    CallFound,    // call statement of a callee found, of another script's code
    CallOwn,      // call statement of a function written in the running script's code
    CallNative,   // call statement of a native
    CallWait,     // call statement of the language's Wait
    Set,          // = of a value
    Modify,       // /= of a value, and += -= *= before their kind is set
    Add,          // += of a value
    Subtract,     // -= of a value
    Multiply,     // *= of a value
    AssignCall,   // = += -= /= *= of a call's result, callee not looked for yet
    AssignFound,  // the same of a callee found, of another script's code
    AssignNative, // the same of a native
    Return,
    Unhandled,
    End,          // after the last op
};

constexpr uint8_t kOrderLess = 1, kOrderEqual = 2, kOrderGreater = 4;

struct CScriptFunctionRun;

// 32 bytes, so that a function's steps are few cache lines and a step's index is a shift.
struct CScriptStep {
    ScriptStepKind kind = ScriptStepKind::End;
    uint8_t code = OP_NOTHING;  // the op's code where the fast paths read it (0 to 15)
    // If: the orderings of left and right that make the comparison hold (kOrderLess,
    // kOrderEqual, kOrderGreater).
    uint8_t accepts = 0;
    // Calls: the leading arguments given (of a type other than none), at most kScriptMaxArgs.
    uint8_t args = 0;
    // Goto: the op to go on with (the first one after the label that does something), -1 for a
    // missing label. If: the op to go on with when the comparison fails, past the deeper block
    // that follows.
    int32_t jump = 0;
    // Set and Modify: the target (a) and the value (b); If: the left (a) and the right (b)
    // operand; the call of an assignment: its target (a). Each is the variable a reference
    // names, or the op's own value (a literal, or a reference that names nothing, whose type
    // sends the interpreter to the general operations).
    union {
        CScriptVarBase* a = nullptr;
        // A call of a function of the running script's own code, once found: the script's
        // record of its runs of the callee (it stays where it is while the script lives).
        struct CScriptFunctionRun* callee_run;
    };
    union {
        CScriptVarBase* b = nullptr;
        // Calls, once found: the callee (an op's callee never changes once parsed).
        class CScriptFunction* callee;
        // Goto: the ops a pass of it pays for (see CScriptFunction::RunOps).
        int64_t ops;
    };
    CScriptOp* op = nullptr;
};
static_assert(sizeof(CScriptStep) == 32);

// The steps of the ops in order for the script that runs them, and one End step after them.
// Ops do not change once their function has been parsed, so each script builds its steps once,
// when the function first runs for it; they point at that script's variables.
class CScript;
void BuildScriptSteps(const std::vector<std::unique_ptr<CScriptOp>>& ops, std::vector<CScriptStep>& steps,
                      CScript* script);

// Makes every value of the op that the steps point at: the last change made to an op, when its
// function has been parsed.
void CompleteScriptOp(CScriptOp& op);

// Where a goto to the label at op index label goes on; -1 for a missing label (a
// negative index).
int32_t GotoJump(const std::vector<CScriptStep>& steps, int32_t label);
