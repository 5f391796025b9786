// The real game with a mod's font that changes while the game draws with it: shrunk in place
// under a dialog that then shows new letters, and replaced by a FIFO before its slot is made
// again. The game reads the font once, when the font is registered, and draws from what it read:
// it neither dies of a bus error nor waits on the FIFO, and ends as it is asked to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/game_copy.h"
#include "support/renamed_font.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace {

// Each step waits for the file the test makes once it has changed the font.
const char* const kFontStart =
    "void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\n"
    "FontSet(3, \"Mowers Test\", \"fonts/own.ttf\", 30);\n"
    "int i_box = CreateDialog(\"Fonts\");\n"
    "DialogSetStyleDefault(i_box);\n"
    "DialogSetFont(i_box, 3);\n"
    "DialogSet(i_box, \"A\");\n"
    "Wait(100);\n"
    "LogMsg(\"The font is in use.\");\n"
    "rewrite:\n"
    "Wait(10);\n"
    "int i_changed = FileExists(\"rewritten.txt\");\n"
    "if (i_changed == 0)\n{\ngoto rewrite;\n}\n"
    "DialogSet(i_box, \"The quick brown fox jumps over the lazy dog 0123456789\");\n"
    "Wait(100);\n"
    "LogMsg(\"Drawn after the rewrite.\");\n"
    "fifo:\n"
    "Wait(10);\n"
    "i_changed = FileExists(\"fifo.txt\");\n"
    "if (i_changed == 0)\n{\ngoto fifo;\n}\n"
    "FontSet(3, \"Mowers Test\", \"\", 28);\n"
    "DialogSet(i_box, \"Pack my box with five dozen liquor jugs!\");\n"
    "Wait(100);\n"
    "LogMsg(\"Made again while the file is a FIFO.\");\n"
    "PostQuitMessage();\n}\n";

TEST(ChangingFiles, AModsFontShrunkOrMadeAFifoWhileInUseNeitherKillsNorHoldsUpTheGame) {
    PrivateXServer server;
    if (!server.Started()) GTEST_SKIP() << "needs Xvfb (tools/test runs the tests under it)";
    ScopedEnv display("DISPLAY", server.Display().c_str());
    const std::string font = FontFileWithFamily("Mowers Test");
    ASSERT_FALSE(font.empty()) << "needs DejaVu Sans (fonts-dejavu-core)";
    GameCopy game;
    ASSERT_TRUE(game.Ready()) << game.Error();
    const std::string font_file = game.Dir() + "fonts/own.ttf";
    std::filesystem::create_directories(game.Dir() + "fonts");
    std::ofstream(font_file, std::ios::binary) << font;
    game.WriteScript("script/init.c", kFontStart);
    ASSERT_TRUE(game.Start({"-WINDOWED", "-DEBUG"}));
    ASSERT_TRUE(game.WaitFor("debug.txt", "The font is in use.", kHeavyStepsSeconds)) << game.Read("errors.txt");

    std::ofstream(font_file, std::ios::binary | std::ios::trunc) << "gone";
    std::ofstream(game.Dir() + "rewritten.txt") << "now";
    ASSERT_TRUE(game.WaitFor("debug.txt", "Drawn after the rewrite.", kHeavyStepsSeconds)) << game.Read("errors.txt");

    std::filesystem::remove(font_file);
    ASSERT_EQ(::mkfifo(font_file.c_str(), 0600), 0);
    std::ofstream(game.Dir() + "fifo.txt") << "now";
    ASSERT_TRUE(game.WaitFor("debug.txt", "Made again while the file is a FIFO.", kHeavyStepsSeconds))
        << game.Read("errors.txt");
    int status = -1;
    ASSERT_TRUE(game.WaitForExit(kEndAfterHeavyStepsSeconds, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(game.Read("errors.txt"), "");
}

}  // namespace
