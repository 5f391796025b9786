/*
 * Writes files into a directory held open by its descriptor, so that a target is only ever swapped
 * whole. Open walks a relative path one part at a time from a contained root, matching each name
 * without case through EntryName. PutInPlace first sweeps abandoned temporaries, then makes a new,
 * uniquely named and exclusively locked temporary, lets a callback fill it, and renames it over
 * the target. The flock on a temporary marks a writer still at work, and the sweep deletes only
 * files whose lock it can take. ReplaceFile and ReplaceFileFrom are the two ways of filling the
 * temporary.
 */
#include "platform/directory_handle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/contained_path.h"
#include "platform/dir_scan.h"
#include "platform/file_open.h"
#include "platform/paths.h"
#include "platform/windows1252.h"

namespace platform {
namespace {

constexpr std::string_view kReplacementPrefix = ".pellovar-";
constexpr std::string_view kReplacementSuffix = ".tmp";

// Retries on EINTR and continues after short writes. A write that returns 0 counts as failure, so
// the loop cannot spin forever.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Whether the file holds exactly the bytes, read back from its start.
bool HoldsExactly(int fd, const std::vector<uint8_t>& bytes) {
    // Reads with pread from explicit offsets, so the position that writing left in the descriptor
    // does not matter. A file longer than `bytes` fails on the chunk that runs past it; a shorter
    // one fails at end of file.
    uint8_t chunk[65536];
    size_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return at == bytes.size();
        if (at + size_t(n) > bytes.size() || std::memcmp(chunk, bytes.data() + at, size_t(n)) != 0) return false;
        at += size_t(n);
    }
}

bool LockExclusive(int fd, bool wait) {
    int result;
    // Retried when a signal interrupts the call. When not waiting, it returns false at once if
    // another open file description holds the lock.
    do result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Two stat results refer to one file when they share both device and inode.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

DirectoryHandle::~DirectoryHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// Backslashes become '/', and empty and "." parts are skipped, so "Data\\Maps/./x" opens Data,
// then Maps, then x. Each step closes the previous descriptor, and any failure leaves fd_ at -1.
bool DirectoryHandle::Open(std::string_view root, std::string_view relative) {
    if (fd_ >= 0) ::close(fd_);
    const std::string top = SystemPath(root);
    fd_ = OpenContained(top.empty() ? "." : top, ContainedUse::Directory);
    std::string narrow(relative);
    for (char& c : narrow)
        if (c == '\\') c = '/';
    size_t start = 0;
    while (fd_ >= 0 && start < narrow.size()) {
        size_t end = narrow.find('/', start);
        if (end == std::string::npos) end = narrow.size();
        const std::string_view part = std::string_view(narrow).substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // ".." ends the walk, so it cannot climb above the root. O_NOFOLLOW makes a part that is a
        // symbolic link fail.
        const int next = part == ".." ? -1
                                      : ::openat(fd_, EntryName(part).c_str(),
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd_);
        fd_ = next;
    }
    return fd_ >= 0;
}

std::string DirectoryHandle::EntryName(std::string_view name) const {
    // The name is converted from Windows-1252 to UTF-8, and an existing entry spelled differently
    // in case is preferred. With no match, the converted spelling is used, which lets a new file
    // be named.
    const std::string spelled = Windows1252ToUtf8(name);
    const std::string found = FindEntryNoCaseAt(fd_, spelled);
    return found.empty() ? spelled : found;
}

FILE* DirectoryHandle::OpenRegularFile(std::string_view name, bool* exists) const {
    if (exists) *exists = false;
    if (fd_ < 0) return nullptr;
    const int fd = OpenRegularFileAt(fd_, EntryName(name).c_str(), false);
    // The file counts as existing unless opening failed with ENOENT, so an entry that is present
    // but cannot be opened still reports true.
    if (exists) *exists = fd >= 0 || errno != ENOENT;
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

bool DirectoryHandle::IsReplacementName(std::string_view name) {
    // The name must be strictly longer than prefix and suffix together, so the bare prefix
    // followed by the suffix does not match.
    return name.size() > kReplacementPrefix.size() + kReplacementSuffix.size() && name.starts_with(kReplacementPrefix) &&
           name.ends_with(kReplacementSuffix);
}

// A new file of a unique name, locked for as long as its writer holds it: a lock that can be
// taken marks a file whose writer is gone.
int DirectoryHandle::MakeReplacement(std::string* name) const {
    // The clock is read once; adding the attempt number gives each of the 16 tries a different
    // name, and the process id sets apart the names of different processes.
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (uint64_t attempt = 0; attempt < 16; ++attempt) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*s%d-%016llx%.*s", int(kReplacementPrefix.size()), kReplacementPrefix.data(),
                      int(::getpid()), static_cast<unsigned long long>(now * 0x9E3779B97F4A7C15ull + attempt),
                      int(kReplacementSuffix.size()), kReplacementSuffix.data());
        const int fd = OpenFileForWritingAt(fd_, text, WriteMode::CreateNew);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Waits for the lock. If a sweep unlinked the file before the lock was taken, its link
        // count is 0, and the loop tries a new name.
        LockExclusive(fd, true);
        // Another writer's sweep may have taken the file between its making and the lock.
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            *name = text;
            return fd;
        }
        ::close(fd);
    }
    // All 16 names were taken, or every file made was swept away before it could be locked.
    errno = EEXIST;
    return -1;
}

void DirectoryHandle::RemoveAbandonedReplacements() const {
    std::vector<std::string> names;
    // Names are collected first and handled after the listing ends, so unlinking does not run
    // during the directory read. Links are never touched.
    ForEachEntryAt(fd_, [&](const char* entry, EntryKind kind) {
        if (kind != EntryKind::Link && IsReplacementName(entry)) names.emplace_back(entry);
    });
    for (const std::string& name : names) {
        const int fd = OpenRegularFileAt(fd_, name.c_str(), false);
        if (fd < 0) continue;
        struct stat held, listed;
        // The lock is tried without waiting, so a file whose writer still holds it is skipped. The
        // name is looked up again and compared with the open file, so that a name now standing for
        // another file is not deleted.
        if (LockExclusive(fd, false) && ::fstat(fd, &held) == 0 &&
            ::fstatat(fd_, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, listed))
            ::unlinkat(fd_, name.c_str(), 0);
        ::close(fd);
    }
}

bool DirectoryHandle::PutInPlace(std::string_view name, const std::function<bool(int fd)>& fill) const {
    if (fd_ < 0) return false;
    // First, so that a writer killed at any moment leaves at most its own file behind.
    RemoveAbandonedReplacements();
    std::string replacement;
    const int fd = MakeReplacement(&replacement);
    if (fd < 0) return false;
    const std::string target = EntryName(name);
    // The target's spelling is resolved after the temporary exists. If the fill or the rename
    // fails, the temporary is unlinked and the target is left as it was.
    const bool ok = fill(fd) && ::renameat(fd_, replacement.c_str(), fd_, target.c_str()) == 0;
    if (!ok) ::unlinkat(fd_, replacement.c_str(), 0);
    // The lock goes with the descriptor, only once the file has its own name.
    ::close(fd);
    if (!ok) return false;
    ::fsync(fd_);
    return true;
}

bool DirectoryHandle::ReplaceFile(std::string_view name, const std::vector<uint8_t>& bytes) const {
    return PutInPlace(name, [&](int fd) {
        // The data is written, synced and read back before the rename, so a mismatch leaves the
        // target untouched.
        return WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0 && HoldsExactly(fd, bytes);
    });
}

bool DirectoryHandle::ReplaceFileFrom(std::string_view name, int source_fd, uint64_t offset, uint64_t count) const {
    return PutInPlace(name, [&](int fd) {
        uint8_t chunk[65536];
        while (count > 0) {
            // Uses pread, so the source's file position is unchanged. A source that ends before
            // `count` bytes (pread returns 0) fails the copy rather than leaving a short target,
            // and, unlike ReplaceFile, nothing is read back.
            const ssize_t n = ::pread(source_fd, chunk, size_t(std::min<uint64_t>(count, sizeof chunk)), off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !WriteAll(fd, chunk, size_t(n))) return false;
            offset += uint64_t(n);
            count -= uint64_t(n);
        }
        return ::fsync(fd) == 0;
    });
}

}  // namespace platform
