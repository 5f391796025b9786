#pragma once
// Entries that are no regular files, where the game expects a data file: a FIFO, a device and a
// directory, and a way to run a reader on one that fails the test instead of hanging it when
// the reader blocks.
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct SpecialFile {
    const char* kind;
    std::string path;
};

// A FIFO named `fifo_name` and a directory named `dir_name` made in dir, and /dev/zero.
std::vector<SpecialFile> MakeSpecialFiles(const TempDir& dir, const std::string& fifo_name = "fifo",
                                          const std::string& dir_name = "folder");

// Runs `read`; false when it blocked on the FIFO (waiting for a writer that never comes). Such a
// reader is let go after ten seconds by opening the FIFO's other end, so the test goes on to
// report it.
bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& read);
