#pragma once
// Shared fixture of the script tests: a fresh engine, log capture, a test clock, and UTF-16
// script files written into a temporary directory.
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "script/script_engine.h"
#include "script/script_owner.h"
#include "support/log_capture.h"
#include "support/utf16_file.h"

class ScriptTest {
public:
    ScriptTest();
    ~ScriptTest();

    // Writes the script (lines separated by '\n' in the source) and loads it into an owner.
    CScriptOwner& Load(const std::string& text, int id = 7);
    std::string WriteScript(const std::string& name, const std::string& text);
    // Steps the owner n times, advancing the clock 10 ms before each step.
    void Step(int n = 1);
    // Every log text in order, "MSG: " or "ERR: " first.
    std::vector<std::string> Log() const;
    std::vector<std::string> Messages() const { return log.messages; }
    std::vector<std::string> Errors() const { return log.errors; }
    void ClearLog();

    LogCapture log;
    platform::TestClock clock;
    platform::ScopedClock scoped_clock{&clock};
    std::unique_ptr<CScriptEngine> engine;
    std::unique_ptr<CScriptOwner> owner;
    int file_counter = 0;
    bool keep_entry_lookups = false;
};
