#pragma once
// The lines a script file's parse logs (its errors, its "Var %s already exists" lines), kept with
// the code it makes: a load that runs that code without parsing the file says them again, as a
// load that parsed it would, naming the path of its own load.
#include <string>
#include <vector>

#include "shell/log.h"

struct ScriptParseLine {
    LogKind kind;
    std::string text;
};

struct ScriptParseLog {
    // The path the lines name: the one the file was parsed from.
    std::string st_path;
    std::vector<ScriptParseLine> v_lines;

    // Logs the lines again for a load from `path`.
    void Repeat(const char* path) const;
};

// Keeps the lines logged while it lives (they still go wherever they went) in *log.
class CScriptParseRecorder : public CLogListener {
public:
    explicit CScriptParseRecorder(ScriptParseLog* log);
    ~CScriptParseRecorder() override;
    CScriptParseRecorder(const CScriptParseRecorder&) = delete;
    CScriptParseRecorder& operator=(const CScriptParseRecorder&) = delete;

    void OnLogLine(LogKind kind, const char* text, const char* line) override;

private:
    ScriptParseLog* p_log;
    CLogListener* p_previous;
};
