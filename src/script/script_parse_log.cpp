/*
 * Keeps the lines logged during a script file's parse and logs them again for a later load. The
 * recorder stands in front of the app's listener while it lives and forwards each line on. Repeat
 * puts the new load's path in place of the parsed one.
 */
#include "script/script_parse_log.h"

#include "shell/app_context.h"

void ScriptParseLog::Repeat(const char* path) const {
    const std::string now = path ? path : "";
    for (const ScriptParseLine& line : v_lines) {
        std::string text = line.text;
        // Searching on from past the inserted path keeps a new path that contains the old one from
        // being replaced again.
        if (!st_path.empty() && now != st_path)
            for (size_t at = text.find(st_path); at != std::string::npos; at = text.find(st_path, at + now.size()))
                text.replace(at, st_path.size(), now);
        if (line.kind == LogKind::Error)
            LogError("%s", text.c_str());
        else
            LogMsg("%s", text.c_str());
    }
}

CScriptParseRecorder::CScriptParseRecorder(ScriptParseLog* log) : p_log(log), p_previous(g_app.p_log_listener) {
    g_app.p_log_listener = this;
}

CScriptParseRecorder::~CScriptParseRecorder() { g_app.p_log_listener = p_previous; }

void CScriptParseRecorder::OnLogLine(LogKind kind, const char* text, const char* line) {
    p_log->v_lines.push_back({kind, text});
    if (p_previous) p_previous->OnLogLine(kind, text, line);
}
