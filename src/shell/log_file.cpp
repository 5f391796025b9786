#include "shell/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/directory_handle.h"
#include "platform/file_open.h"
#include "platform/paths.h"
#include "shell/log.h"

namespace {

uint64_t g_limit = kLogFileLimit;
// Bumped by every new limit; a log file whose count is of an older one starts it over.
uint64_t g_limit_generation = 0;

}  // namespace

void SetLogFileLimit(uint64_t bytes) {
    g_limit = bytes;
    ++g_limit_generation;
}

uint64_t LogFileLimit() { return g_limit; }

CLogFile::Result CLogFile::Append(std::string_view line) {
    if (limit_generation_ != g_limit_generation) {
        limit_generation_ = g_limit_generation;
        // A named file is measured again when it is next opened.
        if (!is_stream_) CloseFile();
        written_ = 0;
        full_ = false;
    }
    if (full_ || broken_) return Result::Dropped;
    if (!EnsureOpen()) return Result::CannotOpen;
    if (written_ + line.size() > g_limit) {
        full_ = true;
        char notice[256];
        const char* date = GetDateString();
        const char* time = GetTimeString();
        const int n = std::snprintf(notice, sizeof notice,
                                    "%s %s:%s has taken the %llu bytes it may hold: further lines are dropped.\r\n",
                                    date ? date : "", time ? time : "", name_, static_cast<unsigned long long>(g_limit));
        if (n > 0) WriteAll(std::string_view(notice, size_t(n) < sizeof notice ? size_t(n) : sizeof notice - 1));
        return Result::Dropped;
    }
    if (!WriteAll(line)) return Result::Dropped;
    written_ += line.size();
    return Result::Written;
}

void CLogFile::Reset() {
    if (!is_stream_) CloseFile();
    written_ = 0;
    full_ = false;
}

bool CLogFile::EnsureOpen() {
    if (is_stream_) return true;
    // A log file deleted (or replaced) while open is opened again by its name, by the same
    // rules as the first time.
    struct stat st;
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || st.st_nlink == 0)) CloseFile();
    if (fd_ >= 0) return true;
    if (!OpenByName()) return false;
    // The bound holds across runs: a file the earlier runs filled past half of it keeps only its
    // newest quarter, so each run has room for its own lines and the file never grows past it,
    // and a file is copied again only once a quarter of the bound has been logged since.
    uint64_t size = SizeOfOpenFile();
    if (size > g_limit / 2 && KeepNewestPart(size, g_limit / 4)) size = SizeOfOpenFile();
    written_ = size;
    return fd_ >= 0;
}

bool CLogFile::OpenByName() {
    const std::string path = platform::SystemPath(LogDirectory() + name_);
    fd_ = path.empty() ? -1 : platform::OpenFileForWritingAt(AT_FDCWD, path.c_str(), platform::WriteMode::Append);
    return fd_ >= 0;
}

uint64_t CLogFile::SizeOfOpenFile() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Replaced whole by a copy of its tail from a line's start: a game killed meanwhile leaves the
// old file or the shortened one, and a line is never cut in two.
bool CLogFile::KeepNewestPart(uint64_t size, uint64_t keep) {
    const std::string path = platform::SystemPath(LogDirectory() + name_);
    const int reader = platform::OpenRegularFileAt(AT_FDCWD, path.c_str(), false);
    if (reader < 0) return false;
    uint64_t start = size - keep;
    char chunk[8192];
    bool found = false;
    while (!found && start < size) {
        const ssize_t n = ::pread(reader, chunk, sizeof chunk, off_t(start));
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i)
            if (chunk[i] == '\n') {
                start += uint64_t(i) + 1;
                found = true;
                break;
            }
        if (!found) start += uint64_t(n);
    }
    platform::DirectoryHandle dir;
    const bool kept = dir.Open(LogDirectory(), "") && dir.ReplaceFileFrom(name_, reader, start, size - start);
    ::close(reader);
    if (!kept) return false;
    CloseFile();
    return OpenByName();
}

bool CLogFile::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EPIPE) broken_ = true;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

void CLogFile::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
