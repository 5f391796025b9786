#pragma once
// Paths as the data writes them ('\' separators, made on a file system that ignores case, in the
// game's narrow text) resolved on this one: '\' becomes '/', Windows-1252 becomes the system's
// UTF-8, the path is tried as given, then each component is matched without case. Every path
// these functions take or give is narrow text; only SystemPath gives the system's spelling.
// The executable's directory is the exception: a path that starts with ExecutableDir() keeps
// that start as the system spells it, whatever its letters. Once the game has confined its files
// (contained_path.h), the listings, the changes of directory and the questions below see only
// what lies inside its directory.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The directory of the running executable, absolute, with a trailing '/'.
const std::string& ExecutableDir();
// Makes it, or another directory, the working directory.
bool ChangeToExecutableDir();
bool ChangeDirectory(std::string_view path);

// The existing file or directory the path names, matching components without case; when no
// such entry exists, the path with as many leading components resolved as exist (so a file
// about to be created lands in the existing directory of another case).
std::string ResolvePath(std::string_view path);
// The same in the system's own spelling, for handing to the system or to a library that opens
// the file itself. The directories read to match components without case, and their entries,
// are added to *reads: that is what resolving a path costs beside a few system calls.
struct PathReads {
    size_t directories = 0;
    size_t entries = 0;
};
std::string SystemPath(std::string_view path, PathReads* reads = nullptr);


// Whether the path names an existing entry, after resolution.
bool PathExists(std::string_view path);
bool IsDirectory(std::string_view path);
// Whether it names a regular file (a link is followed): what may be read as a data file.
bool IsRegularFile(std::string_view path);

bool RemoveFile(std::string_view path);

// '*' and '?' wildcards, compared without case. As in the listings of Windows, a pattern that
// ends in '.' matches only names without a dot ("*." is every name without an extension).
bool MatchWildcard(std::string_view pattern, std::string_view name);

// The names (without directory) of the entries of a directory that match the pattern, sorted by
// name without case; "." and ".." are left out. Empty when the directory cannot be read.
std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern);
// The same for its sub-directories alone; a link, even to a directory, is not one of them.
std::vector<std::string> ListSubDirectories(std::string_view dir, std::string_view pattern);

// ASCII case-insensitive comparison, the rule every name lookup of the engine uses.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform
