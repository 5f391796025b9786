#include "script_code_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "script/script.h"
#include "script/script_text.h"
#include "scriptlib/function_index.h"

namespace {

// The guide's word for a value type (the engine's own messages say "wchar" for a string).
const char* TypeWord(int type) {
    switch (type) {
    case VAR_INT: return "int";
    case VAR_FLOAT: return "float";
    case VAR_WCHAR: return "string";
    case VAR_VECTOR3: return "vector3";
    case VAR_WAIT: return "wait";
    default: return "none";
    }
}

// "a float", "an int".
std::string WithArticle(int type) { return std::string(type == VAR_INT ? "an " : "a ") + TypeWord(type); }

std::string Lower(const char* text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Narrow(const char16_t* text) {
    std::string out;
    ScriptNarrow(text, ScriptTextLength(text), out);
    return out;
}

// The op of the label a goto names, in the function; -1 for none.
int FindLabel(const CScriptFunction& function, const CScriptVarBase& name) {
    const char16_t* wanted = name.GetWString();
    if (!wanted) return -1;
    for (size_t k = 0; k < function.v_ops.size(); ++k) {
        const CScriptOp& op = *function.v_ops[k];
        if (op.i_kind == OPKIND_LABEL && op.Arg(0).i_type == VAR_WCHAR && ScriptTextEqual(op.Arg(0).GetWString(), wanted))
            return int(k);
    }
    return -1;
}

class CodeChecker {
public:
    CodeChecker(const CScript& script, const CScript& global) : script_(script), global_(global) {}

    std::vector<ScriptWarning> Run() {
        FindWaitingFunctions();
        for (const auto& function : script_.Functions()) {
            if (function->p_handler) continue;
            function_ = function.get();
            const bool on_create = std::strcmp(function->st_name, "ONCREATE") == 0;
            for (size_t k = 0; k < function->v_ops.size(); ++k) {
                const CScriptOp& op = *function->v_ops[k];
                if (op.i_op == OP_NOTHING && op.i_kind == OPKIND_STATEMENT) continue;
                if (on_create && WaitingCall(op)) WaitInOnCreate(op, k);
                if (op.i_kind == OPKIND_GOTO) Loop(k);
                if (op.i_kind == OPKIND_STATEMENT && op.HasTarget()) Assignment(op, k);
                if (op.i_kind == OPKIND_STATEMENT) Tokens(op, k);
            }
        }
        std::stable_sort(warnings_.begin(), warnings_.end(),
                         [](const ScriptWarning& a, const ScriptWarning& b) { return a.line < b.line; });
        return warnings_;
    }

private:
    int LineOf(size_t k) const { return k < function_->v_op_lines.size() ? function_->v_op_lines[k] : 0; }
    void Warn(size_t k, const std::string& text) { warnings_.push_back({LineOf(k), text}); }

    // The variable a reference names: the script's own or a global; null for any other value.
    const CScriptVar* Variable(const CScriptVarBase& value) const {
        if (value.i_type != VAR_DYNAMIC) return nullptr;
        if (value.i_value == kScriptSelf) return script_.GetVar(value.i_ref_var);
        if (value.i_value == 0) return global_.GetVar(value.i_ref_var);
        return nullptr;
    }
    int TypeOf(const CScriptVarBase& value) const {
        if (value.i_type != VAR_DYNAMIC) return value.i_type;
        const CScriptVar* var = Variable(value);
        return var ? var->i_type : VAR_NONE;
    }
    static const ScriptFunctionInfo* NativeInfo(const CScriptOp& op) {
        return op.p_callee && op.p_callee->p_handler ? FindScriptFunctionInfo(op.p_callee->st_name) : nullptr;
    }
    // The name a call is written with: a native's as registered, a function of the script's as
    // the reader keeps it.
    static std::string CalleeName(const CScriptOp& op) {
        if (const ScriptFunctionInfo* info = NativeInfo(op)) return info->name;
        return op.p_callee ? op.p_callee->st_name : "";
    }
    // The type of what the right side gives: a call's declared result (a function of the script
    // gives none), else the value's.
    int SourceType(const CScriptOp& op) const {
        if (op.p_callee) {
            const ScriptFunctionInfo* info = NativeInfo(op);
            return info ? int(info->result) : int(VAR_NONE);
        }
        return TypeOf(op.Arg(0));
    }

    // A call on a line of its own that suspends the script: a native that waits, or a function of
    // the script that does.
    bool WaitingCall(const CScriptOp& op) const {
        if (op.i_op != OP_CALL || op.HasTarget() || !op.p_callee) return false;
        if (const ScriptFunctionInfo* info = NativeInfo(op)) return info->result == VAR_WAIT;
        return waiting_.count(op.p_callee) > 0;
    }
    // Functions are called only from lines below them, so one pass in order finds every
    // function that waits, directly or through the functions it calls.
    void FindWaitingFunctions() {
        for (const auto& function : script_.Functions())
            for (const auto& op : function->v_ops)
                if (WaitingCall(*op)) {
                    waiting_.insert(function.get());
                    break;
                }
    }

    void WaitInOnCreate(const CScriptOp& op, size_t k) {
        const std::string name = CalleeName(op);
        const std::string what = NativeInfo(op) ? "a " + name + " in ONCREATE" : name + " waits, and a wait in ONCREATE";
        Warn(k, what + " is lost once MAIN waits: ONCREATE and MAIN run one after the other in the item's first "
                       "step, and a script has one wait at a time; keep ONCREATE to declarations and wait in MAIN");
    }

    // A goto back to a label of its function is a loop; one with no wait runs within one step.
    void Loop(size_t g) {
        const CScriptOp& jump = *function_->v_ops[g];
        const int l = FindLabel(*function_, jump.Arg(0));
        if (l < 0 || size_t(l) > g) return;
        bool exits = false, counts = false, acts = false;
        std::set<const CScriptVar*> compared, counted;
        for (size_t k = size_t(l); k <= g; ++k) {
            const CScriptOp& op = *function_->v_ops[k];
            if (WaitingCall(op)) return;
            if (op.i_kind == OPKIND_RETURN) exits = true;
            if (op.i_kind == OPKIND_GOTO) {
                const int to = FindLabel(*function_, op.Arg(0));
                if (to >= 0 && (to < l || size_t(to) > g)) exits = true;
            }
            if (op.i_kind == OPKIND_IF) {
                for (int a = 0; a < 2; ++a)
                    if (const CScriptVar* var = Variable(op.Arg(a))) compared.insert(var);
            }
            if (op.i_kind == OPKIND_STATEMENT && op.HasTarget() && op.i_op != OP_SET && !op.p_callee)
                if (const CScriptVar* var = Variable(op.Target())) counted.insert(var);
            if (op.i_kind == OPKIND_STATEMENT && op.p_callee && Acts(op)) acts = true;
        }
        for (const CScriptVar* var : compared) counts = counts || counted.count(var) > 0;
        const int label_line = LineOf(size_t(l));
        const std::string loop = "the loop from line " + std::to_string(label_line) + " back to this goto has no Wait";
        // A goto no deeper than its label is taken whatever the comparisons give.
        if (jump.i_depth <= function_->v_ops[size_t(l)]->i_depth && !exits) {
            Warn(g, loop + " and no way out (no return, no goto out of it): it takes every step's whole share of "
                           "work and slows the game for every script; put a Wait in it");
            return;
        }
        if (counts || acts) return;
        Warn(g, loop + ": it runs within one step, and nothing of the game changes until the step ends (a meter, "
                       "a position, a key, the time), so only a count of its own can end it; put a Wait in it");
    }

    // A call that changes the game or draws at random: what it compares may change meanwhile.
    static bool Acts(const CScriptOp& op) {
        const ScriptFunctionInfo* info = NativeInfo(op);
        if (!info) return true;  // a function of the script may do anything
        const std::string name = info->name;
        if (name == "LogMsg" || name == "LogError") return false;
        return info->result == VAR_NONE || name.rfind("Create", 0) == 0 || name.find("Random") != std::string::npos ||
               name.ends_with("Mod");
    }

    void Assignment(const CScriptOp& op, size_t k) {
        const CScriptVar* target = Variable(op.Target());
        if (!target) return;
        const int to = target->i_type;
        const int from = SourceType(op);
        const std::string name = Lower(target->st_name);
        const std::string given = op.p_callee ? CalleeName(op) + " gives " + (from == VAR_NONE ? "no value" : WithArticle(from))
                                              : "the value is " + WithArticle(from);
        const bool numbers = (to == VAR_INT || to == VAR_FLOAT) && (from == VAR_INT || from == VAR_FLOAT);
        if (op.i_op == OP_SET) {
            if (numbers || (to == from && (to == VAR_WCHAR || to == VAR_VECTOR3))) return;
            if (to == VAR_VECTOR3 && from != VAR_WCHAR)
                Warn(k, name + " is a vector3 and " + given + ": it becomes (0, 0, 0); make a vector with MakeVector3");
            else
                Warn(k, name + " is " + WithArticle(to) + " and " + given + ": the line is refused as it runs (\"Don't know how to SET ...\") and " + name +
                            " keeps its value");
            return;
        }
        const bool vectors = to == VAR_VECTOR3 && from == VAR_VECTOR3 && (op.i_op == OP_ADD || op.i_op == OP_SUBTRACT);
        if (numbers || vectors) return;
        Warn(k, name + " is " + WithArticle(to) + " and " + given + ": the line is refused as it runs and " + name + " keeps its value (" +
                    (to == VAR_VECTOR3 && from == VAR_VECTOR3 ? "vectors are only added and taken away"
                                                              : "+=, -=, *= and /= work on numbers") + ")");
    }

    // Text is expanded when a call is given it (a literal or a variable that holds it): each
    // $name$ must name a variable of the script or a global by then.
    void Tokens(const CScriptOp& op, size_t k) {
        for (int a = 0; a < op.ArgCount(); ++a) {
            const char16_t* text = op.Arg(a).GetWString();
            if (!text) continue;
            for (const std::string& name : UnknownTokens(text))
                Warn(k, "$" + name + "$ names no variable of this script and no global: the call that is given it "
                                     "logs \"Unable to find string token " + name +
                            "\" and puts nothing there (write $$ for a dollar sign)");
        }
    }

    // As the expansion reads the text: \\, \n and \" are two units, $$ a dollar sign, and a
    // token runs from a $ to the next $ (or the end).
    std::vector<std::string> UnknownTokens(const char16_t* p) const {
        std::vector<std::string> unknown;
        while (*p) {
            if (*p == u'\\' && (p[1] == u'\\' || p[1] == u'n' || p[1] == u'"')) {
                p += 2;
            } else if (*p == u'$' && p[1] == u'$') {
                p += 2;
            } else if (*p == u'$') {
                const char16_t* name = p + 1;
                const char16_t* end = name;
                while (*end && *end != u'$') ++end;
                const size_t length = size_t(end - name);
                if (script_.FindVarW(name, length) < 0 && global_.FindVarW(name, length) < 0)
                    unknown.push_back(Narrow(std::u16string(name, length).c_str()));
                p = *end ? end + 1 : end;
            } else {
                ++p;
            }
        }
        return unknown;
    }

    const CScript& script_;
    const CScript& global_;
    const CScriptFunction* function_ = nullptr;
    std::set<const CScriptFunction*> waiting_;
    std::vector<ScriptWarning> warnings_;
};

}  // namespace

std::vector<ScriptWarning> CheckScriptCode(const CScript& script, const CScript& global) {
    return CodeChecker(script, global).Run();
}
