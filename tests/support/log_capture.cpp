/*
 * While it lives, it is the global log listener and sends log files to its own temporary
 * directory; the destructor restores both.
 */
#include "support/log_capture.h"

#include <algorithm>

#include "shell/app_context.h"

LogCapture::LogCapture() : previous_(g_app.p_log_listener), previous_dir_(LogDirectory()) {
    g_app.p_log_listener = this;
    SetLogDirectory(dir_.path());
}

LogCapture::~LogCapture() {
    g_app.p_log_listener = previous_;
    SetLogDirectory(previous_dir_);
}

void LogCapture::OnLogLine(LogKind kind, const char* text, const char*) {
    const std::string line = text;
    // An empty text is never a place: the rfind test fails first, so back() is not reached.
    const bool place = kind == LogKind::Error && line.rfind("(File: ", 0) == 0 && line.back() == ')';
    (place ? places : kind == LogKind::Error ? errors : messages).push_back(line);
}

bool LogCapture::HasError(const std::string& text) const {
    return std::find(errors.begin(), errors.end(), text) != errors.end();
}

bool LogCapture::HasMessage(const std::string& text) const {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}
