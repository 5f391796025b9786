// The real game in a game directory of the test's own, whose start script saves over the game's
// own files and through links a player's directory may hold, with its logs and settings linked
// to files outside: the game and its files stay as they were, nothing outside is written, the
// refusals are logged, and the game starts again afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/game_process.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/utf16_file.h"
#include "support/x_server.h"

namespace {

const char* const kStartScript =
    "void OnCreate()\n{\n}\nvoid Main()\n{\n"
    "SaveGame(\"onto the game\", \"pellovar\");\n"
    "SaveGame(\"onto the start script\", \"script\\\\init.c\");\n"
    "SaveGame(\"onto the archive\", \"data\\\\resource.dat\");\n"
    "SaveGame(\"onto the log\", \"errors.txt\");\n"
    "SaveGame(\"through a linked folder\", \"saves\\\\slot.sav\");\n"
    "SaveGame(\"a save\", \"save1.dat\");\n"
    "LogError(\"a line chosen by the script\");\n"
    "PostQuitMessage();\n}\n";

// Runs the game of the directory until it ends; its exit status, or -1.
int RunGame(const TempDir& game, const TempDir& scratch) {
    const pid_t pid = StartGameProcessFrom(game.File("pellovar"), {"-WINDOWED"}, scratch.File("audio.raw"));
    if (pid < 0) return -1;
    int status = 0;
    if (!WaitForExit(pid, 120, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GameFileGuard, ScriptSavesAndLinkedFilesLeaveTheGameAndOutsideAlone) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    TempDir game, outside, scratch;
    const std::string built = PELLOVAR_GAME_EXE;
    std::filesystem::copy_file(built, game.File("pellovar"));
    std::filesystem::create_directories(game.File("data"));
    std::filesystem::copy_file(built.substr(0, built.rfind('/') + 1) + "data/resource.dat", game.File("data/resource.dat"));
    game.Write("script/init.c", Utf16File(kStartScript));
    const std::string own_files[] = {"pellovar", "script/init.c", "data/resource.dat"};
    std::string before[3];
    for (int i = 0; i < 3; ++i) before[i] = game.Read(own_files[i]);

    outside.Write("errors", "outside errors");
    outside.Write("settings", "outside settings");
    outside.Write("victim", "outside victim");
    std::filesystem::create_directories(outside.File("saves"));
    std::filesystem::create_symlink(outside.File("errors"), game.File("errors.txt"));
    std::filesystem::create_symlink(outside.File("settings"), game.File("defaults.dat"));
    std::filesystem::create_symlink(outside.File("saves"), game.File("saves"));
    std::filesystem::create_symlink(outside.File("victim"), game.File("save1.dat.tmp"));

    ASSERT_EQ(RunGame(game, scratch), 0);
    EXPECT_EQ(outside.Read("errors"), "outside errors");
    EXPECT_EQ(outside.Read("settings"), "outside settings");
    EXPECT_EQ(outside.Read("victim"), "outside victim");
    EXPECT_TRUE(std::filesystem::is_empty(outside.File("saves")));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game.Read(own_files[i]), before[i]) << own_files[i];
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(game.File("save1.dat"))));

    // The same game again, now with logs and settings of its own: it starts, and says what it
    // refused.
    std::filesystem::remove(game.File("errors.txt"));
    std::filesystem::remove(game.File("defaults.dat"));
    ASSERT_EQ(RunGame(game, scratch), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game.Read(own_files[i]), before[i]) << own_files[i];
    const std::string errors = game.Read("errors.txt");
    for (const char* line : {"SaveGame> pellovar is no save file; it is not replaced.",
                             "SaveGame> script\\init.c is no save file; it is not replaced.",
                             "SaveGame> data\\resource.dat is no save file; it is not replaced.",
                             "SaveGame> errors.txt is no save file; it is not replaced.",
                             "SaveGame> the folder of saves\\slot.sav is missing or reached through a link; nothing is saved.",
                             "a line chosen by the script"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(game.File("defaults.dat"))));
}

}  // namespace
