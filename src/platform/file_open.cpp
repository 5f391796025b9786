#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/contained_path.h"
#include "platform/paths.h"

namespace platform {
namespace {

// Keeps an opened descriptor only when it is a regular file, and then lets it block again.
int KeepIfRegular(int fd) {
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* Wrap(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

}  // namespace

int OpenRegularFileAt(int dir_fd, const char* name, bool follow_link) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    return KeepIfRegular(::openat(dir_fd, name, flags));
}

int OpenFileForWritingAt(int dir_fd, const char* name, WriteMode mode) {
    // No O_TRUNC: what is there is emptied only once it is known to be a regular file.
    int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (mode == WriteMode::Append) flags |= O_WRONLY | O_APPEND;
    if (mode == WriteMode::Replace) flags |= O_WRONLY;
    if (mode == WriteMode::CreateNew) flags |= O_RDWR | O_EXCL;
    const int fd = KeepIfRegular(::openat(dir_fd, name, flags, 0666));
    if (fd >= 0 && mode == WriteMode::Replace && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

FILE* OpenFile(std::string_view path, const char* mode) {
    const std::string p = SystemPath(path);
    if (p.empty() || !mode) return nullptr;
    const std::string_view m = mode;
    if (m == "r" || m == "rb") return Wrap(OpenContained(p, ContainedUse::Read), "rb");
    if (m == "w" || m == "wb") return Wrap(OpenContained(p, ContainedUse::Write, WriteMode::Replace), "wb");
    if (m == "a" || m == "ab") return Wrap(OpenContained(p, ContainedUse::Write, WriteMode::Append), "ab");
    return nullptr;
}

bool RegularFileSize(std::string_view path, uint64_t* size) {
    const std::string p = SystemPath(path);
    const int fd = OpenContained(p, ContainedUse::Read);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (ok && size) *size = uint64_t(st.st_size);
    return ok;
}

}  // namespace platform
