#include "script/script_step.h"

#include "script/script.h"
#include "script/script_text.h"

namespace {

// One level only: the variable a reference names lives as long as the op (see p_ref) or the
// script, while what a further reference might name need not; a value that is still a
// reference fails the interpreter's type tests and takes the general path, which follows every
// level. The ops are shared and never written through a step: a step's target that is no
// variable is a reference naming nothing, which the general path refuses.
CScriptVarBase* StepValue(const CScriptVarBase& value, CScript* script) {
    CScriptVarBase* own = const_cast<CScriptVarBase*>(&value);
    if (value.i_type != VAR_DYNAMIC) return own;
    if (value.p_ref) return value.p_ref;
    CScriptVarBase* var = value.i_value == kScriptSelf && script ? script->GetVar(value.i_ref_var) : nullptr;
    return var ? var : own;
}

uint8_t OrderingsAccepted(int code) {
    switch (code) {
    case OP_EQUAL: return kOrderEqual;
    case OP_NOT_EQUAL: return kOrderLess | kOrderGreater;
    case OP_GREATER: return kOrderGreater;
    case OP_LESS: return kOrderLess;
    case OP_LESS_EQUAL: return kOrderLess | kOrderEqual;
    case OP_GREATER_EQUAL: return kOrderGreater | kOrderEqual;
    }
    return 0;  // no comparison: never holds
}

bool IsModify(int code) { return code == OP_ADD || code == OP_SUBTRACT || code == OP_DIVIDE || code == OP_MULTIPLY; }

// The order of these tests is the interpreter's: code 0 before anything, a goto by its code
// whatever its kind, an if by its kind whatever its code.
ScriptStepKind KindOf(const CScriptOp& op) {
    if (op.i_op == OP_NOTHING) return ScriptStepKind::Nothing;
    if (op.i_op == OP_GOTO) return ScriptStepKind::Goto;
    if (op.i_kind == OPKIND_IF) return ScriptStepKind::If;
    if (op.i_op == OP_CALL) return ScriptStepKind::Call;
    if (op.i_op == OP_SET || IsModify(op.i_op)) {
        if (op.i_callee_script != -1) return ScriptStepKind::AssignCall;
        return op.i_op == OP_SET ? ScriptStepKind::Set : ScriptStepKind::Modify;
    }
    if (op.i_kind == OPKIND_RETURN) return ScriptStepKind::Return;
    return ScriptStepKind::Unhandled;
}

// Where a failed if at each index goes on: ops deeper than the if are skipped and ops that do
// nothing are passed over, so the run continues at the first op that does something at the
// if's depth or above. One pass from the end, whatever the nesting: the ops that do something
// and are not yet followed by one as shallow stand on a stack, deepest on top, and the first
// one no deeper than an op is the one it goes on with.
std::vector<int32_t> SkipTargets(const std::vector<std::unique_ptr<CScriptOp>>& ops) {
    std::vector<int32_t> targets(ops.size());
    std::vector<int32_t> shallower;
    for (size_t k = ops.size(); k-- > 0;) {
        if (ops[k]->i_op == OP_NOTHING) continue;  // neither a place to go on nor an if
        const int32_t depth = ops[k]->i_depth;
        // What is deeper than this op is no place to go on for the ops before it: this one is
        // nearer and no deeper.
        while (!shallower.empty() && ops[size_t(shallower.back())]->i_depth > depth) shallower.pop_back();
        targets[k] = shallower.empty() ? int32_t(ops.size()) : shallower.back();
        if (!shallower.empty() && ops[size_t(shallower.back())]->i_depth == depth) shallower.pop_back();
        shallower.push_back(int32_t(k));
    }
    return targets;
}

// The leading arguments of a call given a value, as many as a call record holds.
uint8_t ArgsGiven(const CScriptOp& op) {
    int k = 0;
    while (k < op.ArgCount() && k < kScriptMaxArgs && op.Arg(k).i_type != VAR_NONE) ++k;
    return uint8_t(k);
}

// The index of the label op of that name; -1 when there is none.
int32_t FindLabel(const std::vector<std::unique_ptr<CScriptOp>>& ops, const CScriptVarBase& name) {
    const char16_t* wanted = name.GetWString();
    if (!wanted) return -1;
    for (size_t k = 0; k < ops.size(); ++k) {
        const CScriptOp& op = *ops[k];
        if (op.i_kind == OPKIND_LABEL && op.Arg(0).i_type == VAR_WCHAR && ScriptTextEqual(op.Arg(0).GetWString(), wanted))
            return int32_t(k);
    }
    return -1;
}

}  // namespace

void CompleteScriptOp(CScriptOp& op) {
    switch (KindOf(op)) {
    case ScriptStepKind::If:
        op.WritableArg(1);
        op.WritableArg(0);
        break;
    case ScriptStepKind::Set:
    case ScriptStepKind::Modify:
        op.WritableTarget();
        op.WritableArg(0);
        break;
    case ScriptStepKind::AssignCall: op.WritableTarget(); break;
    case ScriptStepKind::Goto: op.WritableArg(0); break;
    default: break;
    }
}

void BuildScriptSteps(const std::vector<std::unique_ptr<CScriptOp>>& ops, std::vector<CScriptStep>& steps,
                      CScript* script) {
    steps.assign(ops.size() + 1, CScriptStep{});
    const std::vector<int32_t> skip_targets = SkipTargets(ops);
    for (size_t k = 0; k < ops.size(); ++k) {
        CScriptOp& op = *ops[k];
        CScriptStep& step = steps[k];
        step.kind = KindOf(op);
        step.code = uint8_t(op.i_op);
        step.op = &op;
        if (step.kind == ScriptStepKind::If) {
            step.a = StepValue(op.Arg(0), script);
            step.b = StepValue(op.Arg(1), script);
            step.accepts = OrderingsAccepted(op.i_op);
            step.jump = skip_targets[k];
        } else if (step.kind == ScriptStepKind::Set || step.kind == ScriptStepKind::Modify) {
            step.a = StepValue(op.Target(), script);
            step.b = StepValue(op.Arg(0), script);
            if (op.i_op == OP_ADD) step.kind = ScriptStepKind::Add;
            if (op.i_op == OP_SUBTRACT) step.kind = ScriptStepKind::Subtract;
            if (op.i_op == OP_MULTIPLY) step.kind = ScriptStepKind::Multiply;
        } else if (step.kind == ScriptStepKind::Call) {
            step.args = ArgsGiven(op);
        } else if (step.kind == ScriptStepKind::AssignCall) {
            step.args = ArgsGiven(op);
            step.a = StepValue(op.Target(), script);
        }
    }
    // Gotos last: where one lands depends on the steps after its label.
    for (size_t k = 0; k < ops.size(); ++k) {
        CScriptStep& step = steps[k];
        if (step.kind != ScriptStepKind::Goto) continue;
        step.jump = GotoJump(steps, FindLabel(ops, ops[k]->Arg(0)));
        // A goto back pays for the pass it repeats, one forward for itself.
        const int32_t at = int32_t(k);
        step.ops = step.jump >= 0 && step.jump <= at ? at - step.jump + 1 : 1;
    }
}

int32_t GotoJump(const std::vector<CScriptStep>& steps, int32_t label) {
    if (label < 0) return -1;
    // Passing over ops that do nothing changes nothing, so the goto may land past them.
    int32_t index = label + 1;
    const int32_t end = int32_t(steps.size()) - 1;
    while (index < end && steps[size_t(index)].kind == ScriptStepKind::Nothing) ++index;
    return index < end ? index : end;
}
