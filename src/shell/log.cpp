#include "shell/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <unistd.h>

#include "platform/paths.h"
#include "shell/app_context.h"
#include "shell/log_file.h"

namespace {

constexpr size_t kTextSize = 4052;
constexpr size_t kLineSize = kTextSize + 600;  // room for the date, time and CR LF

bool g_debug_mode = false;

// Never destroyed: things deleted while the program exits (a display that went away ends the
// process through exit()) still log, after this file's statics would have gone.
std::string& LogDir() {
    static std::string* dir = new std::string;
    return *dir;
}

// Never destroyed, as the directory above.
CLogFile& DebuggerOutput() {
    static CLogFile* file = new CLogFile(CLogFile::Stream(STDERR_FILENO, "stderr"));
    return *file;
}
CLogFile& ErrorLog() {
    static CLogFile* file = new CLogFile(CLogFile::Named("errors.txt"));
    return *file;
}
CLogFile& DebugLog() {
    static CLogFile* file = new CLogFile(CLogFile::Named("debug.txt"));
    return *file;
}

// stderr stands for the debugger output: nobody may be reading it, so a failed write there is
// no failure of the game's.
bool g_debugger_output = true;
void WriteDebugger(const char* text) {
    if (g_debugger_output) DebuggerOutput().Append(text);
}

// A log file that cannot be opened is reported on stderr only, since reporting it through the
// log would write to the same file again.
void AppendToLog(CLogFile& file, const char* line) {
    if (file.Append(line) != CLogFile::Result::CannotOpen) return;
    char report[kTextSize + 64];
    std::snprintf(report, sizeof report, "Can't open %s%s to write\n", LogDirectory().c_str(), file.Name());
    WriteDebugger(report);
}

void WriteLogLine(LogKind kind, const char* format, va_list args) {
    static char text[kTextSize];
    static char line[kLineSize];
    std::vsnprintf(text, sizeof text, format, args);
    if (g_app.p_log_listener && !g_app.p_log_listener->AdmitLine(kind, text)) return;
    const char* date = GetDateString();
    const char* time = GetTimeString();
    std::snprintf(line, sizeof line, "%s %s:%s\r\n", date ? date : "", time ? time : "", text);
    WriteDebugger(line);
    if (kind == LogKind::Error)
        AppendToLog(ErrorLog(), line);
    else if (g_debug_mode)
        AppendToLog(DebugLog(), line);
    if (g_app.p_log_listener) g_app.p_log_listener->OnLogLine(kind, text, line);
}

}  // namespace

void SetLogDebuggerOutput(bool on) { g_debugger_output = on; }

void LogMsg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLogLine(LogKind::Message, format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLogLine(LogKind::Error, format, args);
    va_end(args);
}

void DebugPrintf(const char* format, ...) {
    char text[352];
    va_list args;
    va_start(args, format);
    int used = std::snprintf(text, sizeof text, "Msg:");
    std::vsnprintf(text + used, sizeof text - size_t(used) - 2, format, args);
    va_end(args);
    std::string out = std::string(text) + "\r\n";
    WriteDebugger(out.c_str());
}

const char* GetDateString() {
    static char buf[255];
    std::time_t now = std::time(nullptr);
    std::tm local;
    if (!localtime_r(&now, &local) || std::strftime(buf, sizeof buf, "%m-%d", &local) == 0) {
        DebugPrintf("Get date function failed.\n");
        return nullptr;
    }
    return buf;
}

const char* GetTimeString() {
    static char buf[255];
    std::time_t now = std::time(nullptr);
    std::tm local;
    if (!localtime_r(&now, &local)) {
        DebugPrintf("Get time function failed.\n");
        return nullptr;
    }
    int hour = local.tm_hour % 12;
    if (hour == 0) hour = 12;
    std::snprintf(buf, sizeof buf, "%d:%02d %s", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

void SetLogDebugMode(bool on) { g_debug_mode = on; }
bool LogDebugMode() { return g_debug_mode; }

void SetLogDirectory(const std::string& dir) {
    std::string& log_dir = LogDir();
    log_dir = dir;
    if (!log_dir.empty() && log_dir.back() != '/') log_dir += '/';
    ErrorLog().Reset();
    DebugLog().Reset();
}

const std::string& LogDirectory() {
    std::string& log_dir = LogDir();
    if (log_dir.empty()) log_dir = platform::ExecutableDir();
    return log_dir;
}
