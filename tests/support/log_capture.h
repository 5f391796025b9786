#pragma once
// Collects the log lines written while it lives, and sends the log files to a temporary
// directory so tests do not share them.
#include <string>
#include <vector>

#include "shell/log.h"
#include "support/temp_dir.h"

class LogCapture : public CLogListener {
public:
    LogCapture();
    ~LogCapture() override;

    void OnLogLine(LogKind kind, const char* text, const char* line) override;

    // The message texts, without date and time. The line the script engine adds after the
    // errors of a function a script called, "(File: NAME - Line N)", is kept apart in places,
    // so that errors holds what the functions themselves said.
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::string> places;
    bool HasError(const std::string& text) const;
    bool HasMessage(const std::string& text) const;
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    CLogListener* previous_;
    std::string previous_dir_;
};
