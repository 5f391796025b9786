#pragma once
// Opening files by the two rules every reader and writer of the game keeps.
// Reading: only a regular file is a data file. A FIFO, a device, a directory or a socket where
// a data file is expected is "not found", and is found out on the opened descriptor without
// blocking on it, so nothing can swap the file between the check and the read.
// Writing: only a regular file is written, and never through a symbolic link at the end of its
// path; a file to be replaced is emptied only once it is known to be one.
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace platform {

// fopen on the resolved path, by the rules above and inside the game's directory once it is
// confined to it (contained_path.h): "r"/"rb" read, "w"/"wb" replace, "a"/"ab" append (any other
// mode: null).
FILE* OpenFile(std::string_view path, const char* mode);

// The size of the regular file the path names; false when it names none.
bool RegularFileSize(std::string_view path, uint64_t* size);

enum class WriteMode { Replace, Append, CreateNew };

// The descriptor behind the rules, for names in the system's spelling relative to a directory
// descriptor (AT_FDCWD: the working directory); -1 with errno set when refused. A refused
// entry that exists but is no regular file leaves errno EINVAL.
// follow_link: whether a link at the end of the name may be followed for reading.
int OpenRegularFileAt(int dir_fd, const char* name, bool follow_link);
// CreateNew makes a file that did not exist (O_EXCL), open for reading back as well; the
// others create it when missing.
int OpenFileForWritingAt(int dir_fd, const char* name, WriteMode mode);

}  // namespace platform
