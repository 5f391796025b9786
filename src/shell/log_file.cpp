#include "shell/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    if (!EnsureOpen()) {
        // A full disk can refuse the file itself; its lines are lost as surely.
        if (!is_stream_) ++lost_;
        return Result::CannotOpen;
    }
    if (written_ + line.size() > g_limit) {
        full_ = true;
        WriteWhole(Notice("%s has taken the %llu bytes it may hold: further lines are dropped.", g_limit));
        return Result::Dropped;
    }
    // The first line written after a full disk (or another failed write) comes after one that
    // says how many were lost before it, in the same write: the count is never written without
    // the line that shows the disk has room again.
    std::string with_count;
    if (lost_ > 0) {
        with_count = Notice("%s lost %llu lines that could not be written.", lost_);
        with_count.append(line);
        line = with_count;
    }
    if (!WriteWhole(line)) {
        if (!broken_) ++lost_;
        return Result::Dropped;
    }
    written_ += line.size();
    lost_ = 0;
    return Result::Written;
}

std::string CLogFile::Notice(const char* format, uint64_t count) const {
    char text[256];
    const int n = std::snprintf(text, sizeof text, format, name_, static_cast<unsigned long long>(count));
    const char* date = GetDateString();
    const char* time = GetTimeString();
    std::string notice = std::string(date ? date : "") + " " + (time ? time : "") + ":";
    notice.append(text, n > 0 ? std::min(size_t(n), sizeof text - 1) : 0);
    notice += "\r\n";
    return notice;
}

bool CLogFile::WriteWhole(std::string_view line) {
    if (is_stream_) return WriteAll(line);
    // A write the disk takes only part of is taken back: the next line must not be glued to a
    // cut one.
    struct stat st;
    const bool measured = ::fstat(fd_, &st) == 0;
    if (WriteAll(line)) return true;
    if (measured && ::ftruncate(fd_, st.st_size) != 0) {
        // The cut line stays; the next line starts on a line of its own.
        WriteAll("\r\n");
    }
    return false;
}

void CLogFile::Reset() {
    if (!is_stream_) CloseFile();
    written_ = 0;
    full_ = false;
    lost_ = 0;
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
