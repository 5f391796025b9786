// The scriptrun tool end to end (test_script builds it in its own build tree).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script_fixture.h"
#include "support/scriptrun_tool.h"

namespace {

std::string ToolPath() { return PELLOVAR_SCRIPTRUN; }
bool ToolBuilt() { return ScriptRunBuilt(ToolPath()); }
ToolRun RunTool(const TempDir& dir, const std::string& args) { return RunScriptRun(ToolPath(), dir, args); }

}  // namespace

TEST(ScriptRunTool, PrintsTheLogOfOneScriptedItem) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("run.c", Utf16File("void OnCreate()\n{\nLogMsg(\"create $i_my_id$\");\n}\n"
                                 "void Main()\n{\nLogMsg(\"a\");\nWait(50);\nLogError(\"b\");\nWait(100000);\nLogMsg(\"never\");\n}\n"
                                 "void OnKill()\n{\nLogMsg(\"bye\");\n}\n"));
    const ToolRun run = RunTool(dir, "--steps 20 run.c");
    // The script logged an error (its own): the status says so.
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.out, "MSG: create 1\nMSG: a\nERR: b\nMSG: bye\n");
    // Its error log is written where it was started.
    EXPECT_NE(dir.Read("errors.txt").find(":b\r\n"), std::string::npos);
}

TEST(ScriptRunTool, NamesTheScriptAsGivenOnTheCommandLine) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("t.c", Utf16File("void Main()\n{\nLogMsg(\"a$nope$b\");\n}\n"));
    const ToolRun run = RunTool(dir, "t.c");
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.out.find("ERR: Unable to find string token nope in script t.c.\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(dir.path()), std::string::npos) << run.out;
}

// The script's item is a thing of its own: what the script makes gets other ids, and a script
// that kills its item ends there, with its ONKILL, as a mod's start script that gives up does.
TEST(ScriptRunTool, TheScriptsItemIsARealThing) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("quit.c", Utf16File("void OnCreate()\n{\nint i_pic = 0;\nstring st_name = \"\";\n}\n"
                                  "void OnKill()\n{\ni_pic = EntGetExist(i_pic);\nLogMsg(\"bye, pic $i_pic$\");\n}\n"
                                  "void Main()\n{\ni_pic = CreateEntPic(\"Sun\");\n"
                                  "st_name = EntGetName(i_my_id);\nLogMsg(\"me $i_my_id$ $st_name$, pic $i_pic$\");\n"
                                  "EntKill(i_my_id);\nWait(100);\nLogMsg(\"never\");\n}\n"));
    const ToolRun run = RunTool(dir, "quit.c");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "MSG: me 1 ScriptRun, pic 2\nMSG: bye, pic 1\n");
}

// Where it was started is its working directory, whatever a shell left in $PWD (a program
// that changes directory before it starts the tool leaves it stale).
TEST(ScriptRunTool, TakesItsPathsFromWhereItIsRun) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("sub/t.c", Utf16File("void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"ran\");\n}\n"));
    const ToolRun run = RunTool(dir, "sub/t.c");
    EXPECT_EQ(run.out, "MSG: ran\n");
    const std::string stale = "cd " + dir.path() + " && PWD=/ " + ToolPath() + " sub/t.c 2>/dev/null";
    FILE* pipe = popen(stale.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "MSG: ran\n");
}

// An error a function logs while the script runs is followed by the script's file and the line
// of the call; the script's own LogError is its own message and stands alone; a function run by
// EntRunFunction names its own lines, and the EntRunFunction line is not named for them.
TEST(ScriptRunTool, ErrorsOfRunningFunctionsAreFollowedByTheirFileAndLine) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("where.c", Utf16File("void OnCreate()\n{\nint i_got = 0;\n}\nvoid OnKill()\n{\n}\n"
                                   "void Inner()\n{\nEntSetXY(-7, 0.0, 0.0);\n}\n"
                                   "void Main()\n{\nEntSetXY(-5, 1.0, 2.0);\nLogError(\"mine\");\n"
                                   "i_got = EntGetExist(99);\nEntRunFunction(i_my_id, \"Inner\");\n}\n"));
    const ToolRun run = RunTool(dir, "where.c");
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.out,
              "ERR: EntSetXY> first parm -5 is invalid.\nERR: (File: where.c - Line 14)\n"
              "ERR: mine\n"
              "ERR: EntGetExist> Int 99 is invalid.\nERR: (File: where.c - Line 16)\n"
              "ERR: EntSetXY> first parm -7 is invalid.\nERR: (File: where.c - Line 10)\n");
}

// Each log line is printed once, on standard output, not echoed to the error output with its
// time; and a script that logs no error ends with status 0.
TEST(ScriptRunTool, PrintsEachLineOnceAndSucceedsWithoutErrors) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("t.c", Utf16File("void OnCreate()\n{\n}\nvoid OnKill()\n{\n}\nvoid Main()\n{\nLogMsg(\"once\");\n}\n"));
    const std::string command = "cd " + dir.path() + " && " + ToolPath() + " t.c > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("out.txt"), "MSG: once\n");
    // (The game's own start, before the tool's, may say something there; the script's lines are
    // not repeated.)
    EXPECT_EQ(dir.Read("err.txt").find("once"), std::string::npos) << dir.Read("err.txt");
}

// The tool knows the game's item categories, as the game does once it has started: an item
// made from a class of them is a thing with its class (and its class's script, from the game's
// archive, runs); a category the game lacks is refused as in the game, and fails the run.
TEST(ScriptRunTool, KnowsTheGamesItemCategories) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("t.c", Utf16File("void OnCreate()\n{\nint i_g = 0;\nstring st_n = \"\";\n}\nvoid OnKill()\n{\n}\n"
                               "void Main()\n{\ni_g = CreateEntityFromTemplate(\"Garden\", \"Gnome\");\n"
                               "st_n = EntGetName(i_g);\nLogMsg(\"made $i_g$ $st_n$\");\n}\n"));
    const ToolRun run = RunTool(dir, "t.c");
    EXPECT_EQ(run.out, "MSG: made 2 Gnome\n");
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    dir.Write("bad.c", Utf16File("void OnCreate()\n{\nint i_g = 0;\n}\nvoid OnKill()\n{\n}\n"
                                 "void Main()\n{\ni_g = CreateEntityFromTemplate(\"Gardn\", \"Gnome\");\n}\n"));
    const ToolRun bad = RunTool(dir, "bad.c");
    EXPECT_EQ(bad.out, "ERR: CreateEntityFromTemplate> No class of Gardn found.\nERR: (File: bad.c - Line 10)\n");
    EXPECT_EQ(WEXITSTATUS(bad.status), 1);
}
