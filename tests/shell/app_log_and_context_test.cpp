// The log line format, the debug log's switch and the screen recentring of the application
// context.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "shell/log.h"
#include "shell/log_file.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"
#include "support/small_disk.h"

namespace {

class ScopedDebugMode {
public:
    ScopedDebugMode() { SetLogDebugMode(true); }
    ~ScopedDebugMode() { SetLogDebugMode(false); }
};

// A limit of the log's bytes for the life of a test; the counts start over with it and after it.
class ScopedLogFileLimit {
public:
    explicit ScopedLogFileLimit(uint64_t bytes) : previous_(LogFileLimit()) { SetLogFileLimit(bytes); }
    ~ScopedLogFileLimit() { SetLogFileLimit(previous_); }

private:
    uint64_t previous_;
};

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a descriptor of this process is open on the file.
bool HeldOpen(const std::string& path) {
    std::error_code ec;
    const auto wanted = std::filesystem::canonical(path, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        if (std::filesystem::read_symlink(fd.path(), link_ec) == wanted) return true;
    }
    return false;
}

TEST(LogFiles, ErrorLineHasDateAndTwelveHourTime) {
    LogCapture log;
    LogError("disk %s is %d%% full", "C", 93);
    const std::string text = log.dir().Read("errors.txt");
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d\d-\d\d ([1-9]|1[0-2]):\d\d (AM|PM):disk C is 93% full\r\n)")))
        << text;
}

TEST(LogFiles, MessagesReachDebugLogOnlyInDebugMode) {
    LogCapture log;
    SetLogDebugMode(false);
    LogMsg("quiet");
    EXPECT_EQ(log.dir().Read("debug.txt"), "");
    SetLogDebugMode(true);
    LogMsg("loud");
    SetLogDebugMode(false);
    const std::string text = log.dir().Read("debug.txt");
    EXPECT_NE(text.find(":loud\r\n"), std::string::npos);
    EXPECT_EQ(text.find("quiet"), std::string::npos);
    // Messages never go to the error log.
    EXPECT_EQ(log.dir().Read("errors.txt"), "");
}

// Scripts choose what the logs say: a log file that is a link, or a FIFO, is not written, and
// the lines still reach the console.
TEST(LogFiles, AreNeverWrittenThroughALinkOrIntoAFifo) {
    LogCapture log;
    TempDir outside;
    outside.Write("victim", "outside");
    std::filesystem::create_symlink(outside.File("victim"), log.dir().File("errors.txt"));
    std::filesystem::create_symlink(outside.File("victim"), log.dir().File("debug.txt"));
    ScopedDebugMode debug_mode;
    LogError("chosen by a script");
    LogMsg("chosen by a script too");
    EXPECT_EQ(outside.Read("victim"), "outside");
    EXPECT_TRUE(log.HasError("chosen by a script"));
    EXPECT_TRUE(log.HasMessage("chosen by a script too"));

    std::filesystem::remove(log.dir().File("errors.txt"));
    ASSERT_EQ(mkfifo(log.dir().File("errors.txt").c_str(), 0600), 0);
    const int reader = open(log.dir().File("errors.txt").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    LogError("into the pipe");
    char got[64];
    EXPECT_LE(read(reader, got, sizeof got), 0);
    close(reader);
}

// A script logging in a loop pays a write a line, not an open and a close: the files stay open.
// A file deleted meanwhile is made again by the next line.
TEST(LogFiles, StayOpenBetweenLinesAndAreMadeAgainWhenDeleted) {
    LogCapture log;
    ScopedDebugMode debug_mode;
    LogError("first error");
    LogMsg("first message");
    EXPECT_TRUE(HeldOpen(log.dir().File("errors.txt")));
    EXPECT_TRUE(HeldOpen(log.dir().File("debug.txt")));
    std::filesystem::remove(log.dir().File("errors.txt"));
    LogError("second error");
    const std::string text = log.dir().Read("errors.txt");
    EXPECT_EQ(text.find("first error"), std::string::npos) << text;
    EXPECT_NE(text.find(":second error\r\n"), std::string::npos) << text;
}

// Each log file, and stderr, take a limited number of bytes a run; then one line says that the
// rest is dropped, and nothing more is written. The console still gets every line.
TEST(LogFiles, TakeALimitedAmountARunThenOneLineSaysTheRestIsDropped) {
    LogCapture log;
    ScopedDebugMode debug_mode;
    constexpr uint64_t kLimit = 1000;
    ScopedLogFileLimit limit(kLimit);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        LogError("error line %d", i);
        LogMsg("message line %d", i);
    }
    const std::string stderr_text = testing::internal::GetCapturedStderr();
    const struct {
        const char* name;
        std::string text;
    } outputs[] = {
        {"errors.txt", log.dir().Read("errors.txt")},
        {"debug.txt", log.dir().Read("debug.txt")},
        {"stderr", stderr_text},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        EXPECT_GT(output.text.size(), kLimit / 2);
        EXPECT_LE(output.text.size(), kLimit + 200);
        EXPECT_NE(output.text.find(" line 0\r\n"), std::string::npos) << output.text;
        EXPECT_EQ(output.text.find(" line 99\r\n"), std::string::npos) << output.text;
        EXPECT_EQ(CountOf(output.text, "further lines are dropped.\r\n"), 1u) << output.text;
        const size_t last_line = output.text.rfind('\n', output.text.size() - 2);
        EXPECT_NE(output.text.find("further lines are dropped", last_line), std::string::npos) << output.text;
    }
    EXPECT_EQ(log.errors.size(), 100u);
    EXPECT_EQ(log.messages.size(), 100u);
}

// A new log directory takes the next lines at once: the files of the old one, still open until
// then, get none of them.
// On a full disk a line is written whole or not at all, and the first line written once the
// disk has room again says how many were lost.
TEST(LogFiles, OnAFullDiskLinesAreWholeAndTheLostOnesAreCounted) {
    LogCapture log;
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
    SetLogDirectory(disk.Path());
    LogError("before the disk filled");
    disk.Fill();
    // Lines of 100 bytes and more: the file's last block takes some, one is cut by the disk, and
    // the rest find no room at all.
    const int tried = 200;
    for (int i = 0; i < tried; ++i) LogError("line %03d %s", i, std::string(80, 'x').c_str());
    const std::string full = disk.Path() + "errors.txt";
    std::string text = ReadWhole(full);
    const std::regex whole(R"((\d\d-\d\d ([1-9]|1[0-2]):\d\d (AM|PM):[^\r\n]*\r\n)*)");
    EXPECT_TRUE(std::regex_match(text, whole)) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    const size_t kept = CountOf(text, std::string(80, 'x'));
    ASSERT_LT(kept, size_t(tried));

    disk.Free();
    LogError("after the disk was freed");
    text = ReadWhole(full);
    EXPECT_TRUE(std::regex_match(text, whole));
    const std::string lost = ":errors.txt lost " + std::to_string(tried - kept) + " lines that could not be written.\r\n";
    const size_t notice = text.find(lost);
    ASSERT_NE(notice, std::string::npos) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    EXPECT_EQ(CountOf(text, " lines that could not be written."), 1u);
    // The line that could be written follows the count at once.
    EXPECT_TRUE(std::regex_match(text.substr(notice + lost.size()),
                                 std::regex(R"(\d\d-\d\d [^:]*:\d\d (AM|PM):after the disk was freed\r\n)")));
    // The count starts over: a later line has no notice before it.
    LogError("later");
    EXPECT_EQ(CountOf(ReadWhole(full), " lines that could not be written."), 1u);
}

TEST(LogFiles, FollowTheLogDirectoryWhenItChanges) {
    LogCapture log;
    ScopedDebugMode debug_mode;
    TempDir moved;
    LogError("error before the move");
    LogMsg("message before the move");
    SetLogDirectory(moved.path());
    LogError("error after the move");
    LogMsg("message after the move");
    for (const char* name : {"errors.txt", "debug.txt"}) {
        SCOPED_TRACE(name);
        const std::string old_text = log.dir().Read(name), new_text = moved.Read(name);
        EXPECT_NE(old_text.find("before the move"), std::string::npos) << old_text;
        EXPECT_EQ(old_text.find("after the move"), std::string::npos) << old_text;
        EXPECT_NE(new_text.find("after the move"), std::string::npos) << new_text;
        EXPECT_EQ(new_text.find("before the move"), std::string::npos) << new_text;
    }
}

// The bound is exact: a line that fills a file or a stream to its last byte is written, the
// next one (of a single byte) is dropped, and a line one byte over is never written.
TEST(LogFiles, ALineThatExactlyFillsTheBoundIsWrittenAndTheNextIsDropped) {
    LogCapture log;
    constexpr uint64_t kLimit = 100;
    ScopedLogFileLimit limit(kLimit);
    const struct {
        const char* name;
        std::vector<size_t> lines;
        std::vector<CLogFile::Result> results;
    } cases[] = {
        {"fills exactly", {40, 60, 1}, {CLogFile::Result::Written, CLogFile::Result::Written, CLogFile::Result::Dropped}},
        {"one at a time", {99, 1, 1}, {CLogFile::Result::Written, CLogFile::Result::Written, CLogFile::Result::Dropped}},
        {"one byte over", {40, 61, 1}, {CLogFile::Result::Written, CLogFile::Result::Dropped, CLogFile::Result::Dropped}},
        {"whole bound", {100, 1}, {CLogFile::Result::Written, CLogFile::Result::Dropped}},
        {"over at once", {101}, {CLogFile::Result::Dropped}},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stream ? " (stream)" : " (file)"));
            const std::string name = "cap" + std::to_string(n++) + ".txt";
            const int fd = stream ? open(log.dir().File(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
            CLogFile file = stream ? CLogFile::Stream(fd, name.c_str()) : CLogFile::Named(name.c_str());
            std::string expected;
            for (size_t i = 0; i < c.lines.size(); ++i) {
                const std::string line(c.lines[i] - 1, char('a' + i));
                EXPECT_EQ(file.Append(line + "\n"), c.results[i]) << "line " << i;
                if (c.results[i] == CLogFile::Result::Written) expected += line + "\n";
            }
            const std::string text = log.dir().Read(name);
            EXPECT_EQ(text.substr(0, expected.size()), expected);
            EXPECT_EQ(CountOf(text, "further lines are dropped."), 1u) << text;
            if (fd >= 0) close(fd);
        }
    }
}

// A run that opens a log file filled past half of the bound keeps only its newest quarter, from a
// line's start; a file of exactly half the bound is kept whole.
TEST(LogFiles, ARunKeepsTheNewestQuarterOfAFileFilledPastHalfTheBound) {
    LogCapture log;
    constexpr uint64_t kLimit = 1000;
    ScopedLogFileLimit limit(kLimit);
    std::string lines;
    for (int i = 0; i < 50; ++i) lines += "line " + std::string(i < 10 ? "000" : "00") + std::to_string(i) + "\n";
    ASSERT_EQ(lines.size(), kLimit / 2);
    const struct {
        const char* what;
        std::string earlier;
        bool kept_whole;
    } cases[] = {
        {"half the bound", lines, true},
        {"a byte past half", "x" + lines, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "earlier" + std::to_string(n++) + ".txt";
        log.dir().Write(name, c.earlier);
        CLogFile file = CLogFile::Named(name.c_str());
        EXPECT_EQ(file.Append("this run\n"), CLogFile::Result::Written);
        const std::string text = log.dir().Read(name);
        if (c.kept_whole) {
            EXPECT_EQ(text, c.earlier + "this run\n");
            continue;
        }
        EXPECT_LE(text.size(), kLimit / 4 + 9) << text;
        EXPECT_GT(text.size(), kLimit / 4 - 10) << text;
        EXPECT_EQ(text.compare(0, 5, "line "), 0) << text;
        EXPECT_EQ(text.compare(text.size() - 19, 19, "line 0049\nthis run\n"), 0) << text;
    }
}

// The bound holds across runs: a file that earlier runs filled keeps only its newest lines, from
// a line's start, and never grows past the bound however often the game is started.
TEST(LogFiles, HoldTheirBoundAcrossRuns) {
    LogCapture log;
    constexpr uint64_t kLimit = 1000;
    ScopedLogFileLimit limit(kLimit);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        // A run of its own: the log files are made anew, as in a new process.
        SetLogDirectory(log.dir().path());
        for (int i = 0; i < 100; ++i) LogError("run %d line %02d", run, i);
        const std::string text = log.dir().Read("errors.txt");
        EXPECT_LE(text.size(), kLimit + 200) << text;
        EXPECT_NE(text.find("run " + std::to_string(run) + " line 00\r\n"), std::string::npos) << text;
        // What is left of the runs before starts at a line's start.
        ASSERT_NE(GetDateString(), nullptr);
        EXPECT_EQ(text.compare(0, 5, GetDateString()), 0) << text;
        if (run > 1) {
            EXPECT_NE(text.find("run " + std::to_string(run - 1) + " line"), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("run " + std::to_string(run - 2) + " line"), std::string::npos) << text;
    }
}

TEST(RecentreForScreen, ShiftsByHalfTheDifferenceInWholePixels) {
    CD3DApplication app;
    ScopedValue<CD3DApplication*> in_p_application(g_app.p_application, &app);
    app.back_buffer_desc.width = 1024;
    app.back_buffer_desc.height = 768;
    struct Case {
        int32_t old_width, old_height;
        bool moved;
        float dx, dy;
    };
    const Case cases[] = {
        {800, 600, true, 112, 84},
        {1024, 768, false, 0, 0},
        {801, 601, true, 111, 83},     // halves are cut before conversion
        {1280, 1024, true, -128, -128},
        {1025, 769, true, 0, 0},       // integer division toward zero
    };
    for (const Case& c : cases) {
        float position[2] = {10, 20};
        EXPECT_EQ(RecentreForScreen(position, c.old_width, c.old_height), c.moved) << c.old_width;
        EXPECT_FLOAT_EQ(position[0], 10 + c.dx) << c.old_width;
        EXPECT_FLOAT_EQ(position[1], 20 + c.dy) << c.old_width;
    }
}

}  // namespace
