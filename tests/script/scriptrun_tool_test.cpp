// The scriptrun tool end to end (test_script builds it beside the game).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script_fixture.h"

TEST(ScriptRunTool, PrintsTheLogOfOneScriptedOwner) {
    const std::string tool = std::string(PELLOVAR_CONTENT_DIR) + "/scriptrun";
    FILE* built = std::fopen(tool.c_str(), "rb");
    ASSERT_TRUE(built) << tool << " is missing (test_script builds it)";
    std::fclose(built);
    TempDir dir;
    dir.Write("run.c", Utf16File("void OnCreate()\n{\nLogMsg(\"create $i_my_id$\");\n}\n"
                                 "void Main()\n{\nLogMsg(\"a\");\nWait(50);\nLogError(\"b\");\nWait(100000);\nLogMsg(\"never\");\n}\n"
                                 "void OnKill()\n{\nLogMsg(\"bye\");\n}\n"));
    const std::string command = "cd " + dir.path() + " && " + tool + " --steps 20 --id 5 run.c 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "MSG: create 5\nMSG: a\nERR: b\nMSG: bye\n");
    // Its error log is written where it was started.
    EXPECT_NE(dir.Read("errors.txt").find(":b\r\n"), std::string::npos);
}
