#pragma once
// What parsing a script file makes: its functions with their ops, their name table, and the
// names and types of the variables the ops refer to by index. Parsed once, it does not change,
// so every script loaded from one file runs one copy of it; what running changes (the values
// of variables, the wait, where calls return, the decoded steps) is each script's own.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script_function.h"
#include "script/script_parse_log.h"

class CScriptCode {
public:
    CScriptCode() = default;
    CScriptCode(const CScriptCode&) = delete;
    CScriptCode& operator=(const CScriptCode&) = delete;

    // Takes ownership of pass_vars (which may be null for no parameters). The new index, or -1.
    int AddFunction(const char* name, ScriptHandler handler, CScriptPassVars* pass_vars);
    // The name must already be upper-case.
    int FindFunction(const char* name) const;
    CScriptFunction* GetFunction(int index) const {
        return index >= 0 && size_t(index) < v_functions.size() ? v_functions[size_t(index)].get() : nullptr;
    }

    std::vector<std::unique_ptr<CScriptFunction>> v_functions;
    std::unordered_map<uint32_t, int32_t> map_function_hash;
    // The names behind hashes marked -1 (shared by several names), with their first index.
    std::unordered_map<std::string, int32_t> map_function_shared;

    // Set once other scripts may run it: nothing is added to it from then on.
    bool b_shared = false;
    // A shared code's identity: where its text was read (the archive or the file as resolved),
    // the text itself, and the variables of the script it was parsed into, in order: those
    // the script held before the parse (an owner's id) and those the parse declared.
    std::string st_source;
    std::vector<uint8_t> v_text;
    struct VarDecl {
        char st_name[32];
        int32_t i_type;
    };
    std::vector<VarDecl> v_vars;
    size_t u_vars_before = 0;
    // What the parse logged, said again by each load that runs the code without parsing.
    ScriptParseLog parse_log;
};
