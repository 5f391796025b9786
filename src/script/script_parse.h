#pragma once
// The one-pass line parser of script files: functions, declarations and statements become the
// functions, variables and ops of one script. Nothing is reported to the caller; every error is
// logged with its location and the line yields no op or an op that does nothing.
#include <cstddef>
#include <cstdint>
#include <string>

class CScriptEngine;
class CScript;
class CScriptFunction;
class CScriptVarBase;
struct CScriptOp;

// The first unit of text in set that lies outside quotes; a double quote toggles quoting
// unless a backslash stands before it. Null when there is none.
const char16_t* FindFirstOutsideQuotes(const char16_t* text, const char16_t* set);
// Drops everything after the first ';' or ':' outside quotes (one statement per line).
void CutScriptLine(std::u16string& line);

class CScriptParse {
public:
    CScriptParse() { Init(); }
    void Init();
    // Parses one line; the text may be changed.
    void ParseLine(char16_t* line);
    const char* GetScriptName() const;
    // "(File: %s - Line %d)".
    const char* GetFileLine();

    int32_t i_line = 0;
    int32_t i_parse_script = -1;
    CScriptEngine* p_engine = nullptr;
    int32_t i_parse_function = -1;
    int32_t i_brace_depth = -1;
    // Whether a name was looked up and not found: such a parse depends on the names script 0
    // held at the time, not on the text alone.
    bool b_name_missing = false;

private:
    CScript* Script() const;
    CScriptFunction* Function() const;
    CScriptOp* NewOp();
    void ParseFunctionHeader(const char16_t* text);
    void ParseIf(const char16_t* text);
    bool ParseDeclaration(const char16_t* text);
    void ParseStatement(const char16_t* text);
    void ParseRightSide(CScriptOp& op, const char16_t* text);
    bool ParseArguments(CScriptOp& op, const char16_t* text, const CScriptFunction& callee);
    bool ParseValue(CScriptVarBase& out, const char16_t* text, size_t length);
    // A reference to the script's own variables names kScriptSelf, not the slot parsed into.
    bool FindVariable(const char16_t* name, size_t length, int* script, int* var);
    int ResolvedType(const CScriptVarBase& value) const;

    std::string location_;
    std::u16string text_buffer_;
};
