/*
 * Writes the line that says where a script error happened, and decides which log lines are written
 * while script lines run. The placer hands each call to the innermost open line site, or to the
 * listener it replaced when no site is open.
 */
#include "script/script_line_site.h"

#include <cstdio>

void CScriptLineSite::ReportLine() {
    CScriptLinePlacer& placer = p_engine->line_placer;
    // The earlier listener takes the place line, so the placer marks no site with it. The line is
    // still charged to the account like any other line.
    g_app.p_log_listener = placer.p_listener;
    char place[320];
    const int length = std::snprintf(place, sizeof place, "(File: %s - Line %d)", st_script_path, int(i_line));
    p_engine->account.ChargeLine(length > 0 ? size_t(length) : 0);
    LogError("%s", place);
    g_app.p_log_listener = &placer;
}

bool CScriptLineSite::AdmitLine(LogKind kind, const char* text) {
    // The script account decides first. Only a line it admits is offered to the listener the
    // placer replaced.
    if (!p_engine->account.AdmitLine(st_script_path, i_line, text, kind == LogKind::Error)) return false;
    CLogListener* listener = p_engine->line_placer.p_listener;
    return !listener || listener->AdmitLine(kind, text);
}

void CScriptLinePlacer::OnLogLine(LogKind kind, const char* text, const char* line) {
    if (kind == LogKind::Error && p_site) p_site->MarkError();
    if (p_listener) p_listener->OnLogLine(kind, text, line);
}

bool CScriptLinePlacer::AdmitLine(LogKind kind, const char* text) {
    if (p_site) return p_site->AdmitLine(kind, text);
    return !p_listener || p_listener->AdmitLine(kind, text);
}
