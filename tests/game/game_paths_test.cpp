// The real game and the names it is given: whatever a script, a data file or a mod names stays
// inside the game's directory (names that climb out, absolute names, links leading outside and
// a mod whose scripts are such a link are refused, each with its line); the game's own files go
// to its own directory whatever that directory is called; and the settings written at exit,
// cut off in the middle of the write, leave the old settings whole, as a save cut off by the
// file-size limit leaves the earlier save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/game_copy.h"
#include "support/temp_dir.h"
#include "support/utf16_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRefused = "is refused: the game opens no file outside its own directory.";
constexpr const char* kWentOn = "the start script went on";
constexpr const char* kOutsideRan = "a script outside the game ran";

bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A start script that logs a line and ends the game.
std::string QuittingScript(const std::string& body) {
    return "void OnCreate()\n{\n}\nvoid Main()\n{\n" + body + "LogError(\"" + kWentOn + "\");\nPostQuitMessage();\n}\n";
}

// Runs the copy to its end; its exit status (128 + signal when killed), or -1.
int RunToEnd(GameCopy& game, const std::vector<std::string>& args = {"-WINDOWED"},
             const std::vector<std::string>& env = {}) {
    if (!game.Start(args, env)) return -1;
    int status = 0;
    if (!game.WaitForExit(120, &status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A script as a script names it: '\' between the parts.
std::string AsScriptName(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    std::string escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

TEST(GamePaths, NamesLeadingOutOfTheGameAreRefusedAndNothingOutsideIsRun) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    TempDir outside;
    const std::string evil = "void OnCreate()\n{\nLogError(\"" + std::string(kOutsideRan) +
                             "\");\n}\nvoid Main()\n{\nLogError(\"" + kOutsideRan + "\");\n}\n";
    outside.Write("evil.c", Utf16File(evil));
    outside.Write("script/init.c", Utf16File(evil));
    outside.Write("evil.wav", "RIFF");
    // A link inside the game to a script outside, and a mod whose script folder is a link.
    fs::create_symlink(outside.File("evil.c"), game.Dir() + "script/linked.c");
    fs::create_directories(game.Dir() + "mod/aaa");
    fs::create_directory_symlink(outside.File("script"), game.Dir() + "mod/aaa/script");

    const std::string relative = fs::relative(outside.File("evil.c"), game.Dir()).string();
    ASSERT_EQ(relative.rfind("..", 0), 0u) << relative;
    game.WriteScript("script/init.c",
                     QuittingScript("CreateEntScript(\"absolute\", \"" + AsScriptName(outside.File("evil.c")) + "\");\n"
                                    "CreateEntScript(\"climbing\", \"" + AsScriptName(relative) + "\");\n"
                                    "CreateEntScript(\"linked\", \"script\\\\linked.c\");\n"
                                    "ZoneLoad(\"/proc/self/pagemap\");\n"
                                    "SoundPlay(\"" + AsScriptName(outside.File("evil.wav")) + "\");\n"
                                    "ModRun(1);\n"
                                    "Wait(200);\n"));
    ASSERT_EQ(RunToEnd(game), 0) << game.Read("errors.txt");
    const std::string errors = game.Read("errors.txt");
    EXPECT_NE(errors.find(kWentOn), std::string::npos) << errors;
    EXPECT_EQ(errors.find(kOutsideRan), std::string::npos) << errors;
    // Each name refused once, whatever spellings its lookup tried.
    for (const std::string& name : {outside.File("evil.c"), std::string("/proc/self/pagemap"), outside.File("evil.wav")})
        EXPECT_EQ(game.Count("errors.txt", name + " " + kRefused), 1u) << name << "\n" << errors;
    EXPECT_EQ(game.Count("errors.txt", relative + " " + kRefused), 1u) << errors;
    EXPECT_EQ(game.Count("errors.txt", "script/linked.c " + std::string(kRefused)), 1u) << errors;
    EXPECT_NE(errors.find("ModRun> mod 1 did not start: its start script mod\\aaa\\script\\init.c did not load."),
              std::string::npos)
        << errors;
}

// The game's own directory is held whole: a long path, letters outside the game's code page and
// a '\' in a folder's name all still get the game's logs, settings and saves in that directory.
TEST(GamePaths, LogsAndSettingsGoToTheGameDirectoryWhateverItsName) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    const std::string long_name(120, 'L');
    GameCopy game("\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/back\\slash/" + long_name + "/" + long_name + "/");
    ASSERT_TRUE(game.Ready()) << game.Error();
    ASSERT_GT(game.Dir().size(), 255u);
    game.WriteScript("script/init.c", QuittingScript("LogMsg(\"a line for the debug log\");\nSaveGame(\"a save\", \"save1.dat\");\n"));
    ASSERT_EQ(RunToEnd(game, {"-WINDOWED", "-DEBUG"}), 0);
    EXPECT_NE(game.Read("errors.txt").find(kWentOn), std::string::npos);
    EXPECT_NE(game.Read("debug.txt").find("a line for the debug log"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(game.Dir() + "defaults.dat"));
    EXPECT_TRUE(fs::is_regular_file(game.Dir() + "save1.dat"));
    // Nothing of the game's landed in a folder above it, up to the test's own temporary
    // directory (the shared one above that is written by whatever else runs on the machine).
    const fs::path root = fs::path(game.Root()).parent_path();
    for (fs::path dir = fs::path(game.Dir()).parent_path().parent_path();; dir = dir.parent_path()) {
        for (const char* name : {"errors.txt", "debug.txt", "defaults.dat", "save1.dat"})
            EXPECT_FALSE(fs::exists(dir / name)) << (dir / name);
        if (dir == root || dir.string().size() <= root.string().size()) break;
    }
}

// A limit of the size of the files a child may write, set for the start of the game alone.
class ScopedChildFileLimit {
public:
    explicit ScopedChildFileLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &fsize_);
        getrlimit(RLIMIT_CORE, &core_);
        rlimit fsize = fsize_, core = core_;
        fsize.rlim_cur = bytes;
        core.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &fsize);
        setrlimit(RLIMIT_CORE, &core);
    }
    ~ScopedChildFileLimit() {
        setrlimit(RLIMIT_FSIZE, &fsize_);
        setrlimit(RLIMIT_CORE, &core_);
    }

private:
    rlimit fsize_{}, core_{};
};

// The settings are written at every exit. A game that can write only half of them (here: a
// file-size limit that stops the write midway, as a kill or a full disk would) keeps the
// settings it had, whole.
TEST(GamePaths, SettingsCutOffWhileWrittenKeepTheOldFileWhole) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    TempDir scratch;
    game.WriteScript("script/init.c", QuittingScript(""));
    // No other file of the game may grow past the limit: the sound goes nowhere, and the caches
    // the first start fills serve the second.
    const std::vector<std::string> env = {"SDL_DISKAUDIOFILE=/dev/null", "MESA_SHADER_CACHE_DISABLE=true",
                                          "XDG_CACHE_HOME=" + scratch.File("cache")};
    ASSERT_EQ(RunToEnd(game, {"-WINDOWED"}, env), 0);
    const std::string settings = game.Read("defaults.dat");
    ASSERT_GT(settings.size(), 600u);
    fs::remove(game.Dir() + "errors.txt");

    int status = -1;
    {
        ScopedChildFileLimit limit(settings.size() / 2);
        ASSERT_TRUE(game.Start({"-WINDOWED"}, env));
    }
    int exit_status = 0;
    ASSERT_TRUE(game.WaitForExit(120, &exit_status));
    status = WIFEXITED(exit_status) ? WEXITSTATUS(exit_status) : 128 + WTERMSIG(exit_status);
    // Told that the write failed, as on a full disk, and ended on its own.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(game.Count("errors.txt", "Error saving CSettings to "), 1u) << game.Read("errors.txt");
    const std::string after = game.Read("defaults.dat");
    EXPECT_EQ(after.size(), settings.size());
    EXPECT_TRUE(after == settings) << "defaults.dat changed";
}

// A script whose second save is larger than the file-size limit, and log lines past it.
std::string SaveOverTheLimitScript(int big_strings, int lines) {
    std::string body = "global string g_st_seed = \"ab\";\n";
    for (int k = 0; k < big_strings; ++k) body += "global string g_st_big_" + std::to_string(k) + " = \"\";\n";
    body += "SaveGame(\"small save\", \"save1.dat\");\nint n = 0;\ngrow:\n"
            "g_st_seed = StringExpand(\"$g_st_seed$$g_st_seed$\");\nn += 1;\nif (n < 14)\n{\ngoto grow;\n}\n";
    for (int k = 0; k < big_strings; ++k) body += "g_st_big_" + std::to_string(k) + " = StringExpand(\"$g_st_seed$\");\n";
    body += "SaveGame(\"big save\", \"save1.dat\");\nstring d = GetSaveDescription(\"save1.dat\");\n"
            "LogError(\"after the big save: $d$\");\nn = 0;\nlines:\n"
            "LogError(\"a line of a log that meets the file-size limit, number $n$ of many\");\nn += 1;\n"
            "if (n < " + std::to_string(lines) + ")\n{\ngoto lines;\n}\n";
    return QuittingScript(body);
}

// A write past the file-size limit (ulimit -f) fails as on a full disk: the save that would
// pass it is refused with its line and its temporary file removed, the earlier save stays, the
// log keeps whole lines, and the game goes on to its end and saves its settings.
TEST(GamePaths, WritesPastTheFileSizeLimitFailAsOnAFullDisk) {
    if (!HasDisplay()) GTEST_SKIP() << "needs an X display (tools/test runs the tests under Xvfb)";
    constexpr size_t kLimit = 256 * 1024;
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    TempDir scratch;
    // 16 strings of 32,768 characters: a save of more than the limit.
    game.WriteScript("script/init.c", SaveOverTheLimitScript(16, 200));
    // The error log starts a few of the script's lines short of the limit.
    std::string filler;
    while (filler.size() + 4096 < kLimit) filler += "01-01 1:00 AM:an earlier line of the error log\r\n";
    scratch.Write("errors.txt", filler);
    fs::copy_file(scratch.File("errors.txt"), game.Dir() + "errors.txt");
    const std::vector<std::string> env = {"SDL_DISKAUDIOFILE=/dev/null", "MESA_SHADER_CACHE_DISABLE=true",
                                          "XDG_CACHE_HOME=" + scratch.File("cache")};
    // Every line also goes to stderr, which stays well below the limit.
    const int output = ::open(scratch.File("output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    bool started = false;
    {
        ScopedChildFileLimit limit(kLimit);
        started = game.Start({"-WINDOWED"}, env, output);
    }
    ::close(output);
    ASSERT_TRUE(started);
    int status = 0;
    ASSERT_TRUE(game.WaitForExit(120, &status));
    const std::string out = scratch.Read("output.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)));
    EXPECT_NE(out.find("Error saving player data file save1.dat."), std::string::npos) << out;
    EXPECT_NE(out.find("after the big save: small save"), std::string::npos) << out;
    EXPECT_NE(out.find(kWentOn), std::string::npos) << out;
    for (const auto& entry : fs::directory_iterator(game.Dir()))
        EXPECT_EQ(entry.path().filename().string().rfind(".pellovar-", 0), std::string::npos) << entry.path();
    const std::string errors = game.Read("errors.txt");
    EXPECT_LE(errors.size(), kLimit);
    EXPECT_GT(errors.size(), filler.size());
    EXPECT_TRUE(errors.size() >= 2 && errors.compare(errors.size() - 2, 2, "\r\n") == 0) << "a cut line ends the log";
    EXPECT_GT(game.Read("defaults.dat").size(), 600u);
}

}  // namespace
