#pragma once
// Where a log line goes: a log file kept open for appending (opened at its first line), or a
// descriptor the process was given (stderr). Every line is one write, so it is complete in the
// file before the writer returns and a crash loses none. A log file holds at most a limited
// number of bytes, across runs as within one: a run that opens it past half of that keeps only
// its newest quarter; once it is full one line says that further lines are dropped, so a script
// logging in a loop cannot fill the disk, however often the game is started. A stream takes the
// same number of bytes a run. A line is written whole or not at all; when lines could not be
// written (a full disk), the next one that can be is preceded by one line that counts them.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint64_t kLogFileLimit = uint64_t(64) << 20;

// The bytes each log file may hold and each stream takes a run. Setting it starts every count
// over (tests use small limits and restore the default).
void SetLogFileLimit(uint64_t bytes);
uint64_t LogFileLimit();

class CLogFile {
public:
    // A file of the log directory (LogDirectory()).
    static CLogFile Named(const char* name) { return CLogFile(name, -1); }
    // A descriptor that stays the process's: never opened or closed here.
    static CLogFile Stream(int fd, const char* name) { return CLogFile(name, fd); }

    enum class Result { Written, CannotOpen, Dropped };
    // Dropped: the limit is reached, or the write failed.
    Result Append(std::string_view line);
    // Closes a named file and starts its count over: the log directory changed.
    void Reset();
    const char* Name() const { return name_; }

private:
    CLogFile(const char* name, int fd) : name_(name), fd_(fd), is_stream_(fd >= 0) {}
    bool EnsureOpen();
    bool OpenByName();
    uint64_t SizeOfOpenFile() const;
    bool KeepNewestPart(uint64_t size, uint64_t keep);
    bool WriteAll(std::string_view bytes);
    // The line whole, or nothing of it (a regular file is cut back to its size before).
    bool WriteWhole(std::string_view line);
    // A dated line of the log's own, of a format taking the file's name and a count.
    std::string Notice(const char* format, uint64_t count) const;
    void CloseFile();

    const char* name_;
    int fd_;
    bool is_stream_;
    // A pipe whose reader went away stays gone.
    bool broken_ = false;
    bool full_ = false;
    uint64_t written_ = 0;
    // Lines whose write failed since the last one that was written.
    uint64_t lost_ = 0;
    uint64_t limit_generation_ = 0;
};
