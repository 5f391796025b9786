#pragma once
// The two log writers every subsystem uses. Each message becomes one line
// "MM-dd h:mm AM:text\r\n", sent to the debugger output (stderr), to the log listener when one
// is set (the console), and appended to "errors.txt" (LogError, always) or "debug.txt"
// (LogMsg, in debug mode only), both in the executable's directory.
#include <string>

enum class LogKind { Message, Error };

// Receives every finished log line; the console is one, tools that print the log are others.
class CLogListener {
public:
    virtual ~CLogListener() = default;
    // `text` is the formatted message alone; `line` is the finished line with its CR LF.
    virtual void OnLogLine(LogKind kind, const char* text, const char* line) = 0;
    // Asked before a line is written anywhere: false and it is not written (a script line that
    // writes the same error again and again in one step has it counted instead).
    virtual bool AdmitLine(LogKind /*kind*/, const char* /*text*/) { return true; }
};

void LogMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Msg:" and the text, to the debugger output only.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The local date as "MM-dd" and the time as "h:mm AM", or null when they cannot be had.
const char* GetDateString();
const char* GetTimeString();

// Debug mode: the command line's "-DEBUG" turns it on; LogMsg then appends to "debug.txt".
void SetLogDebugMode(bool on);
bool LogDebugMode();

// Whether lines go to the debugger output (stderr); on unless a tool that prints the log
// lines itself turns it off, so that each line is shown once.
void SetLogDebuggerOutput(bool on);

// Where "errors.txt" and "debug.txt" are written: the executable's directory unless changed
// (tests give their own temporary directory). The path ends with '/'.
void SetLogDirectory(const std::string& dir);
const std::string& LogDirectory();
