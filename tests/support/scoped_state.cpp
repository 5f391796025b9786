/*
 * The destructors put back what the constructors and Set changed: the working directory recorded
 * before chdir, and each environment variable as it was before its first change.
 */
#include "support/scoped_state.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

ScopedWorkingDir::ScopedWorkingDir(const std::string& dir) {
    std::error_code error;
    previous_ = std::filesystem::current_path(error).string();
    // When the current directory cannot be read, ok_ stays false, so the destructor never changes
    // directory.
    if (error) return;
    ok_ = chdir(dir.c_str()) == 0;
}

ScopedWorkingDir::~ScopedWorkingDir() {
    if (ok_ && chdir(previous_.c_str()) != 0) std::abort();  // every later test would run elsewhere
}

void ScopedEnv::Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? old : "", old != nullptr});
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    // Restored newest first, so a variable that was unset, then set to "a", then set to "b" ends
    // unset again.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->had) {
            setenv(it->name.c_str(), it->value.c_str(), 1);
        } else {
            unsetenv(it->name.c_str());
        }
    }
}
