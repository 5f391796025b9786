#pragma once
// A fault found while drawing (or stepping) is found again every frame for as long as it
// lasts. The thing or resource that finds it writes its line through one of these: a line it
// has written already is not written again, a line of another text (a new cause) is. The owner
// forgets what it wrote once the cause has gone, so a fault that comes back is written again.
#include <cstdarg>
#include <string>
#include <vector>

#include "shell/log.h"

class CLogOnce {
public:
    // LogError and LogMsg, each line once.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Msg(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Forget() { v_written.clear(); }

private:
    // True (and remembered) for a text not written yet.
    bool FirstTime(std::string text);
    void Write(LogKind kind, const char* format, va_list args);

    // The latest lines written: a few causes that take turns (two pictures with two bad fonts)
    // stay quiet; past that the oldest is forgotten.
    static constexpr size_t kRemembered = 16;
    std::vector<std::string> v_written;
};
