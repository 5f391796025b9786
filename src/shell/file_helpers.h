#pragma once
// File, path and directory helpers. Paths may use '\' as the data writes them; every opening
// goes through the platform's resolver.
#include <cstddef>
#include <string>

// The executable's directory with a trailing separator, whole whatever its length: a cut one
// would name its parent.
std::string GetExeDir();
// The same, held for the life of the process.
const char* GetExeDirCached();
void ChdirToExeDir();
// From now on every file the game opens, lists or enters lies in the executable's directory
// tree (platform/contained_path.h); a refused name is logged. False when it cannot be found.
bool ConfineToExeDir();

bool FileExistsOnDisk(const char* path);
bool ReadFileInto(char* buffer, const char* path, size_t byte_count);
void AppendTextToFile(const char* text, const char* path);

// The data-file rule: the path as given when it exists on disk, else under the executable's
// directory.
std::string ResolveDataFile(const char* path);

// Writes "temp.url" in the executable's directory for the address (without its scheme).
void WriteInternetShortcut(const char* address);
// The absolute path of "temp.url".
std::string InternetShortcutPath();
// A message box explaining a failed open of a link; nothing for a result above 32.
void ShowShellExecuteError(void* owner, int result, const char* file, const char* address);

// Directory listing, one entry per call, "." and ".." skipped. While it iterates the working
// directory is dir; call until it returns false.
bool GetNextFileMatching(const char* dir, const char* pattern, char* out, size_t out_size = 256);

const char* GetDirPart(const char* path);
bool GetFileNamePart(char* out, const char* path, size_t out_size = 256);
// Replaces everything from the first '.' of the last path component by '.' and ext.
void ChangeExtension(char* path, const char* ext, size_t path_size = 256);
// The same for a path of any length.
std::string WithExtension(const std::string& path, const char* ext);
// Whether the last path component's text from its first '.' equals ext (given with its dot).
bool HasExtension(const char* path, const char* ext);
bool StringEqualNoCase(const char* a, const char* b);

// Bounded copy that always terminates (truncating).
void CopyText(char* out, size_t out_size, const char* text);
