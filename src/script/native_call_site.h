#pragma once
// A native called from a line of a script, for the length of the call. An error the native logs
// names only what went wrong ("EntSetXY> first parm -5 is invalid."); once the native returns,
// one more error line says which script and line made the call, in the form the script reader
// uses: "(File: mod\mymod\script\init.c - Line 12)". A native that runs script lines of its own
// (EntRunFunction) has its inner calls named by their own lines, and only by them.
#include <cstdint>

#include "shell/log.h"

class CScriptEngine;

class CNativeCallSite : public CLogListener {
public:
    CNativeCallSite(CScriptEngine* engine, const char* script_path, int32_t line);
    ~CNativeCallSite() override;
    CNativeCallSite(const CNativeCallSite&) = delete;
    CNativeCallSite& operator=(const CNativeCallSite&) = delete;

    void OnLogLine(LogKind kind, const char* text, const char* line) override;

private:
    CScriptEngine* p_engine;
    CNativeCallSite* p_outer;
    // The listener the program had before the first call site (the console, a tool's printer).
    CLogListener* p_listener;
    const char* st_script_path;
    int32_t i_line;
    bool b_error = false;
};
