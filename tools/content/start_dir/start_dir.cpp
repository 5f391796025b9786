/*
 * A constructor of priority 101 saves the working directory into a static buffer, along with errno
 * if getcwd fails. ReturnToStartDirectory later changes back to that directory, and StartDirectory
 * returns the buffer.
 */
#include "start_dir.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

char g_start_dir[PATH_MAX];
int g_start_error = 0;

// Priority 101 runs before every constructor of ordinary priority, the context's among them.
__attribute__((constructor(101))) void RememberStartDirectory() {
    if (!::getcwd(g_start_dir, sizeof g_start_dir)) {
        g_start_dir[0] = 0;
        g_start_error = errno;
    }
}

}  // namespace

bool ReturnToStartDirectory(const char* tool_name) {
    // An empty buffer is the sign that the directory could not be read at start.
    if (!g_start_dir[0]) {
        std::fprintf(stderr, "%s: can't tell the directory it was started in: %s\n", tool_name, std::strerror(g_start_error));
        return false;
    }
    if (::chdir(g_start_dir) != 0) {
        std::fprintf(stderr, "%s: can't return to %s: %s\n", tool_name, g_start_dir, std::strerror(errno));
        return false;
    }
    return true;
}

const char* StartDirectory() { return g_start_dir; }
