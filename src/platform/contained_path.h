#pragma once
// The one gate of every name the game opens, lists or enters once it runs from its own
// directory: whatever a script, a data file, a mod or the archive names stays inside that
// directory's tree. A name that climbs out with "..", an absolute name elsewhere and a link
// leading outside are refused, and only regular files are read or written. The game confines
// itself at start; tools and tests that never confine read and write where they are told.
#include <string>

#include "platform/file_open.h"

namespace platform {

// Called once for each refused name (the name in the system's spelling); the same name refused
// again right after (as given, then under the game's directory) is not reported twice.
using RefusalReport = void (*)(const char* name);

// From now on every opening below stays inside `system_dir` (followed to its real place).
// False, and no confinement, when the directory cannot be found.
bool ConfineFilesTo(const std::string& system_dir, RefusalReport report);
void EndFileConfinement();
bool FilesConfined();

enum class ContainedUse { Read, Write, Directory };

// A descriptor of what `system_path` (relative to the working directory, or absolute) names,
// reached inside the confining directory without following a link on the way: a regular file
// for reading, a regular file (made when missing, never through a link) for writing, or an
// O_PATH directory. -1 with errno: ENOENT for a missing entry, EACCES for a refused one (then
// reported), EINVAL for an entry of another kind.
int OpenContained(const std::string& system_path, ContainedUse use, WriteMode mode = WriteMode::Replace);

// Whether the entry the path names lies inside (false and reported when refused, false when
// missing); *is_directory tells what it is. Unconfined: whether it exists.
bool ContainedEntryExists(const std::string& system_path, bool* is_directory = nullptr);

}  // namespace platform
