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
    (kind == LogKind::Error ? errors : messages).emplace_back(text);
}

bool LogCapture::HasError(const std::string& text) const {
    return std::find(errors.begin(), errors.end(), text) != errors.end();
}

bool LogCapture::HasMessage(const std::string& text) const {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}
