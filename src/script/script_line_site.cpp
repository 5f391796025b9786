#include "script/script_line_site.h"

void CScriptLineSite::ReportLine() {
    g_app.p_log_listener = p_placer->p_listener;
    LogError("(File: %s - Line %d)", st_script_path, int(i_line));
    g_app.p_log_listener = p_placer;
}

void CScriptLinePlacer::OnLogLine(LogKind kind, const char* text, const char* line) {
    if (kind == LogKind::Error && p_site) p_site->MarkError();
    if (p_listener) p_listener->OnLogLine(kind, text, line);
}
