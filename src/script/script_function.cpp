#include "script/script_function.h"

#include <cstdio>
#include <functional>
#include <iterator>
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
inline CScriptVarBase* OperandIn(CScript& script, const CScriptVarBase& operand) {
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

inline int CScriptFunction::FillCallRecord(CScript& script, const CScriptStep& step, CScriptPassVars& record) {
    const CScriptVarBase* args = step.op->Args();
    const int count = step.args;
    for (int k = 0; k < count; ++k) {
        CScriptVarBase& parm = record.var[k];
        // The parameter takes the argument's current type and value (a fresh record holds
        // nothing to free, so numbers are stored directly).
        const CScriptVarBase* value = args[k].i_type != VAR_DYNAMIC ? &args[k] : OperandIn(script, args[k]);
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
    return count;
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
    return RunWritten(script, run ? *run : script->RunOf(i_index), start);
}

bool CScriptFunction::RefuseTooDeep(const CScript& script) const {
    LogError("Call of %s in script %s refused: calls nest deeper than %d.", st_name, script.st_path, kMaxCallDepth);
    return false;
}

inline bool CScriptFunction::RunWritten(CScript* script, CScriptFunctionRun& run, int start) {
    CScriptEngine* engine = g_script_engine_self;
    if (engine->i_call_depth >= kMaxCallDepth) [[unlikely]]
        return RefuseTooDeep(*script);
    // The budget is the step's: every run of the script in the step spends from it, so that
    // many short runs (a function other scripts call again and again) meet it as one long
    // run does.
    if (script->u_budget_step != engine->u_step) engine->GiveStepShare(script);
    ++engine->i_call_depth;
    ++script->i_run_depth;
    // The script at work pays for what is charged while its ops run.
    CScript* const outer = engine->account.p_at_work;
    engine->account.p_at_work = script;
    const bool waited = RunOps(script, run, start);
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
        if (size_t(engine->i_records_in_use) == pool.size()) [[unlikely]]
            pool.push_back(std::make_unique<CScriptPassVars>());
        record_ = pool[size_t(engine->i_records_in_use++)].get();
    }
    ~RecordLease() {
        if (native_)
            record_->ResetAfterNative(parms_filled_);
        else
            record_->ResetFirst(parms_filled_);
        --engine_->i_records_in_use;
    }
    // The call filled the leading parameters for `callee`. A native may leave anything in any
    // of them; a function written in a script never touches its record, so after calling one
    // only those filled need clearing.
    void Filled(int parms_filled, const CScriptFunction& callee) {
        parms_filled_ = parms_filled;
        native_ = callee.p_handler != nullptr;
    }
    RecordLease(const RecordLease&) = delete;
    RecordLease& operator=(const RecordLease&) = delete;
    CScriptPassVars& record() { return *record_; }

private:
    CScriptEngine* engine_;
    CScriptPassVars* record_;
    int parms_filled_ = kScriptMaxArgs;
    bool native_ = false;
};

}  // namespace

CScriptFunction* CScriptFunction::Callee(const CScriptOp& op, CScript* script, CScript** callee_script) {
    if (op.i_callee_script == kScriptSelf) {
        *callee_script = script;
        return op.p_callee ? op.p_callee : script->GetFunction(op.i_callee_function);
    }
    *callee_script = g_script_engine_self->FindScript(op.i_callee_script);
    if (!*callee_script) return nullptr;
    return op.p_callee ? op.p_callee : (*callee_script)->GetFunction(op.i_callee_function);
}

bool CScriptFunction::FindCallee(CScript* script, CScriptStep& step) {
    const CScriptOp& op = *step.op;
    CScript* callee_script = nullptr;
    CScriptFunction* callee = Callee(op, script, &callee_script);
    if (!callee) return false;
    step.callee = callee;
    const bool statement = step.kind == ScriptStepKind::Call;
    // The callee of the running script's own code, or the one the parser found in script 0's,
    // is the same on every pass; one named only by its index is looked for on each.
    const bool own = op.i_callee_script == kScriptSelf;
    const bool fixed = own || op.p_callee;
    if (statement && callee->p_handler == func_Wait)
        step.kind = ScriptStepKind::CallWait;
    else if (fixed && callee->p_handler)
        step.kind = statement ? ScriptStepKind::CallNative : ScriptStepKind::AssignNative;
    else if (statement && own) {
        step.kind = ScriptStepKind::CallOwn;
        step.callee_run = &script->RunOf(callee->i_index);
    }
    else
        step.kind = statement ? ScriptStepKind::CallFound : ScriptStepKind::AssignFound;
    return true;
}

bool CScriptFunction::TakeWaitAsked(CScript* script, const CScriptPassVars& record, int index) {
    if (record.var_return.i_type != VAR_WAIT) return false;
    WaitAsAsked(script, record.var_return.i_value, index + 1);  // a wait holds its ms as an int
    return true;
}

bool CScriptFunction::RunCallStatement(CScript* script, const CScriptStep& step, int index) {
    CScript* callee_script = nullptr;
    CScriptFunction* callee = Callee(*step.op, script, &callee_script);
    if (!callee) return false;
    CallWork work(script);
    CScriptLineSite site(g_script_engine_self, script->st_path, LineOf(index));
    RecordLease lease(g_script_engine_self);
    CScriptPassVars& record = lease.record();
    const int parms_filled = FillCallRecord(*script, step, record);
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
    } else if (callee->Run(callee_script, run, &record, 0)) {
        return true;
    }
    return TakeWaitAsked(script, record, index);
}

void CScriptFunction::WorkOutArguments(CScript* script, const CScriptStep& step) {
    RecordLease lease(g_script_engine_self);
    lease.Filled(FillCallRecord(*script, step, lease.record()), *step.callee);
}

bool CScriptFunction::RunOwnCall(CScript* script, const CScriptStep& step, int index) {
    CScriptEngine* engine = g_script_engine_self;
    CallWork work(script);
    CScriptLineSite site(engine, script->st_path, LineOf(index));
    if (step.args) WorkOutArguments(script, step);
    CScriptFunctionRun& run = *step.callee_run;
    run.i_return_function = i_index;
    run.i_return_op = index + 1;
    return step.callee->RunForOwnCaller(script, run);
}

inline bool CScriptFunction::RunForOwnCaller(CScript* script, CScriptFunctionRun& run) {
    CScriptEngine* engine = g_script_engine_self;
    if (engine->i_call_depth >= kMaxCallDepth) [[unlikely]]
        return RefuseTooDeep(*script);
    if (script->u_budget_step != engine->u_step) engine->GiveStepShare(script);
    ++engine->i_call_depth;
    ++script->i_run_depth;
    const bool waited = RunOps(script, run, 0);
    --engine->i_call_depth;
    --script->i_run_depth;
    return waited;
}

template <typename Done>
inline void CScriptFunction::CallStepNative(CScript* script, const CScriptStep& step, int index, int32_t caller,
                                            Done done) {
    CScriptEngine* engine = g_script_engine_self;
    // A native of another script is called while that script is there.
    if (step.op->i_callee_script != kScriptSelf && !engine->FindScript(step.op->i_callee_script)) return;
    CallWork work(script);
    CScriptLineSite site(engine, script->st_path, LineOf(index));
    RecordLease lease(engine);
    CScriptPassVars& record = lease.record();
    const int parms_filled = FillCallRecord(*script, step, record);
    lease.Filled(parms_filled, *step.callee);
    record.i_script = caller;
    // A refused call has no result: nothing waits, and an assignment's target keeps its value.
    if (CallNative(*step.callee, record, parms_filled, site)) done(record);
}

bool CScriptFunction::RunNativeCall(CScript* script, const CScriptStep& step, int index) {
    bool stop = false;
    CallStepNative(script, step, index, script->i_index,
                   [&](const CScriptPassVars& record) { stop = TakeWaitAsked(script, record, index); });
    return stop;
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

inline bool CScriptFunction::RunHandler(CScriptPassVars& record, int parms) const {
    if (!NativeParmsFinite(record, parms, native_name.c_str())) return false;
    p_handler(&record);
    return true;
}

bool CScriptFunction::CallNative(const CScriptFunction& callee, CScriptPassVars& record, int parms_filled,
                                 CScriptLineSite& site) {
    site.b_placing = callee.p_handler != func_LogError;
    const bool ran = callee.RunHandler(record, parms_filled);
    site.b_placing = true;
    return ran;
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

inline void CScriptFunction::AssignResult(CScript* script, const CScriptStep& step, const CScriptPassVars& record) {
    ChargeText(record.var_return);
    const int code = step.op->i_op;
    // The target the step decoded, unless that is a reference the general lookup follows.
    CScriptVarBase* t = step.a->i_type != VAR_DYNAMIC ? step.a : OperandIn(*script, step.op->Target());
    if (!t) return;
    if (code == OP_SET && t->i_type == record.var_return.i_type && (t->i_type == VAR_INT || t->i_type == VAR_FLOAT))
        t->i_value = record.var_return.i_value;
    else if (code == OP_SET)
        t->SetFrom(record.var_return);
    else
        t->Modify(record.var_return, code);
}

void CScriptFunction::RunAssignCall(CScript* script, const CScriptStep& step, int index) {
    CScript* callee_script = nullptr;
    CScriptFunction* callee = Callee(*step.op, script, &callee_script);
    if (!callee) return;
    CallWork work(script);
    CScriptLineSite site(g_script_engine_self, script->st_path, LineOf(index));
    RecordLease lease(g_script_engine_self);
    CScriptPassVars& record = lease.record();
    const int parms_filled = FillCallRecord(*script, step, record);
    lease.Filled(parms_filled, *callee);
    if (callee->p_handler) {
        // A refused call has no result, and its target keeps its value.
        if (!CallNative(*callee, record, parms_filled, site)) return;
    } else {
        callee->Run(callee_script, &record, 0);
    }
    AssignResult(script, step, record);
}

void CScriptFunction::RunAssignNative(CScript* script, const CScriptStep& step, int index) {
    // An assignment's record names no calling script, as a fresh record does not.
    CallStepNative(script, step, index, -1,
                   [&](const CScriptPassVars& record) { AssignResult(script, step, record); });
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
template <typename Operation>
inline bool FastModify(const CScriptStep& step, Operation operation) {
    CScriptVarBase* t = step.a;
    const CScriptVarBase* a = step.b;
    if (t->i_type != VAR_INT || a->i_type != VAR_INT) return false;
    t->i_value = int32_t(operation(uint32_t(t->i_value), uint32_t(a->i_value)));
    return true;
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
    // Held in a local: the stores of the steps would otherwise make the vector be read again.
    // Steps are never rebuilt while their function runs (ops are added only while parsing).
    CScriptStep* const steps = run.v_steps.data();
    // A run continued from where it stopped goes on from an op of the function.
    int i = 0;
    if (start != 0) [[unlikely]] {
        const int count = int(v_ops.size());
        i = start < 0 ? 0 : start > count ? count : start;
    }
    // Each kind of step goes on to the next through a jump of its own (GCC's labels as values),
    // not through one shared switch: the processor predicts each from what follows that kind
    // in the script, as a loop's steps follow each other the same way on every pass.
    static constexpr void* kKinds[] = {
        &&nothing, &&go_to, &&if_, &&call, &&call_found, &&call_own, &&call_native, &&call_wait,
        &&set, &&modify, &&add, &&subtract, &&multiply, &&assign_call, &&assign_found, &&assign_native,
        &&end, &&unhandled, &&end};
    using K = ScriptStepKind;
    static_assert(std::size(kKinds) == size_t(K::End) + 1);
    static_assert(int(K::Goto) == 1 && int(K::If) == 2 && int(K::Call) == 3 && int(K::CallFound) == 4 &&
                  int(K::CallOwn) == 5 && int(K::CallNative) == 6 && int(K::CallWait) == 7 && int(K::Set) == 8 &&
                  int(K::Modify) == 9 && int(K::Add) == 10 && int(K::Subtract) == 11 && int(K::Multiply) == 12 &&
                  int(K::AssignCall) == 13 && int(K::AssignFound) == 14 && int(K::AssignNative) == 15 &&
                  int(K::Return) == 16 && int(K::Unhandled) == 17);
    CScriptStep* step;
#define PELLOVAR_NEXT_STEP()                 \
    do {                                     \
        step = &steps[i];                    \
        goto* kKinds[size_t(step->kind)];    \
    } while (false)
    // The budget of ops is spent where ops can repeat, so that the ops in between cost nothing
    // more: a goto back pays for the pass it repeats, a call for itself (the callee's ops are
    // its own run's), and a run that ends for the distance it went. A run stops only after a
    // goto or a call, so never before op 0 (a run continued from op 0 would count as a fresh
    // one, which owes its caller no continuation).
    PELLOVAR_NEXT_STEP();
nothing:
    ++i;
    PELLOVAR_NEXT_STEP();
set:
    if (!FastSet(*step)) SetSlowly(*script, *step->op, i);
    ++i;
    PELLOVAR_NEXT_STEP();
add:
    if (!FastModify(*step, std::plus<uint32_t>())) ModifySlowly(*script, *step->op, i);
    ++i;
    PELLOVAR_NEXT_STEP();
subtract:
    if (!FastModify(*step, std::minus<uint32_t>())) ModifySlowly(*script, *step->op, i);
    ++i;
    PELLOVAR_NEXT_STEP();
multiply:
    if (!FastModify(*step, std::multiplies<uint32_t>())) ModifySlowly(*script, *step->op, i);
    ++i;
    PELLOVAR_NEXT_STEP();
modify:
    ModifySlowly(*script, *step->op, i);
    ++i;
    PELLOVAR_NEXT_STEP();
if_: {
    bool holds = false;
    if (!IntsHold(*step, &holds)) holds = CompareSlowly(*script, *step->op, i);
    i = holds ? i + 1 : step->jump;
    PELLOVAR_NEXT_STEP();
}
go_to:
    if (step->jump == -1) [[unlikely]] {
        // The op keeps the label's name, for the error every pass of a missing one logs.
        ReportMissingTarget(*script, *step->op, i);
        ++i;
        PELLOVAR_NEXT_STEP();
    }
    if (SpendOps(script, step->ops)) [[unlikely]]
        return StopUntilNextStep(script, step->jump, i);
    i = step->jump;
    PELLOVAR_NEXT_STEP();
call:
    // The callee is found once; a call of the language's Wait becomes a step of its own.
    if (FindCallee(script, *step)) PELLOVAR_NEXT_STEP();
    ++i;  // nothing to call (yet)
    PELLOVAR_NEXT_STEP();
call_wait:
    // Wait of an int, the statement every timed script stops at, as the handler and the wait
    // result would have it, without a call record.
    if (WaitFromOp(script, *step->op, i)) return true;
    // Any other argument: the call itself.
call_found:
    if (RunCallStatement(script, *step, i)) return true;
    goto called;
call_own:
    if (RunOwnCall(script, *step, i)) return true;
    goto called;
call_native:
    if (RunNativeCall(script, *step, i)) return true;
    goto called;
assign_call:
    if (FindCallee(script, *step)) PELLOVAR_NEXT_STEP();
    // Nothing to call (yet): the general assignment, which finds nothing either.
assign_found:
    RunAssignCall(script, *step, i);
    goto called;
assign_native:
    RunAssignNative(script, *step, i);
called:
    ++i;
    if (SpendOps(script, kScriptOpsPerCall)) [[unlikely]]
        return StopUntilNextStep(script, i, i - 1);
    PELLOVAR_NEXT_STEP();
unhandled:
    ReportUnhandled(*script, *step->op, i);
    ++i;
    PELLOVAR_NEXT_STEP();
#undef PELLOVAR_NEXT_STEP
end:
    if (i > start) SpendOps(script, i - start);
    if (start != 0)
        ResumeCaller(script);
    else
        run.i_return_function = -1;  // finished without waiting: no caller is owed a continuation
    return false;
}
