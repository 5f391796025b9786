#include "script/script_engine.h"

#include <cstring>
#include <filesystem>

#include "platform/paths.h"
#include "script/script_parse.h"
#include "script/script_parse_log.h"
#include "script/script_step.h"
#include "script/script_text.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/text_parse.h"

CScriptEngine* g_script_engine_self = nullptr;

CScriptVarBase* ScriptResolveReference(int32_t script, int32_t var) {
    CScriptEngine* engine = g_script_engine_self;
    CScript* s = engine ? engine->FindScript(script) : nullptr;
    if (!s) {
        if (engine) engine->GetScript(script);  // logs why
        return nullptr;
    }
    CScriptVar* v = s->GetVar(var);
    if (!v) LogError("Variable %d of script %s does not exist.", var, s->st_path);
    return v;
}

CScriptVarBase* ScriptFindReferenced(int32_t script, int32_t var) {
    CScript* s = g_script_engine_self ? g_script_engine_self->FindScript(script) : nullptr;
    return s ? s->GetVar(var) : nullptr;
}

void ScriptReportTextCut() {
    constexpr const char* kLine = "A script string was cut to %u characters, the longest a script string may be.";
    if (g_script_engine_self)
        g_script_engine_self->text_cut_log.Error(kLine, kScriptMaxTextUnits);
    else
        LogError(kLine, kScriptMaxTextUnits);
}

CScriptEngine::CScriptEngine() {
    g_script_engine_self = this;
    AddBuiltinFunctions();
}

CScriptEngine::~CScriptEngine() {
    KillAllScripts();
    zip_resource.Close();
    zip_main.Close();
    if (g_script_engine_self == this) g_script_engine_self = nullptr;
}

std::unique_ptr<CScriptOp> CScriptEngine::TakeOp() {
    if (v_spare_ops.empty()) return std::make_unique<CScriptOp>();
    std::unique_ptr<CScriptOp> op = std::move(v_spare_ops.back());
    v_spare_ops.pop_back();
    return op;
}

void CScriptEngine::GiveBackOps(std::vector<std::unique_ptr<CScriptOp>>& ops) {
    for (auto& op : ops) {
        if (v_spare_ops.size() >= kMaxSpareOps) break;
        op->Reset();
        v_spare_ops.push_back(std::move(op));
    }
    ops.clear();
}

int CScriptEngine::NewScript() {
    if (!account.Take(ScriptRow::Scripts)) return -1;
    size_t slot = v_scripts.size();
    if (!v_free_slots.empty()) {
        slot = size_t(v_free_slots.back());
        v_free_slots.pop_back();
    }
    auto script = std::make_unique<CScript>();
    script->i_index = int32_t(slot);
    script->u_serial = ++u_last_script_serial;
    script->p_account = &account;
    script->u_next_wait_serial = NewWaitSerial();
    if (CScript* maker = account.p_at_work) {
        CScript* payer = PayerOf(*maker);
        if (!payer) payer = maker;
        script->i_payer = payer->i_index;
        script->u_payer_serial = payer->u_serial;
        script->u_payer_rests = payer->u_rests;
    }
    if (slot == v_scripts.size())
        v_scripts.push_back(std::move(script));
    else
        v_scripts[slot] = std::move(script);
    return int(slot);
}

CScript* CScriptEngine::GetScript(int index) {
    if (index < 0 || size_t(index) >= v_scripts.size()) {
        LogError("GetScript: Script %d is out of range.", index);
        return nullptr;
    }
    if (!v_scripts[size_t(index)]) {
        LogError("GetScript returning inactive script %d.", index);
        return nullptr;
    }
    return v_scripts[size_t(index)].get();
}

bool CScriptEngine::CheckScript(int index) {
    if (index < 0 || size_t(index) >= v_scripts.size()) {
        LogError("Script %d does not exist.", index);
        return false;
    }
    if (!IsScriptActive(index)) {
        LogError("Script %d is not active.", index);
        return false;
    }
    return true;
}

bool CScriptEngine::RunFunction(int index, const char* name) {
    if (!CheckScript(index)) return false;
    CScript* script = v_scripts[size_t(index)].get();
    const int function = script->FindFunction(name);
    if (function == -1) {
        LogError("Unable to locate function %s in script %s.", name, script->st_path);
        return true;
    }
    const CScript::OwedRun run{function, 0, true};
    if (!script->v_owed.empty())
        AskRun(script, run, name);
    else
        StartRun(script, run);
    return true;
}

void CScriptEngine::AskRun(CScript* script, const CScript::OwedRun& run, const char* name) {
    char holder[320];
    std::snprintf(holder, sizeof holder, "Script %s, asked to run %s while it owes work,", script->st_path,
                  name ? name : "?");
    if (!account.TakeEach(ScriptRow::OwedRuns, int64_t(script->v_owed.size()), holder, &script->b_owed_refused_said))
        return;
    OweRun(script, run, OwedKind::Stopped, true);
}

int64_t CScriptEngine::StepWorkLeft() const {
    const int64_t step = budget.i_step_ops - account.StepWork();
    const int64_t frame = budget.i_frame_ops - account.FrameWork();
    const int64_t left = step < frame ? step : frame;
    return left > 0 ? left : 0;
}

int64_t CScriptEngine::FreshRunShare() const {
    const int64_t left = StepWorkLeft();
    if (left <= 0) return 0;
    // A burst leaves the step's last part to the floors of the runs that come after it.
    int64_t share = left - budget.i_floor_reserve_ops;
    if (share < budget.i_floor_ops) share = budget.i_floor_ops < left ? budget.i_floor_ops : left;
    if (share <= 0) share = left;
    return share < budget.i_run_ops ? share : budget.i_run_ops;
}

CScript* CScriptEngine::PayerOf(CScript& script) {
    if (script.i_payer < 0) return nullptr;
    CScript* payer = FindScript(script.i_payer);
    if (!payer || payer->u_serial != script.u_payer_serial || payer->u_rests != script.u_payer_rests) {
        script.i_payer = -1;  // the maker has rested or gone: on its own for good
        return nullptr;
    }
    return payer;
}

void CScriptEngine::GiveStepShare(CScript* script) {
    CScript* payer = PayerOf(*script);
    if (script->u_budget_step == u_step && !payer) return;
    if (script->u_budget_step != u_step) {
        script->u_budget_step = u_step;
        script->i_own_ops_at_step = script->i_own_ops;
        script->i_paid_work_at_step = script->i_paid_work;
    }
    int64_t share = FreshRunShare();
    if (payer) {
        // What its maker has left of its own share in this step, and nothing when the maker
        // has not run in it yet.
        const int64_t left = payer->u_budget_step == u_step && payer->i_ops_left > 0 ? payer->i_ops_left : 0;
        if (left < share) share = left;
    }
    script->i_ops_left = script->i_ops_given = share;
}

void CScriptEngine::PayBack(CScript* payer, int64_t spent) {
    if (!payer || spent <= 0) return;
    payer->i_ops_left -= spent;
    payer->i_paid_work += spent;
}

void CScriptEngine::StartRun(CScript* script, const CScript::OwedRun& run) {
    if (!script->v_owed.empty()) {
        OweRun(script, run);
        return;
    }
    GiveStepShare(script);
    CScript* payer = PayerOf(*script);
    // No run takes more than one starting now may, whatever its share still holds: the shares
    // given in a step never add up past the step's bound.
    int64_t now = FreshRunShare();
    if (payer) {
        const int64_t left = payer->u_budget_step == u_step && payer->i_ops_left > 0 ? payer->i_ops_left : 0;
        if (left < now) now = left;
    }
    if (script->i_ops_left <= 0 || now <= 0) {
        // For want of the step's work it is put off to the next step's start; a script that
        // spent its own share, or a maker's making while its maker is busy, owes it.
        const bool put_off = !payer && now <= 0 && (script->i_ops_left > 0 || script->i_ops_given <= 0);
        OweRun(script, run, put_off ? OwedKind::PutOff : OwedKind::Stopped);
        return;
    }
    if (script->i_ops_left > now) script->i_ops_left = now;
    const int32_t index = script->i_index;
    const int64_t left_before = script->i_ops_left;
    script->Go(run);
    if (FindScript(index) != script) return;  // killed by its own run
    if (payer && FindScript(script->i_payer) == payer) PayBack(payer, left_before - script->i_ops_left);
    FinishIfEnded(script);
}

void CScriptEngine::OweRun(CScript* script, const CScript::OwedRun& run, OwedKind kind, bool taken) {
    // Stops and what is put off are never refused (a script has one of each at most): they are
    // the rest of a run already under way.
    if (!taken) account.Hold(ScriptRow::OwedRuns);
    if (script->b_doing_owed) {
        // Stopped while going on with owed work: this comes before what was owed after that.
        const size_t at = script->u_owed_insert < script->v_owed.size() ? script->u_owed_insert : script->v_owed.size();
        script->v_owed.insert(script->v_owed.begin() + std::ptrdiff_t(at), run);
        script->u_owed_insert = at + 1;
        return;
    }
    const bool first = script->v_owed.empty();
    script->v_owed.push_back(run);
    if (first) {
        script->u_owed_serial = ++u_last_owed_serial;
        script->b_put_off = kind == OwedKind::PutOff;
        (script->b_put_off ? v_put_off_queue : v_owed_queue).push_back(OwedEntry{script->i_index, script->u_owed_serial});
    }
}

void CScriptEngine::DropOwed(CScript* script) {
    account.Give(ScriptRow::OwedRuns, int64_t(script->v_owed.size()));
    script->v_owed.clear();
    script->b_owed_refused_said = false;
}

bool CScriptEngine::DoOwedWork(CScript* script) {
    const int32_t index = script->i_index;
    while (!script->v_owed.empty()) {
        if (script->i_ops_left <= 0) return false;
        const CScript::OwedRun run = script->v_owed.front();
        script->v_owed.pop_front();
        account.Give(ScriptRow::OwedRuns);
        if (script->v_owed.empty()) script->b_owed_refused_said = false;
        script->b_doing_owed = true;
        script->u_owed_insert = 0;
        script->Go(run);
        if (FindScript(index) != script) return true;  // killed by its own run
        script->b_doing_owed = false;
        // Stopped again, or asked for a run of its own: it goes on after the others.
        if (script->u_owed_insert > 0) return false;
    }
    FinishIfEnded(script);
    return true;
}

bool CScriptEngine::FinishIfEnded(CScript* script) {
    if (!script->b_ending || !script->v_owed.empty() || script->i_run_depth > 0) return false;
    DeleteNow(script->i_index, nullptr);
    return true;
}

void CScriptEngine::GiveOwedShare(CScript* script, int64_t share) {
    if (script->u_budget_step != u_step) {
        script->i_own_ops_at_step = script->i_own_ops;
        script->i_paid_work_at_step = script->i_paid_work;
    }
    script->u_budget_step = u_step;
    script->i_ops_left = script->i_ops_given = share;
}

void CScriptEngine::RunPutOff(int64_t keep) {
    std::deque<OwedEntry> queue;
    queue.swap(v_put_off_queue);
    std::deque<OwedEntry> waiting;
    const int64_t floor = budget.i_floor_ops > 0 ? budget.i_floor_ops : 1;
    for (const OwedEntry& entry : queue) {
        CScript* script = FindScript(entry.i_script);
        if (!script || script->u_owed_serial != entry.u_serial || script->v_owed.empty()) continue;
        if (StepWorkLeft() <= keep) {
            waiting.push_back(entry);
            continue;
        }
        GiveOwedShare(script, floor);
        if (DoOwedWork(script)) continue;
        if (FindScript(entry.i_script) != script || script->v_owed.empty()) continue;
        // More than a floor's worth: it goes on with the runs the budget stopped.
        script->u_owed_serial = ++u_last_owed_serial;
        script->b_put_off = false;
        v_owed_queue.push_back(OwedEntry{entry.i_script, script->u_owed_serial});
    }
    // Those still put off go first again, before the runs put off in the meantime.
    waiting.insert(waiting.end(), v_put_off_queue.begin(), v_put_off_queue.end());
    v_put_off_queue.swap(waiting);
}

void CScriptEngine::RunOwed(int64_t pool) {
    std::deque<OwedEntry> queue;
    queue.swap(v_owed_queue);
    // Only the scripts that pay for themselves share the pool: a maker's makings take what it
    // leaves, so a maker of many scripts that never wait keeps its pace however many there are.
    size_t sharing = 0;
    for (const OwedEntry& entry : queue) {
        CScript* script = FindScript(entry.i_script);
        if (script && script->u_owed_serial == entry.u_serial && !script->v_owed.empty() && !PayerOf(*script))
            ++sharing;
    }
    std::deque<OwedEntry> waiting;
    std::vector<OwedEntry> makings;
    const int64_t started = account.i_work_done;
    for (const OwedEntry& entry : queue) {
        CScript* script = FindScript(entry.i_script);
        if (!script || script->u_owed_serial != entry.u_serial || script->v_owed.empty()) continue;
        if (PayerOf(*script)) {
            makings.push_back(entry);
            continue;
        }
        const int64_t left = pool - (account.i_work_done - started);
        if (left <= 0 || StepWorkLeft() <= 0) {
            waiting.push_back(entry);
            if (sharing > 0) --sharing;
            continue;
        }
        int64_t share = left / int64_t(sharing > 0 ? sharing : 1);
        if (sharing > 0) --sharing;
        if (share < budget.i_floor_ops) share = budget.i_floor_ops;
        if (share > budget.i_run_ops) share = budget.i_run_ops;
        GiveOwedShare(script, share);
        if (DoOwedWork(script)) continue;
        if (FindScript(entry.i_script) != script || script->v_owed.empty()) continue;
        script->u_owed_serial = ++u_last_owed_serial;
        v_owed_queue.push_back(OwedEntry{entry.i_script, script->u_owed_serial});
    }
    for (const OwedEntry& entry : makings) {
        CScript* script = FindScript(entry.i_script);
        if (!script || script->u_owed_serial != entry.u_serial || script->v_owed.empty()) continue;
        CScript* payer = PayerOf(*script);
        // A maker that has rested meanwhile leaves its makings to share the pool from the next step.
        const int64_t left = payer && payer->u_budget_step == u_step ? payer->i_ops_left : 0;
        if (left <= 0 || StepWorkLeft() <= 0) {
            waiting.push_back(entry);
            continue;
        }
        GiveOwedShare(script, left);
        const int64_t spent_before = script->Paid();
        const bool done = DoOwedWork(script);
        if (payer && FindScript(entry.i_script) == script) PayBack(payer, script->Paid() - spent_before);
        if (done) continue;
        if (FindScript(entry.i_script) != script || script->v_owed.empty()) continue;
        script->u_owed_serial = ++u_last_owed_serial;
        v_owed_queue.push_back(OwedEntry{entry.i_script, script->u_owed_serial});
    }
    // Those that had no turn go first at the next step, before the ones that had theirs.
    waiting.insert(waiting.end(), v_owed_queue.begin(), v_owed_queue.end());
    v_owed_queue.swap(waiting);
}

void CScriptEngine::BeginStep() {
    ++u_step;
    account.i_step_start_work = account.i_work_done;
    account.NewStep();
    // The pool leaves the step's last part to the floors, as a burst does.
    const int64_t room = StepWorkLeft() - budget.i_floor_reserve_ops;
    const int64_t pool = room <= 0 ? 0 : budget.i_resume_ops < room ? budget.i_resume_ops : room;
    // The runs put off go first, but leave the pool to the runs that owe.
    RunPutOff(pool);
    RunOwed(pool < StepWorkLeft() ? pool : StepWorkLeft());
}

void CScriptEngine::DeleteScript(int index) {
    if (index < 0 || size_t(index) >= v_scripts.size() || !v_scripts[size_t(index)]) return;
    DropOwed(v_scripts[size_t(index)].get());
    v_scripts[size_t(index)].reset();
    v_free_slots.push_back(int32_t(index));
    account.Give(ScriptRow::Scripts);
    // Parsed code names script 0's variables and functions; a new script 0 has other ones.
    if (index == 0) code_cache.Clear();
}

void CScriptEngine::DeleteNow(int index, const char* cut) {
    CScript* script = FindScript(index);
    if (!script) return;
    if (cut)
        LogError("The ONKILL of script %s did not finish: %s; the script goes without the rest of it.",
                 script->st_path, cut);
    if (script->i_run_depth > 0) {
        // One of its functions is running (a native it called killed it): delete it when the
        // run unwinds, and let nothing resume it meanwhile.
        script->b_kill_pending = true;
        script->b_waiting = false;
        DropOwed(script);
        return;
    }
    DeleteScript(index);
}

void CScriptEngine::KillScript(int index) {
    const CScript* script = FindScript(index);
    DeleteNow(index, script && script->b_ending && !script->v_owed.empty() ? "the script was killed first" : nullptr);
}

void CScriptEngine::EndScript(int index) {
    CScript* script = FindScript(index);
    if (!script || script->b_ending) return;
    // Whatever it still owed ends with it; ONKILL runs on its own, as the last run it makes.
    DropOwed(script);
    script->b_waiting = false;
    script->b_ending = true;
    script->i_paid_at_rest = script->Paid();
    const int function = script->FindFunction("ONKILL");
    if (function == -1) {
        LogError("Unable to locate function %s in script %s.", "ONKILL", script->st_path);
    } else {
        StartRun(script, CScript::OwedRun{function, 0, true});
        if (FindScript(index) != script) return;
    }
    FinishIfEnded(script);
}

void CScriptEngine::KillAllScripts() {
    // An ONKILL still owed has a last floor's worth to finish in: most have little left.
    const int64_t floor = budget.i_floor_ops > 0 ? budget.i_floor_ops : 1;
    for (size_t k = 0; k < v_scripts.size(); ++k) {
        CScript* script = v_scripts[k].get();
        if (!script || !script->b_ending || script->v_owed.empty() || script->i_run_depth > 0) continue;
        GiveOwedShare(script, floor);
        DoOwedWork(script);
    }
    size_t cut = 0;
    std::string first;
    for (size_t k = 0; k < v_scripts.size(); ++k) {
        CScript* script = v_scripts[k].get();
        if (script && script->b_ending && !script->v_owed.empty() && cut++ == 0) first = script->st_path;
        DeleteNow(int(k), nullptr);
    }
    if (cut > 0)
        LogError("The ONKILL of %zu script%s (%s%s) did not finish before the scripts were all stopped; %s without the "
                 "rest of it.",
                 cut, cut == 1 ? "" : "s", first.c_str(), cut == 1 ? "" : " and others", cut == 1 ? "it goes" : "they go");
}

int CScriptEngine::GetParmCount(int script, int function) {
    CScriptFunction* f = FindFunction(script, function);
    return f ? f->GetParmCount() : 0;
}

bool CScriptEngine::SaveScriptVars(int index, FILE* file) {
    CScript* script = GetScript(index);
    return script && file && script->SaveVars(file);
}

bool CScriptEngine::LoadScriptVars(int index, FILE* file) {
    CScript* script = GetScript(index);
    return script && file && script->LoadVars(file);
}

bool CScriptEngine::OpenResourceZip(const char* path) { return zip_resource.Open(path); }

int CScriptEngine::CountActiveScripts() const {
    int n = 0;
    for (const auto& s : v_scripts)
        if (s) ++n;
    return n;
}

void CScriptEngine::LogScripts() const {
    int n = 0;
    for (const auto& s : v_scripts)
        if (s) LogMsg("Script %d is %s.", ++n, s->st_path);
}

namespace {

// One line of a script file as the parser takes it: cut after its statement.
void ParseScriptLine(CScriptParse& parse, std::u16string& buffer, const char16_t* text) {
    buffer.assign(text);
    // A script loaded for a running one (a scripted thing made) is work done for it.
    ScriptChargeWork(kScriptOpsPerLineParsed);
    ScriptChargeBytes(buffer.size() * sizeof(char16_t));
    CutScriptLine(buffer);
    parse.ParseLine(buffer.data());
}

}  // namespace

bool CScriptEngine::StartParse(CScriptParse& parse, const char* path, int index) {
    CScript* script = GetScript(index);
    if (!script) return false;
    if (script->p_code->b_shared) {
        LogError("%s is not parsed into script %s, whose code other scripts share.", path, script->st_path);
        return false;
    }
    CopyText(script->st_path, sizeof script->st_path, path);
    parse.Init();
    parse.i_parse_script = index;
    parse.p_engine = this;
    return true;
}

namespace {

// The ops of every function parsed made ready to be decoded by each script that runs them.
void CompleteOps(CScriptCode& code) {
    for (const auto& function : code.v_functions)
        for (const auto& op : function->v_ops) CompleteScriptOp(*op);
}

// Where a script file on disk was read from, one name for each file however the path spells it.
std::string DiskSource(const std::string& path) {
    const std::string system = platform::SystemPath(path);
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(system, error);
    return "file:" + (error ? system : canonical.string());
}

}  // namespace

void CScriptEngine::ParseLines(const std::vector<std::u16string>& lines, const char* path, int index) {
    CScriptParse parse;
    if (!StartParse(parse, path, index)) return;
    std::u16string line;
    for (const auto& text : lines) ParseScriptLine(parse, line, text.c_str());
    CompleteOps(*GetScript(index)->p_code);
}

bool CScriptEngine::RunCachedCode(CScript& script, const std::string& source, const CTextParse& reader,
                                  const char* path, bool* refused) {
    if (script.p_code->b_shared || !script.Functions().empty()) return false;
    std::shared_ptr<CScriptCode> code = code_cache.Find(source, reader.p_data, reader.ByteCount(), script);
    if (!code) return false;
    // The text read and compared, and the variables made; the parse is not paid again. The
    // variables are taken from the account whole before any is made: a copy the account
    // refuses makes none.
    ScriptChargeWork(int64_t(reader.ByteCount() / kScriptFileBytesPerOp));
    const int64_t vars = int64_t(code->v_vars.size() - code->u_vars_before);
    if (!account.Take(ScriptRow::Variables, vars)) {
        *refused = true;
        return false;
    }
    CopyText(script.st_path, sizeof script.st_path, path);
    script.v_function_runs.clear();
    script.p_code = std::move(code);
    const CScriptCode& shared = *script.p_code;
    for (size_t k = shared.u_vars_before; k < shared.v_vars.size(); ++k)
        script.EnterVar(shared.v_vars[k].st_name, shared.v_vars[k].i_type);
    shared.parse_log.Repeat(script.st_path);
    return true;
}

void CScriptEngine::ShareParsedCode(CScript& script, std::string source, const CTextParse& reader,
                                    size_t vars_before) {
    CScriptCode& code = *script.p_code;
    code.b_shared = true;
    code.st_source = std::move(source);
    code.v_text.assign(reader.p_data, reader.p_data + reader.ByteCount());
    code.u_vars_before = vars_before;
    code.v_vars.clear();
    code.v_vars.reserve(script.v_vars.size());
    for (const auto& var : script.v_vars) {
        CScriptCode::VarDecl decl{};
        std::memcpy(decl.st_name, var->st_name, sizeof decl.st_name);
        decl.i_type = var->i_type;
        code.v_vars.push_back(decl);
    }
    code_cache.Keep(script.p_code);
}

int CScriptEngine::LoadScript(const char* path, int index) {
    if (!path || !GetScript(index)) return -1;
    CTextParse reader(kMaxScriptFileBytes);
    bool read = false;
    std::string source;
    if (FileExistsOnDisk(path)) {
        if (!reader.Open(path)) {
            LogError("Unable to parse file %s.", path);
            return -1;
        }
        read = true;
        source = DiskSource(path);
    } else if (zip_resource.IsOpen() && zip_resource.FileExists(path)) {
        read = reader.OpenFromArchive(&zip_resource, path);
        source = std::string("resource:") + path;
    } else {
        // Whole, however long the game's directory is.
        const std::string joined = std::string(GetExeDirCached()) + path;
        if (FileExistsOnDisk(joined.c_str())) {
            if (!reader.Open(joined.c_str())) {
                LogError("Unable to parse file %s.", joined.c_str());
                return -1;
            }
            read = true;
            source = DiskSource(joined);
        } else if (zip_main.IsOpen()) {
            if (!zip_main.FileExists(path)) {
                LogError("Unable to find file %s. in even the main dir resource zip", path);
                return -1;
            }
            read = reader.OpenFromArchive(&zip_main, path);
            source = std::string("main:") + path;
        }
    }
    if (!read || !reader.b_unicode) {
        LogError("Error in %s. File not found or file is not unicode.", path);
        return -1;
    }
    ScriptChargeWork(kScriptOpsPerFileOpened);  // its lines charge as they are parsed
    CScript* script = GetScript(index);
    bool refused = false;
    if (RunCachedCode(*script, source, reader, path, &refused)) return index;
    if (refused) return -1;  // the account's line says why
    // Only code parsed whole into a fresh script is shared, and only code whose every name was
    // found: what a missing name resolves to depends on what script 0 holds when it is parsed.
    const bool fresh = script->Functions().empty() && !script->p_code->b_shared;
    const size_t vars_before = script->v_vars.size();
    // Line by line from the reader: the file is in memory once, as the reader holds it.
    CScriptParse parse;
    if (!StartParse(parse, path, index)) return -1;
    ScriptParseLog parse_log;
    parse_log.st_path = GetScript(index)->st_path;  // as the parse's lines name it
    const uint64_t refusals = account.Refusals(ScriptRow::Variables);
    {
        CScriptParseRecorder recording(&parse_log);
        std::u16string buffer;
        const char16_t* line = nullptr;
        while (reader.GetLineW(&line) && line && account.Refusals(ScriptRow::Variables) == refusals)
            ParseScriptLine(parse, buffer, line);
    }
    ++u_files_parsed;
    script = GetScript(index);
    if (!script) return -1;
    // A script that lacks some of its variables would run against others: it is not loaded.
    if (account.Refusals(ScriptRow::Variables) != refusals) return -1;
    CompleteOps(*script->p_code);
    if (fresh && !parse.b_name_missing) {
        script->p_code->parse_log = std::move(parse_log);
        ShareParsedCode(*script, std::move(source), reader, vars_before);
    }
    return index;
}
