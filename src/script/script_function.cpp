#include "script/script_function.h"

#include <cstdio>
#include <string>

#include "script/script.h"
#include "script/script_engine.h"
#include "script/script_line_site.h"
#include "script/script_native.h"
#include "script/script_step.h"
#include "script/script_text.h"
#include "shell/log.h"

CScriptFunction::~CScriptFunction() {
    if (g_script_engine_self) g_script_engine_self->GiveBackOps(v_ops);
}

int CScriptFunction::AddOp(int32_t line) {
    v_ops.push_back(g_script_engine_self ? g_script_engine_self->TakeOp() : std::make_unique<CScriptOp>());
    v_op_lines.push_back(line);
    return int(v_ops.size()) - 1;
}

int CScriptFunction::FindLabel(const CScriptVarBase& name) const {
    const char16_t* wanted = name.GetWString();
    if (!wanted) return -1;
    for (size_t k = 0; k < v_ops.size(); ++k) {
        const CScriptOp& op = *v_ops[k];
        if (op.i_kind == OPKIND_LABEL && op.Arg(0).i_type == VAR_WCHAR && ScriptTextEqual(op.Arg(0).GetWString(), wanted))
            return int(k);
    }
    return -1;
}

void CScriptFunction::ResumeCaller(CScript* script) {
    CScriptFunctionRun& run = script->RunOf(i_index);
    if (run.i_return_function == -1) return;
    const int function = run.i_return_function;
    run.i_return_function = -1;
    CScriptFunction* caller = script->GetFunction(function);
    if (caller) caller->Run(script, nullptr, run.i_return_op);
}

void CScriptFunction::ExpandString(const CScript& script, CScriptVarBase& value) {
    const char16_t* text = value.GetWString();
    if (!text) return;
    const char16_t* p = text;
    while (*p && *p != u'\\' && *p != u'$') ++p;
    if (!*p) return;  // nothing to expand: the common case stays a scan

    std::u16string& out = g_script_engine_self->expand_buffer;
    out.clear();
    out.append(text, size_t(p - text));
    // Past the longest a string may be the rest cannot be kept: the expansion stops there.
    while (*p && out.size() <= kScriptMaxTextUnits) {
        const char16_t c = *p;
        if (c == u'\\') {
            const char16_t next = p[1];
            if (next == u'\\' || next == u'n' || next == u'"') {
                out.push_back(next == u'n' ? u'\n' : next);
                p += 2;
            } else {
                out.push_back(c);
                ++p;
            }
        } else if (c == u'$') {
            if (p[1] == u'$') {
                out.push_back(u'$');
                p += 2;
                continue;
            }
            const char16_t* name = p + 1;
            const char16_t* end = name;
            while (*end && *end != u'$') ++end;
            const size_t length = size_t(end - name);
            const CScriptVar* var = nullptr;
            int index = script.FindVarW(name, length);
            if (index >= 0) {
                var = script.GetVar(index);
            } else if (CScript* global = g_script_engine_self->FindScript(0)) {
                index = global->FindVarW(name, length);
                if (index >= 0) var = global->GetVar(index);
            }
            if (var) {
                var->ToString(out);
            } else {
                std::string narrow;
                ScriptNarrow(name, length, narrow);
                LogError("Unable to find string token %s in script %s.", narrow.c_str(), script.st_path);
            }
            p = *end ? end + 1 : end;
        } else {
            out.push_back(c);
            ++p;
        }
    }
    if (out.size() > kScriptMaxTextUnits) {
        out.resize(ScriptCutLength(out.data(), out.size(), kScriptMaxTextUnits));
        g_script_engine_self->text_cut_log.Error(
            "A string expansion in %s was cut at %u characters, the longest a script string may be.",
            script.st_path, kScriptMaxTextUnits);
    }
    value.SetText(out.data(), out.size());
}

namespace {

// The value an operand of an op stands for in the script it runs for: the variable a reference
// names (the script's own for a reference to kScriptSelf, with the line a reference to nothing
// gives), else the operand itself.
CScriptVarBase* OperandIn(CScript& script, const CScriptVarBase& operand) {
    CScriptVarBase* value = const_cast<CScriptVarBase*>(&operand);
    if (operand.i_type != VAR_DYNAMIC) return value;
    if (operand.p_ref) return operand.p_ref->i_type != VAR_DYNAMIC ? operand.p_ref : value->Resolve();
    if (operand.i_value != kScriptSelf) return value->Resolve();
    CScriptVar* var = script.GetVar(operand.i_ref_var);
    if (!var) LogError("Variable %d of script %s does not exist.", operand.i_ref_var, script.st_path);
    return var;
}

// Text a call copies into its record or out of it.
void ChargeText(const CScriptVarBase& value) {
    if (const char16_t* text = value.GetWString()) ScriptChargeBytes(ScriptTextLength(text) * sizeof(char16_t));
}

}  // namespace

int CScriptFunction::FillCallRecord(CScript& script, const CScriptOp& op, CScriptPassVars& record) {
    const int count = op.ArgCount() < kScriptMaxArgs ? op.ArgCount() : kScriptMaxArgs;
    int k = 0;
    for (; k < count; ++k) {
        const CScriptVarBase& arg = op.Arg(k);
        if (arg.i_type == VAR_NONE) break;
        CScriptVarBase& parm = record.var[k];
        // The parameter takes the argument's current type and value (a fresh record holds
        // nothing to free, so numbers are stored directly).
        const CScriptVarBase* value = OperandIn(script, arg);
        if (!value) continue;
        switch (value->i_type) {
        case VAR_INT:
        case VAR_FLOAT:
        case VAR_WAIT:
            parm.i_type = value->i_type;
            parm.i_value = value->i_value;
            break;
        default:
            parm.SetType(value->i_type);
            parm.SetFrom(*value);
            if (parm.i_type == VAR_WCHAR) ExpandString(script, parm);
            ChargeText(parm);
            break;
        }
    }
    return k;
}

bool CScriptFunction::Run(CScript* script, CScriptFunctionRun* run, CScriptPassVars* pass_vars, int start) {
    if (p_handler) {
        if (pass_vars) {
            RunHandler(*pass_vars, pass_vars->GetParmCount());
        } else {
            CScriptPassVars empty;
            p_handler(&empty);
        }
        return false;
    }
    CScriptEngine* engine = g_script_engine_self;
    if (engine->i_call_depth >= kMaxCallDepth) {
        LogError("Call of %s in script %s refused: calls nest deeper than %d.", st_name, script->st_path,
                 kMaxCallDepth);
        return false;
    }
    // The budget is the step's: every run of the script in the step spends from it, so that
    // many short runs (a function other scripts call again and again) meet it as one long
    // run does.
    if (script->u_budget_step != engine->u_step) engine->GiveStepShare(script);
    ++engine->i_call_depth;
    ++script->i_run_depth;
    // The script at work pays for what is charged while its ops run.
    CScript* const outer = engine->account.p_at_work;
    engine->account.p_at_work = script;
    const bool waited = RunOps(script, run ? *run : script->RunOf(i_index), start);
    engine->account.p_at_work = outer;
    --engine->i_call_depth;
    if (script->i_run_depth == 1 && !waited && script->v_owed.empty()) script->Rest();
    if (--script->i_run_depth == 0 && script->b_kill_pending) {
        // The script was killed while one of its functions ran; this object goes with it.
        engine->DeleteScript(script->i_index);
    }
    return waited;
}

namespace {

// The work a call did beyond what the caller paid during it (other scripts' ops, what natives
// charged, the text its parameters and result copied), taken from the caller's budget when the
// call ends. What the caller's script paid during the call is not taken again: its own ops are
// spent as they run, and the work of calls nested in its own functions was taken when they
// ended.
class CallWork {
public:
    explicit CallWork(CScript* caller)
        : caller_(caller), work_(g_script_engine_self->account.i_work_done), paid_(caller->Paid()) {}
    ~CallWork() {
        const int64_t others = (g_script_engine_self->account.i_work_done - work_) - (caller_->Paid() - paid_);
        if (others <= 0) return;
        caller_->i_ops_left -= others;
        caller_->i_paid_work += others;
    }
    CallWork(const CallWork&) = delete;
    CallWork& operator=(const CallWork&) = delete;

private:
    CScript* caller_;
    int64_t work_;
    int64_t paid_;
};

// A fresh call record from the engine's pool for the length of one call.
class RecordLease {
public:
    explicit RecordLease(CScriptEngine* engine) : engine_(engine) {
        auto& pool = engine->v_record_pool;
        if (size_t(engine->i_records_in_use) == pool.size()) pool.push_back(std::make_unique<CScriptPassVars>());
        record_ = pool[size_t(engine->i_records_in_use++)].get();
    }
    ~RecordLease() {
        record_->ResetFirst(parms_to_reset_);
        --engine_->i_records_in_use;
    }
    // The call fills the leading parameters for `callee`. A function written in a script never
    // touches its record, so after calling one only those need clearing.
    void Filled(int parms_filled, const CScriptFunction& callee) {
        if (!callee.p_handler) parms_to_reset_ = parms_filled;
    }
    RecordLease(const RecordLease&) = delete;
    RecordLease& operator=(const RecordLease&) = delete;
    CScriptPassVars& record() { return *record_; }

private:
    CScriptEngine* engine_;
    CScriptPassVars* record_;
    int parms_to_reset_ = kScriptMaxArgs;
};

}  // namespace

const CScriptFunction* CScriptFunction::Callee(const CScriptOp& op, CScript* script, CScript** callee_script) {
    if (op.i_callee_script == kScriptSelf) {
        *callee_script = script;
        return op.p_callee ? op.p_callee : script->GetFunction(op.i_callee_function);
    }
    *callee_script = g_script_engine_self->FindScript(op.i_callee_script);
    if (!*callee_script) return nullptr;
    return op.p_callee ? op.p_callee : (*callee_script)->GetFunction(op.i_callee_function);
}

void CScriptFunction::RunCallStatement(CScript* script, const CScriptOp& op, int index, bool* stop) {
    CScript* callee_script = nullptr;
    const CScriptFunction* callee = Callee(op, script, &callee_script);
    if (!callee) return;
    CallWork work(script);
    CScriptLineSite site(g_script_engine_self, script->st_path, LineOf(index));
    RecordLease lease(g_script_engine_self);
    CScriptPassVars& record = lease.record();
    const int parms_filled = FillCallRecord(*script, op, record);
    lease.Filled(parms_filled, *callee);
    CScriptFunctionRun* run = nullptr;
    if (callee_script == script && !callee->p_handler) {
        run = &script->RunOf(callee->i_index);
        run->i_return_function = i_index;
        run->i_return_op = index + 1;
    }
    record.i_script = script->i_index;
    if (callee->p_handler) {
        // A native straight from here, as Run would call it: most calls that wait are to one.
        CallNative(*callee, record, parms_filled, site);
    } else if (const_cast<CScriptFunction*>(callee)->Run(callee_script, run, &record, 0)) {
        *stop = true;
        return;
    }
    if (record.var_return.i_type == VAR_WAIT) {
        WaitAsAsked(script, record.var_return.i_value, index + 1);  // a wait holds its ms as an int
        *stop = true;
    }
}

void CScriptFunction::WaitAsAsked(CScript* script, int ms, int index) {
    script->b_out_of_ops_logged = false;
    script->Rest();
    script->SetWait(ms, i_index, index);
}

bool CScriptFunction::StopUntilNextStep(CScript* script, int index, int at) {
    CScriptEngine* engine = g_script_engine_self;
    // Said once a stretch without waiting has run past what one script may do in a step; a
    // stop only for the step's shared bound defers the work and is no fault of the script's.
    const int64_t unrested = script->Paid() - script->i_paid_at_rest;
    if (unrested >= engine->budget.i_run_ops && script->b_ending) {
        // An ONKILL that runs as long as a burst without waiting would keep its script for ever.
        char cut[400];
        std::snprintf(cut, sizeof cut, "it ran %lld ops without waiting (in %s, File: %s - Line %d)",
                      static_cast<long long>(unrested), st_name, script->st_path, int(LineOf(at)));
        engine->DeleteNow(script->i_index, cut);
        return true;
    }
    if (!script->b_out_of_ops_logged && unrested >= engine->budget.i_run_ops) {
        const long long own = script->i_own_ops - script->i_own_ops_at_step;
        const long long others = script->i_paid_work - script->i_paid_work_at_step;
        LogError("Script %s ran %lld ops without waiting (in %s, stopped at File: %s - Line %d); in this step %lld "
                 "of its own and %lld done for it by its calls, of the %lld it could spend; it goes on at its next "
                 "step.",
                 script->st_path, static_cast<long long>(unrested), st_name, script->st_path, int(LineOf(at)), own,
                 others, static_cast<long long>(script->i_ops_given));
        script->b_out_of_ops_logged = true;
    }
    engine->OweRun(script, CScript::OwedRun{i_index, index, false});
    return true;
}

inline bool CScriptFunction::WaitFromOp(CScript* script, const CScriptOp& op, int index) {
    const CScriptVarBase* ms = OperandIn(*script, op.Arg(0));
    if (!ms || ms->i_type != VAR_INT || op.Arg(1).i_type != VAR_NONE) return false;
    WaitAsAsked(script, ms->i_value, index + 1);
    return true;
}

bool CScriptFunction::CallNative(const CScriptFunction& callee, CScriptPassVars& record, int parms_filled,
                                 CScriptLineSite& site) {
    site.b_placing = callee.p_handler != func_LogError;
    const bool ran = callee.RunHandler(record, parms_filled);
    site.b_placing = true;
    return ran;
}

bool CScriptFunction::RunHandler(CScriptPassVars& record, int parms) const {
    if (!NativeParmsFinite(record, parms, native_name.c_str())) return false;
    p_handler(&record);
    return true;
}

int32_t CScriptFunction::LineOf(int index) const {
    return size_t(index) < v_op_lines.size() ? v_op_lines[size_t(index)] : 0;
}

void CScriptFunction::SetSlowly(CScript& script, const CScriptOp& op, int index) {
    CScriptLineSite site(g_script_engine_self, script.st_path, LineOf(index));
    CScriptVarBase* target = OperandIn(script, op.Target());
    const CScriptVarBase* value = OperandIn(script, op.Arg(0));
    if (target && value) target->SetFrom(*value);
}

void CScriptFunction::ModifySlowly(CScript& script, const CScriptOp& op, int index) {
    CScriptLineSite site(g_script_engine_self, script.st_path, LineOf(index));
    CScriptVarBase* target = OperandIn(script, op.Target());
    const CScriptVarBase* operand = OperandIn(script, op.Arg(0));
    if (target && operand) target->Modify(*operand, op.i_op);
}

bool CScriptFunction::CompareSlowly(CScript& script, const CScriptOp& op, int index) const {
    CScriptLineSite site(g_script_engine_self, script.st_path, LineOf(index));
    const CScriptVarBase* left = OperandIn(script, op.Arg(0));
    const CScriptVarBase* right = OperandIn(script, op.Arg(1));
    return left && right && left->Compare(*right, op.i_op);
}

void CScriptFunction::ReportMissingTarget(const CScript& script, const CScriptOp& op, int index) const {
    CScriptLineSite site(g_script_engine_self, script.st_path, LineOf(index));
    LogError("Goto command missing target.");
    std::string label;
    ScriptNarrow(op.Arg(0).GetText(), label);
    LogError("There is no label %s: in function %s.", label.c_str(), st_name);
}

void CScriptFunction::ReportUnhandled(const CScript& script, const CScriptOp& op, int index) const {
    CScriptLineSite site(g_script_engine_self, script.st_path, LineOf(index));
    LogError("Unhandled OP of %d.", op.i_op);
}

void CScriptFunction::RunAssignCall(CScript* script, const CScriptOp& op, int index) {
    CScript* callee_script = nullptr;
    const CScriptFunction* callee = Callee(op, script, &callee_script);
    if (!callee) return;
    CallWork work(script);
    CScriptLineSite site(g_script_engine_self, script->st_path, LineOf(index));
    RecordLease lease(g_script_engine_self);
    CScriptPassVars& record = lease.record();
    const int parms_filled = FillCallRecord(*script, op, record);
    lease.Filled(parms_filled, *callee);
    if (callee->p_handler) {
        // A refused call has no result, and its target keeps its value.
        if (!CallNative(*callee, record, parms_filled, site)) return;
    } else {
        const_cast<CScriptFunction*>(callee)->Run(callee_script, &record, 0);
    }
    ChargeText(record.var_return);
    const int code = op.i_op;
    CScriptVarBase* t = OperandIn(*script, op.Target());
    if (!t) return;
    if (code == OP_SET && t->i_type == record.var_return.i_type && (t->i_type == VAR_INT || t->i_type == VAR_FLOAT))
        t->i_value = record.var_return.i_value;
    else if (code == OP_SET)
        t->SetFrom(record.var_return);
    else
        t->Modify(record.var_return, code);
}

namespace {

// = of a number to a number of its type, without the general operation.
inline bool FastSet(const CScriptStep& step) {
    CScriptVarBase* t = step.a;
    const CScriptVarBase* a = step.b;
    if (t->i_type != a->i_type || (t->i_type != VAR_INT && t->i_type != VAR_FLOAT)) return false;
    t->i_value = a->i_value;
    return true;
}

// int += -= *= int, wrapping as the general operation does (division keeps its checks there).
inline bool FastModify(const CScriptStep& step) {
    CScriptVarBase* t = step.a;
    const CScriptVarBase* a = step.b;
    if (t->i_type != VAR_INT || a->i_type != VAR_INT) return false;
    const uint32_t x = uint32_t(t->i_value), y = uint32_t(a->i_value);
    switch (step.code) {
    case OP_ADD: t->i_value = int32_t(x + y); return true;
    case OP_SUBTRACT: t->i_value = int32_t(x - y); return true;
    case OP_MULTIPLY: t->i_value = int32_t(x * y); return true;
    }
    return false;
}

// Takes ops from the budget of the script's step; true when it is spent.
inline bool SpendOps(CScript* script, int32_t ops) {
    script->i_own_ops += ops;
    g_script_engine_self->account.i_work_done += ops;
    return (script->i_ops_left -= ops) < 0;
}

// The comparison of two ints, where it is one: *holds says whether it holds.
inline bool IntsHold(const CScriptStep& step, bool* holds) {
    const CScriptVarBase* l = step.a;
    const CScriptVarBase* r = step.b;
    if (l->i_type != VAR_INT || r->i_type != VAR_INT) return false;
    const int32_t x = l->i_value, y = r->i_value;
    const uint8_t order = x < y ? kOrderLess : x == y ? kOrderEqual : kOrderGreater;
    *holds = (step.accepts & order) != 0;
    return true;
}

}  // namespace

bool CScriptFunction::RunOps(CScript* const script, CScriptFunctionRun& run, int start) {
    if (run.v_steps.size() != v_ops.size() + 1) BuildScriptSteps(v_ops, run.v_steps, script);
    const int count = int(v_ops.size());
    // Held in a local: the stores of the steps would otherwise make the vector be read again.
    // Steps are never rebuilt while their function runs (ops are added only while parsing).
    CScriptStep* const steps = run.v_steps.data();
    int i = start < 0 ? 0 : start > count ? count : start;
    // The budget of ops is spent where ops can repeat, so that the ops in between cost nothing
    // more: a goto back pays for the pass it repeats, a call for itself (the callee's ops are
    // its own run's), and a run that ends for the distance it went. A run stops only after a
    // goto or a call, so never before op 0 (a run continued from op 0 would count as a fresh
    // one, which owes its caller no continuation).
    for (;;) {
        CScriptStep& step = steps[i];
        switch (step.kind) {
        case ScriptStepKind::Nothing: ++i; continue;
        case ScriptStepKind::Set:
            if (!FastSet(step)) SetSlowly(*script, *step.op, i);
            ++i;
            continue;
        case ScriptStepKind::Modify:
            if (!FastModify(step)) ModifySlowly(*script, *step.op, i);
            ++i;
            continue;
        case ScriptStepKind::If: {
            bool holds = false;
            if (!IntsHold(step, &holds)) holds = CompareSlowly(*script, *step.op, i);
            i = holds ? i + 1 : step.jump;
            continue;
        }
        case ScriptStepKind::Goto:
            // The label is looked up on the first pass; the op keeps its name, for the error
            // every pass of a missing one logs.
            if (step.jump == kStepUnresolved) step.jump = GotoJump(run.v_steps, FindLabel(step.op->Arg(0)));
            if (step.jump == -1) {
                ReportMissingTarget(*script, *step.op, i);
                ++i;
                continue;
            }
            if (SpendOps(script, step.jump <= i ? i - step.jump + 1 : 1)) [[unlikely]]
                return StopUntilNextStep(script, step.jump, i);
            i = step.jump;
            continue;
        case ScriptStepKind::Call: {
            // The callee is found once (an op's callee never changes after); a call of the
            // language's Wait becomes a step of its own.
            CScript* callee_script = nullptr;
            if (const CScriptFunction* callee = Callee(*step.op, script, &callee_script)) {
                step.kind = callee->p_handler == func_Wait ? ScriptStepKind::CallWait : ScriptStepKind::CallFound;
                continue;
            }
            ++i;  // nothing to call (yet)
            continue;
        }
        case ScriptStepKind::CallWait:
            // Wait of an int, the statement every timed script stops at, as the handler and the
            // wait result would have it, without a call record.
            if (WaitFromOp(script, *step.op, i)) return true;
            [[fallthrough]];
        case ScriptStepKind::CallFound: {
            bool stop = false;
            RunCallStatement(script, *step.op, i, &stop);
            if (stop) return true;
            ++i;
            if (SpendOps(script, kScriptOpsPerCall)) [[unlikely]]
                return StopUntilNextStep(script, i, i - 1);
            continue;
        }
        case ScriptStepKind::AssignCall:
            RunAssignCall(script, *step.op, i);
            ++i;
            if (SpendOps(script, kScriptOpsPerCall)) [[unlikely]]
                return StopUntilNextStep(script, i, i - 1);
            continue;
        case ScriptStepKind::Unhandled:
            ReportUnhandled(*script, *step.op, i);
            ++i;
            continue;
        case ScriptStepKind::Return:
        case ScriptStepKind::End: break;
        }
        break;
    }
    if (i > start) SpendOps(script, i - start);
    if (start != 0)
        ResumeCaller(script);
    else
        run.i_return_function = -1;  // finished without waiting: no caller is owed a continuation
    return false;
}
