/*
 * Builds a parsed code's function table: v_functions holds each function, and the name tables hold
 * its name's hash, or the name itself when a hash is shared.
 */
#include "script/script_code.h"

#include "script/script_names.h"
#include "script/script_text.h"

int CScriptCode::AddFunction(const char* name, ScriptHandler handler, CScriptPassVars* pass_vars) {
    auto function = std::make_unique<CScriptFunction>();
    ScriptNameFromNarrow(name, function->st_name);
    function->p_handler = handler;
    // Only natives keep native_name; a parsed function has a null handler.
    if (handler) function->native_name = name;
    function->p_pass_vars.reset(pass_vars);
    // The index is the function's position in v_functions, taken before the push, so
    // GetFunction(index) returns it.
    function->i_index = int32_t(v_functions.size());
    const int index = function->i_index;
    v_functions.push_back(std::move(function));
    ScriptEnterName(map_function_hash, map_function_shared, v_functions, v_functions.back()->st_name, index, "Func");
    return index;
}

int CScriptCode::FindFunction(const char* name) const {
    return ScriptFindName(map_function_hash, map_function_shared, v_functions, name);
}
