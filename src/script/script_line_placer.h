#pragma once
// The log's listener while script lines are at work (see CScriptLineSite): it marks the
// innermost line with each error logged, and passes every line on to the listener the program
// had before (the console, a tool's printer). The engine has one, put in place when its
// outermost line starts and taken away when that line ends, so that a line inside another
// opens and closes with a few stores.
#include "shell/log.h"

class CScriptLineSite;

class CScriptLinePlacer : public CLogListener {
public:
    void OnLogLine(LogKind kind, const char* text, const char* line) override;
    // The innermost line's say.
    bool AdmitLine(LogKind kind, const char* text) override;

    // The listener before the outermost line, and the innermost line at work (null when none is).
    CLogListener* p_listener = nullptr;
    CScriptLineSite* p_site = nullptr;
};
