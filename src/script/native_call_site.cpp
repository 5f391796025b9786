/*
 * Keeps a chain of call sites through the constructor and destructor. Each new site becomes both
 * the engine's current call and the log listener. Errors are marked and passed straight to the
 * listener from before the first site.
 */
#include "script/native_call_site.h"

#include "script/script_engine.h"
#include "shell/app_context.h"

CNativeCallSite::CNativeCallSite(CScriptEngine* engine, const char* script_path, int32_t line)
    : p_engine(engine),
      p_outer(engine->p_native_call),
      p_listener(p_outer ? p_outer->p_listener : g_app.p_log_listener),
      st_script_path(script_path),
      i_line(line) {
    engine->p_native_call = this;
    g_app.p_log_listener = this;
}

CNativeCallSite::~CNativeCallSite() {
    // The line goes past the outer call sites: it names this call, not theirs.
    g_app.p_log_listener = p_listener;
    // Logged only when the native logged an error during the call.
    if (b_error) LogError("(File: %s - Line %d)", st_script_path, int(i_line));
    // Hands logging back to the outer call site, or to the first listener when there is none.
    g_app.p_log_listener = p_outer ? static_cast<CLogListener*>(p_outer) : p_listener;
    p_engine->p_native_call = p_outer;
}

void CNativeCallSite::OnLogLine(LogKind kind, const char* text, const char* line) {
    if (kind == LogKind::Error) b_error = true;
    // Forwards to the first listener, not the outer site, so an outer call is not marked by its
    // inner calls' errors.
    if (p_listener) p_listener->OnLogLine(kind, text, line);
}
