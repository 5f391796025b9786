#include "platform/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {
namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// The kind the directory reports, asked of the file system only where it does not say.
EntryKind KindOf(int dir_fd, const dirent64& entry) {
    switch (entry.d_type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Directory;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
    }
    struct stat st;
    if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    return KindOfMode(st.st_mode);
}

}  // namespace

bool ForEachEntryAt(int dir_fd, const std::function<void(const char* name, EntryKind kind)>& visit) {
    // A descriptor of its own, read from the start; through a buffer on the stack, since a
    // directory stream holds 32 KiB of heap while it is open, and every log line that makes its
    // file resolves the name.
    const int own = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return false;
    alignas(dirent64) char buffer[8192];
    ssize_t got;
    while ((got = ::getdents64(own, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            visit(entry->d_name, KindOf(dir_fd, *entry));
        }
    }
    ::close(own);
    return got == 0;
}

std::string FindEntryNoCaseAt(int dir_fd, const std::string& name, size_t* entries_read) {
    std::string found;
    ForEachEntryAt(dir_fd, [&](const char* entry, EntryKind) {
        if (entries_read) ++*entries_read;
        if (found == name || !EqualNoCase(entry, name)) return;
        found = entry;
    });
    return found;
}

int OpenDirectoryFd(const std::string& system_path) {
    return ::open(system_path.empty() ? "." : system_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace platform
