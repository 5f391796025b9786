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
    size_t slot = 0;
    while (slot < v_scripts.size() && v_scripts[slot]) ++slot;
    auto script = std::make_unique<CScript>();
    script->i_index = int32_t(slot);
    script->u_next_wait_serial = NewWaitSerial();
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
    if (!v_scripts[size_t(index)]) {
        LogError("Script %d is not active.", index);
        return false;
    }
    return true;
}

bool CScriptEngine::RunFunction(int index, const char* name, RunWhen when) {
    if (!CheckScript(index)) return false;
    CScript* script = v_scripts[size_t(index)].get();
    if (when == RunWhen::InTurn && !script->v_owed.empty()) {
        const int function = script->FindFunction(name);
        if (function == -1) {
            LogError("Unable to locate function %s in script %s.", name, script->st_path);
        } else if (script->v_owed.size() >= kMaxOwedRuns) {
            owed_refused_log.Error("Script %s still owes %u runs stopped by the budget; the run of %s asked for "
                                   "now is refused.", script->st_path, unsigned(kMaxOwedRuns), name);
        } else {
            OweRun(script, CScript::OwedRun{function, 0, true});
        }
        return true;
    }
    CScriptPassVars pass_vars;
    script->RunFunctionByName(name, &pass_vars);
    return true;
}

int64_t CScriptEngine::StepWorkLeft() const {
    const int64_t step = budget.i_step_ops - (i_work_done - i_step_start_work);
    const int64_t frame = budget.i_frame_ops - (i_work_done - i_frame_start_work);
    const int64_t left = step < frame ? step : frame;
    return left > 0 ? left : 0;
}

int64_t CScriptEngine::FreshRunShare() const {
    int64_t share = StepWorkLeft();
    if (share < budget.i_floor_ops) share = budget.i_floor_ops;
    return share < budget.i_run_ops ? share : budget.i_run_ops;
}

void CScriptEngine::OweRun(CScript* script, const CScript::OwedRun& run) {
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
        v_owed_queue.push_back(OwedEntry{script->i_index, script->u_owed_serial});
    }
}

bool CScriptEngine::DoOwedWork(CScript* script) {
    const int32_t index = script->i_index;
    while (!script->v_owed.empty()) {
        if (script->i_ops_left <= 0) return false;
        const CScript::OwedRun run = script->v_owed.front();
        script->v_owed.pop_front();
        script->b_doing_owed = true;
        script->u_owed_insert = 0;
        if (CScriptFunction* function = script->GetFunction(run.i_function)) {
            if (run.b_fresh) {
                CScriptPassVars pass_vars;
                function->Run(script, &pass_vars, 0);
            } else {
                function->Run(script, nullptr, run.i_op);
            }
        }
        if (FindScript(index) != script) return true;  // killed by its own run
        script->b_doing_owed = false;
        // Stopped again: it goes on after the others.
        if (script->u_owed_insert > 0) return false;
    }
    return true;
}

void CScriptEngine::BeginStep() {
    ++u_step;
    i_step_start_work = i_work_done;
    // Only the entries there now: a script stopped again goes to the back for the next step.
    size_t count = v_owed_queue.size();
    const int64_t started = i_work_done;
    const int64_t pool = budget.i_resume_ops < StepWorkLeft() ? budget.i_resume_ops : StepWorkLeft();
    for (; count > 0; --count) {
        const int64_t left = pool - (i_work_done - started);
        if (left <= 0) break;
        const OwedEntry entry = v_owed_queue.front();
        v_owed_queue.pop_front();
        CScript* script = FindScript(entry.i_script);
        if (!script || script->u_owed_serial != entry.u_serial || script->v_owed.empty()) continue;
        int64_t share = left / int64_t(count);
        if (share < budget.i_floor_ops) share = budget.i_floor_ops;
        if (share > budget.i_run_ops) share = budget.i_run_ops;
        script->u_budget_step = u_step;
        script->i_ops_left = script->i_ops_given = share;
        script->i_own_ops_at_step = script->i_own_ops;
        script->i_paid_work_at_step = script->i_paid_work;
        if (DoOwedWork(script)) continue;
        if (FindScript(entry.i_script) != script || script->v_owed.empty()) continue;
        script->u_owed_serial = ++u_last_owed_serial;
        v_owed_queue.push_back(OwedEntry{entry.i_script, script->u_owed_serial});
    }
}

void CScriptEngine::DeleteScript(int index) {
    if (index < 0 || size_t(index) >= v_scripts.size()) return;
    v_scripts[size_t(index)].reset();
    // Parsed code names script 0's variables and functions; a new script 0 has other ones.
    if (index == 0) code_cache.Clear();
}

void CScriptEngine::KillScript(int index) {
    CScript* script = FindScript(index);
    if (!script) return;
    if (script->i_run_depth > 0) {
        // One of its functions is running (a native it called killed it): delete it when the
        // run unwinds, and let nothing resume it meanwhile.
        script->b_kill_pending = true;
        script->b_waiting = false;
        script->v_owed.clear();
        return;
    }
    DeleteScript(index);
}

void CScriptEngine::KillAllScripts() {
    for (size_t k = 0; k < v_scripts.size(); ++k) KillScript(int(k));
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
                                  const char* path) {
    if (script.p_code->b_shared || !script.Functions().empty()) return false;
    std::shared_ptr<CScriptCode> code = code_cache.Find(source, reader.p_data, reader.ByteCount(), script);
    if (!code) return false;
    // The text read and compared, and the variables made; the parse is not paid again.
    ScriptChargeWork(int64_t(reader.ByteCount() / kScriptFileBytesPerOp));
    CopyText(script.st_path, sizeof script.st_path, path);
    script.v_function_runs.clear();
    script.p_code = std::move(code);
    const CScriptCode& shared = *script.p_code;
    for (size_t k = shared.u_vars_before; k < shared.v_vars.size(); ++k) {
        ScriptChargeWork(kScriptOpsPerVarMade);
        script.AddVar(shared.v_vars[k].st_name, shared.v_vars[k].i_type);
    }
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
    if (RunCachedCode(*script, source, reader, path)) return index;
    // Only code parsed whole into a fresh script is shared, and only code whose every name was
    // found: what a missing name resolves to depends on what script 0 holds when it is parsed.
    const bool fresh = script->Functions().empty() && !script->p_code->b_shared;
    const size_t vars_before = script->v_vars.size();
    // Line by line from the reader: the file is in memory once, as the reader holds it.
    CScriptParse parse;
    if (!StartParse(parse, path, index)) return -1;
    ScriptParseLog parse_log;
    parse_log.st_path = GetScript(index)->st_path;  // as the parse's lines name it
    {
        CScriptParseRecorder recording(&parse_log);
        std::u16string buffer;
        const char16_t* line = nullptr;
        while (reader.GetLineW(&line) && line) ParseScriptLine(parse, buffer, line);
        ++u_files_parsed;
        script = GetScript(index);
        if (!script) return -1;
        CompleteOps(*script->p_code);
    }
    if (fresh && !parse.b_name_missing) {
        script->p_code->parse_log = std::move(parse_log);
        ShareParsedCode(*script, std::move(source), reader, vars_before);
    }
    return index;
}
