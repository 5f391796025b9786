#pragma once
// Makes a directory the working directory while it lives (the game's files are relative to it).
#include <unistd.h>

#include <string>

class WorkingDirScope {
public:
    explicit WorkingDirScope(const std::string& dir) {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer)) previous_ = buffer;
        b_changed_ = ::chdir(dir.c_str()) == 0;
    }
    ~WorkingDirScope() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) previous_.clear();
    }
    WorkingDirScope(const WorkingDirScope&) = delete;
    WorkingDirScope& operator=(const WorkingDirScope&) = delete;
    bool changed() const { return b_changed_; }

private:
    std::string previous_;
    bool b_changed_ = false;
};
