// The scriptrun tool end to end (test_script builds it in its own build tree).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script_fixture.h"
#include "support/scriptrun_tool.h"

namespace {

std::string ToolPath() { return PELLOVAR_SCRIPTRUN; }
bool ToolBuilt() { return ScriptRunBuilt(ToolPath()); }
ToolRun RunTool(const TempDir& dir, const std::string& args) { return RunScriptRun(ToolPath(), dir, args); }

}  // namespace

TEST(ScriptRunTool, PrintsTheLogOfOneScriptedOwner) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("run.c", Utf16File("void OnCreate()\n{\nLogMsg(\"create $i_my_id$\");\n}\n"
                                 "void Main()\n{\nLogMsg(\"a\");\nWait(50);\nLogError(\"b\");\nWait(100000);\nLogMsg(\"never\");\n}\n"
                                 "void OnKill()\n{\nLogMsg(\"bye\");\n}\n"));
    const ToolRun run = RunTool(dir, "--steps 20 --id 5 run.c");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "MSG: create 5\nMSG: a\nERR: b\nMSG: bye\n");
    // Its error log is written where it was started.
    EXPECT_NE(dir.Read("errors.txt").find(":b\r\n"), std::string::npos);
}

TEST(ScriptRunTool, NamesTheScriptAsGivenOnTheCommandLine) {
    ASSERT_TRUE(ToolBuilt()) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("t.c", Utf16File("void Main()\n{\nLogMsg(\"a$nope$b\");\n}\n"));
    const ToolRun run = RunTool(dir, "t.c");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("ERR: Unable to find string token nope in script t.c.\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(dir.path()), std::string::npos) << run.out;
}
