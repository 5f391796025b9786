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
//
// Every call a script makes opens one, so it is opened and closed inline; only the outermost
// puts the engine's placer (see CScriptLinePlacer) in the log's way.
#include <cstdint>

#include "script/script_engine.h"
#include "script/script_line_placer.h"
#include "shell/app_context.h"

class CScriptLineSite {
public:
    CScriptLineSite(CScriptEngine* engine, const char* script_path, int32_t line)
        : p_engine(engine), p_outer(engine->line_placer.p_site), st_script_path(script_path), i_line(line) {
        CScriptLinePlacer& placer = engine->line_placer;
        if (!p_outer) {
            placer.p_listener = g_app.p_log_listener;
            g_app.p_log_listener = &placer;
        }
        placer.p_site = this;
    }
    ~CScriptLineSite() {
        if (b_error) [[unlikely]]
            ReportLine();
        CScriptLinePlacer& placer = p_engine->line_placer;
        placer.p_site = p_outer;
        if (!p_outer) g_app.p_log_listener = placer.p_listener;
    }
    CScriptLineSite(const CScriptLineSite&) = delete;
    CScriptLineSite& operator=(const CScriptLineSite&) = delete;

    // An error was logged while this was the innermost line (and placing).
    void MarkError() {
        if (b_placing) b_error = true;
    }
    // Whether a line logged while this is the innermost line is written (see
    // CLogListener::AdmitLine).
    bool AdmitLine(LogKind kind, const char* text);

    // While false, errors pass without being placed: a script's own LogError line is the mod
    // maker's message, which says what it means.
    bool b_placing = true;

private:
    // The line that names this one, logged past the placer: it names this line, and no outer
    // one is marked by it.
    [[gnu::cold, gnu::noinline]] void ReportLine();

    CScriptEngine* p_engine;
    CScriptLineSite* p_outer;
    const char* st_script_path;
    int32_t i_line;
    bool b_error = false;
};
