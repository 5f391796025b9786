#include "shell/log_once.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "shell/log.h"

bool CLogOnce::FirstTime(std::string text) {
    if (std::find(v_written.begin(), v_written.end(), text) != v_written.end()) return false;
    if (v_written.size() >= kRemembered) v_written.erase(v_written.begin());
    v_written.push_back(std::move(text));
    return true;
}

void CLogOnce::Write(LogKind kind, const char* format, va_list args) {
    char text[4052];  // the log's own cut
    std::vsnprintf(text, sizeof text, format, args);
    // An error and a message of one text go to different logs: each is a line of its own.
    if (!FirstTime(std::string(kind == LogKind::Error ? "E" : "M") + text)) return;
    if (kind == LogKind::Error)
        LogError("%s", text);
    else
        LogMsg("%s", text);
}

void CLogOnce::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LogKind::Error, format, args);
    va_end(args);
}

void CLogOnce::Msg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LogKind::Message, format, args);
    va_end(args);
}
