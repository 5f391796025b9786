/*
 * Reads regular files whole into memory the caller owns and reports each outcome as a ReadResult.
 * Game paths go through SystemPath and OpenContained, system paths through OpenRegularFileAt, and
 * both end in ReadAndClose, which turns a failed open's errno into a result or hands the
 * descriptor to ReadOpenFile. IdentifyFile opens and stats without reading. SealedFile copies
 * bytes into a sealed memory file reachable by a /proc/self/fd name while the object lives.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/contained_path.h"
#include "platform/file_open.h"
#include "platform/paths.h"

namespace platform {
namespace {

// EINVAL is what the opener leaves for an entry that is no regular file, and ELOOP what O_NOFOLLOW
// gives for a link at the end of the name; both count as Refused rather than Missing.
ReadResult OpenFailure(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return ReadResult::Missing;
        case EINVAL:
        case EACCES:
        case ELOOP: return ReadResult::Refused;
        default: return ReadResult::Failed;
    }
}

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.file.device = uint64_t(st.st_dev);
    id.file.inode = uint64_t(st.st_ino);
    id.version.size = uint64_t(st.st_size);
    // Nanoseconds since the epoch: tv_sec 2 and tv_nsec 5 give 2000000005, so a rewrite within one
    // second still changes the version.
    id.version.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.version.changed_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

ReadResult ReadAndClose(int fd, size_t max_size, std::vector<uint8_t>* out, FileIdentity* identity) {
    // A negative descriptor means the open failed, so errno still holds its reason and is read
    // before any other call can change it.
    if (fd < 0) return OpenFailure(errno);
    const ReadResult result = ReadOpenFile(fd, max_size, out, identity);
    ::close(fd);
    return result;
}

}  // namespace

const char* ReadResultText(ReadResult result) {
    switch (result) {
        case ReadResult::Ok: return "was read";
        case ReadResult::Missing: return "is missing";
        case ReadResult::Refused: return "is no regular file inside the game's folder";
        case ReadResult::TooLarge: return "is larger than such a file may be";
        case ReadResult::Failed: return "cannot be read";
    }
    // Reached only for a value outside the enumerators.
    return "cannot be read";
}

bool IdentifyOpenFile(int fd, FileIdentity* identity) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *identity = IdentityOf(st);
    return true;
}

ReadResult ReadOpenFile(int fd, size_t max_size, std::vector<uint8_t>* out, FileIdentity* identity) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return ReadResult::Failed;
    if (!S_ISREG(st.st_mode)) return ReadResult::Refused;
    if (identity) *identity = IdentityOf(st);
    // Checked before allocating, with identity already given: max_size 100 and a 150-byte file
    // give TooLarge without reading a byte.
    if (uint64_t(st.st_size) > max_size) return ReadResult::TooLarge;
    // Storage of the size the file has now: grown piece by piece, the bytes would be held twice
    // over while the storage doubles. A file that shrinks meanwhile gives what it still holds;
    // one that grows is read on to its end, within the bound.
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        got += size_t(n);
    }
    // A short read means the file shrank, so the storage is cut to what arrived; a full one is
    // followed by reading on in chunks, in case the file grew.
    if (got < bytes.size()) {
        bytes.resize(got);
        bytes.shrink_to_fit();
    } else {
        uint8_t chunk[16384];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ReadResult::Failed;
            if (n == 0) break;
            // Cannot underflow, since bytes.size() never exceeds max_size here: with max_size 100,
            // a 100-byte file and one more byte read, 1 > 0 gives TooLarge.
            if (size_t(n) > max_size - bytes.size()) return ReadResult::TooLarge;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }
    // Every earlier return leaves *out untouched.
    out->swap(bytes);
    return ReadResult::Ok;
}

ReadResult ReadFile(std::string_view path, size_t max_size, std::vector<uint8_t>* out, FileIdentity* identity) {
    return ReadAndClose(OpenContained(SystemPath(path), ContainedUse::Read), max_size, out, identity);
}

ReadResult ReadSystemFile(const std::string& system_path, size_t max_size, std::vector<uint8_t>* out,
                          FileIdentity* identity) {
    // An empty path is Missing without asking the system.
    if (system_path.empty()) return ReadResult::Missing;
    return ReadAndClose(OpenRegularFileAt(AT_FDCWD, system_path.c_str(), true), max_size, out, identity);
}

ReadResult IdentifyFile(std::string_view path, FileIdentity* identity, PathReads* reads) {
    const int fd = OpenContained(SystemPath(path, reads), ContainedUse::Read);
    if (fd < 0) return OpenFailure(errno);
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return ReadResult::Failed;
    if (identity) *identity = IdentityOf(st);
    return ReadResult::Ok;
}

std::unique_ptr<SealedFile> SealedFile::Make(const std::vector<uint8_t>& bytes, const char* label, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<SealedFile> {
        if (error) *error = std::string(why) + ": " + std::strerror(errno);
        return nullptr;
    };
    const int fd = ::memfd_create(label && *label ? label : "pellovar", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return fail("no memory file");
    // Made before the writes, so every failure below closes the descriptor through the
    // unique_ptr's destructor.
    std::unique_ptr<SealedFile> file(new SealedFile(fd, "/proc/self/fd/" + std::to_string(fd)));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (n <= 0) return fail("the memory file was not filled");
        done += size_t(n);
    }
    // Once sealed, nobody can write, shrink or grow the file, nor change the seals again.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return fail("the memory file cannot be sealed");
    // A library opens it by this name: the name must lead to it.
    if (::access(file->path_.c_str(), R_OK) != 0) return fail("the memory file has no name (is /proc mounted?)");
    return file;
}

// Closing the descriptor also ends the /proc/self/fd name that Path gives.
SealedFile::~SealedFile() { ::close(fd_); }

}  // namespace platform
