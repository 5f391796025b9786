#include "shell/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
                                    "%s %s:%s has taken the %llu bytes a run may write to it: further lines are dropped.\r\n",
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
    const std::string path = platform::SystemPath(LogDirectory() + name_);
    fd_ = path.empty() ? -1 : platform::OpenFileForWritingAt(AT_FDCWD, path.c_str(), platform::WriteMode::Append);
    return fd_ >= 0;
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
