#pragma once
// Reading the entries of a directory held by its descriptor, in the system's spelling of names.
// The listings, the path resolver and the directory handle all read directories this way.
#include <functional>
#include <string>

namespace platform {

enum class EntryKind { File, Directory, Link, Other };

// Calls `visit` for each entry of the directory but "." and ".."; the descriptor stays the
// caller's. False when it cannot be read.
bool ForEachEntryAt(int dir_fd, const std::function<void(const char* name, EntryKind kind)>& visit);

// The entry of the directory whose name equals `name` without case (an exact match wins over
// other spellings), or empty; the entries it read are added to *entries_read.
std::string FindEntryNoCaseAt(int dir_fd, const std::string& name, size_t* entries_read = nullptr);

// A directory descriptor of a path in the system's spelling (empty: the working directory), or -1.
int OpenDirectoryFd(const std::string& system_path);

}  // namespace platform
