#include "shell/log_once.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "shell/log.h"

namespace {

std::string Format(const char* format, va_list args) {
    char text[4052];  // the log's own cut
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace

bool CLogOnce::FirstTime(std::string text) {
    if (std::find(v_written.begin(), v_written.end(), text) != v_written.end()) return false;
    if (v_written.size() >= kRemembered) v_written.erase(v_written.begin());
    v_written.push_back(std::move(text));
    return true;
}

void CLogOnce::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    if (FirstTime(text)) LogError("%s", text.c_str());
}

void CLogOnce::Msg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    if (FirstTime(text)) LogMsg("%s", text.c_str());
}
