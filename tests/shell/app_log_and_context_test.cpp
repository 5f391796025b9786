// The log line format, the debug log's switch and the screen recentring of the application
// context.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "shell/app_context.h"
#include "shell/d3d_application.h"
#include "shell/log.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"

namespace {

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
    struct DebugMode {
        DebugMode() { SetLogDebugMode(true); }
        ~DebugMode() { SetLogDebugMode(false); }
    } debug_mode;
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
