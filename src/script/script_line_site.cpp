#include "script/script_line_site.h"

#include <cstdio>

#include "script/script_engine.h"
#include "shell/app_context.h"

CScriptLineSite::CScriptLineSite(CScriptEngine* engine, const char* script_path, int32_t line)
    : p_engine(engine),
      p_outer(engine->p_line_site),
      p_listener(p_outer ? p_outer->p_listener : g_app.p_log_listener),
      st_script_path(script_path),
      i_line(line) {
    engine->p_line_site = this;
    g_app.p_log_listener = this;
}

CScriptLineSite::~CScriptLineSite() {
    // The line goes past the outer sites: it names this line, not theirs.
    g_app.p_log_listener = p_listener;
    if (b_error) {
        char place[320];
        const int length = std::snprintf(place, sizeof place, "(File: %s - Line %d)", st_script_path, int(i_line));
        p_engine->account.ChargeLine(length > 0 ? size_t(length) : 0);
        LogError("%s", place);
    }
    g_app.p_log_listener = p_outer ? static_cast<CLogListener*>(p_outer) : p_listener;
    p_engine->p_line_site = p_outer;
}

bool CScriptLineSite::AdmitLine(LogKind kind, const char* text) {
    if (!p_engine->account.AdmitLine(st_script_path, i_line, text, kind == LogKind::Error)) return false;
    return !p_listener || p_listener->AdmitLine(kind, text);
}

void CScriptLineSite::OnLogLine(LogKind kind, const char* text, const char* line) {
    if (kind == LogKind::Error && b_placing) b_error = true;
    if (p_listener) p_listener->OnLogLine(kind, text, line);
}
