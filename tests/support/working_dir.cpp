/*
 * Changes directory for a scope; failures to read or change the directory are reported as
 * non-fatal test failures.
 */
#include "support/working_dir.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

ScopedWorkingDir::ScopedWorkingDir(const std::string& dir) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd))
        previous_ = cwd;
    else
        ADD_FAILURE() << "the working directory cannot be read";
    EXPECT_EQ(::chdir(dir.c_str()), 0) << dir;
}

ScopedWorkingDir::~ScopedWorkingDir() {
    // Without a recorded directory there is nothing to return to.
    if (!previous_.empty()) {
        EXPECT_EQ(::chdir(previous_.c_str()), 0) << previous_;
    }
}
