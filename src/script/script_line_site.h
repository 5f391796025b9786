#pragma once
// A line of a script at work, for the length of what the interpreter does for it: an
// assignment, a comparison, a goto, a call and the native it calls. An error logged meanwhile
// names only what went wrong ("Don't know how to SET int to a wchar.", "EntSetXY> first parm -5
// is invalid."); once the line's work is done, one more error line says which script and line
// it was, in the form the script reader uses: "(File: mod\mymod\script\init.c - Line 12)". A
// line that runs script lines of its own (a call of a script function, EntRunFunction) has the
// errors of those named by their own lines, and only by them. Every line written meanwhile is
// charged to the script at work, and the same error from one script line is written only so
// often in a step (see CScriptAccount::AdmitLine).
#include <cstdint>

#include "shell/log.h"

class CScriptEngine;

class CScriptLineSite : public CLogListener {
public:
    CScriptLineSite(CScriptEngine* engine, const char* script_path, int32_t line);
    ~CScriptLineSite() override;
    CScriptLineSite(const CScriptLineSite&) = delete;
    CScriptLineSite& operator=(const CScriptLineSite&) = delete;

    void OnLogLine(LogKind kind, const char* text, const char* line) override;
    bool AdmitLine(LogKind kind, const char* text) override;

    // While false, errors pass without being placed: a script's own LogError line is the mod
    // maker's message, which says what it means.
    bool b_placing = true;

private:
    CScriptEngine* p_engine;
    CScriptLineSite* p_outer;
    // The listener the program had before the first site (the console, a tool's printer).
    CLogListener* p_listener;
    const char* st_script_path;
    int32_t i_line;
    bool b_error = false;
};
