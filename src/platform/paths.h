#pragma once
// Paths as the data writes them ('\' separators, made on a file system that ignores case)
// resolved on this one: '\' becomes '/', the path is tried as given, then each component is
// matched without case.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The directory of the running executable, absolute, with a trailing '/'.
const std::string& ExecutableDir();

// '\' turned into '/'.
std::string ToNativePath(std::string_view path);

// The existing file or directory the path names, matching components without case; when no
// such entry exists, the native form of the path with as many leading components resolved as
// exist (so a file about to be created lands in the existing directory of another case).
std::string ResolvePath(std::string_view path);

// Whether the path names an existing entry, after resolution.
bool PathExists(std::string_view path);
bool IsDirectory(std::string_view path);

// fopen on the resolved path.
FILE* OpenFile(std::string_view path, const char* mode);
bool RemoveFile(std::string_view path);

// '*' and '?' wildcards, compared without case.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// The names (without directory) of the entries of a directory that match the pattern, sorted by
// name without case; "." and ".." are left out. Empty when the directory cannot be read.
std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern);

// ASCII case-insensitive comparison, the rule every name lookup of the engine uses.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform
