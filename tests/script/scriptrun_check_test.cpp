// scriptrun --check: the engine's reader on a mod's scripts, and a warning at the line of each
// construct the language ignores or reads otherwise than it looks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sstream>
#include <string>

#include "support/scriptrun_tool.h"
#include "support/utf16_file.h"

namespace {

std::string ToolPath() { return PELLOVAR_SCRIPTRUN; }

struct CheckCase {
    const char* what;
    const char* script;
    int line;
    const char* says;  // a piece of the warning's text
};

int Status(const ToolRun& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

}  // namespace

TEST(ScriptRunCheck, WarnsOfEachMisreadConstructAtItsLine) {
    ASSERT_TRUE(ScriptRunBuilt(ToolPath())) << ToolPath() << " is missing (test_script builds it)";
    const CheckCase cases[] = {
        {"missing ;", "void Main()\n{\nLogMsg(\"a\")\n}\n", 3, "no ; at the end"},
        {"unclosed string", "void Main()\n{\nint a = 1;\nLogMsg(\"a);\n}\n", 4, "the string is not closed"},
        {"&& in an if", "void Main()\n{\nint a = 1;\nif (a == 1 && a == 2)\n{\n}\n}\n", 4, "there is no && or ||"},
        {"|| in an if", "void Main()\n{\nint a = 1;\nif (a == 1 || a == 2)\n{\n}\n}\n", 4, "there is no && or ||"},
        {"brace on a function's line", "void Helper() {\nLogMsg(\"h\");\n}\nvoid Main()\n{\nLogMsg(\"m\");\n}\n", 1,
         "the { on the line of a function's name is not read"},
        {"brace on an if's line", "void Main()\n{\nint a = 1;\nif (a == 1) {\nLogMsg(\"x\");\n}\n}\n", 4,
         "the { after an if's ) is not read"},
        {"if without a block", "void Main()\n{\nint a = 1;\nif (a == 2)\nLogMsg(\"x\");\n}\n", 4,
         "the block of an if is the { } lines after it: line 5"},
        {"if( without a blank", "void Main()\n{\nint a = 1;\nif(a == 1)\n{\n}\n}\n", 4, "if( is not an if"},
        {"else on a line", "void Main()\n{\nint a = 1;\nif (a == 1)\n{\n}\nelse\n{\n}\n}\n", 7, "no else"},
        {"else after }", "void Main()\n{\nint a = 1;\nif (a == 1)\n{\n} else {\n}\n}\n", 6, "there is no else"},
        {"while", "void Main()\n{\nint a = 1;\nwhile (a < 3)\n{\n}\n}\n", 4, "the language has no while"},
        {"expression", "void Main()\n{\nint a = 1;\nint b = 2;\na = a + b;\n}\n", 5, "\"+ b\" after \"a\" is not read"},
        {"expression after a call", "void Main()\n{\nint a = 1;\na = RandomRange(1, 2) * 3;\n}\n", 4,
         "\"* 3\" after the call is not read"},
        {"expression as an argument", "void Main()\n{\nstring s = \"x\";\nLogMsg(\"a\" + s);\n}\n", 4,
         "an argument is one value"},
        {"two statements", "void Main()\n{\nint a = 1; a = 2;\n}\n", 3, "\"a = 2;\" after the first ; is not read"},
        {"text after a label", "void Main()\n{\ntop: LogMsg(\"x\");\n}\n", 3, "after the first : is not read"},
        {"++", "void Main()\n{\nint a = 1;\na++;\n}\n", 4, "there is no ++ or --"},
        {"return of a value", "void Main()\n{\nreturn 5;\n}\n", 3, "return gives back no value"},
        {"return without ;", "void Main()\n{\nLogMsg(\"a\");\nreturn\n}\n", 4, "return without ; is not a return"},
        {"parameters", "void Helper(int a)\n{\n}\nvoid Main()\n{\n}\n", 1, "takes no parameters"},
        {"block comment", "/* about\n   the script */\nvoid Main()\n{\n}\n", 1, "/* does not start a comment"},
        {"goto a missing label", "void Main()\n{\ntop:\nLogMsg(\"a\");\ngoto Top;\n}\n", 5, "there is no label Top:"},
        {"missing }", "void Main()\n{\nLogMsg(\"a\");\n", 1, "the file ends inside the function"},
        {"backslash before the closing quote", "void Main()\n{\nLogMsg(\"C:\\\\\");\n}\n", 3,
         "does not end the string"},
        {"two names in a declaration", "void Main()\n{\nint a, b;\n}\n", 3, "one variable a declaration"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("t.c", Utf16File(c.script));
        const ToolRun run = RunScriptRun(ToolPath(), dir, "--check t.c");
        const std::string at = "t.c:" + std::to_string(c.line) + ": warning: ";
        bool found = false;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(at, 0) == 0 && line.find(c.says) != std::string::npos) found = true;
        EXPECT_TRUE(found) << c.what << ": no \"" << at << "... " << c.says << "\" in\n" << run.out;
        EXPECT_EQ(Status(run), 1) << c.what;
    }
}

// A script the language reads as it looks passes with nothing said; the reader's own errors
// are printed with their place and fail the check too.
TEST(ScriptRunCheck, ACleanScriptPassesAndTheReadersErrorsFail) {
    ASSERT_TRUE(ScriptRunBuilt(ToolPath())) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("ok.c", Utf16File("// fine\nvoid OnCreate()\n{\nint i_n = 0;\n}\nvoid Main()\n{\ntop:\ni_n += 1;\n"
                                "if (i_n < 3)\n{\ngoto top;\n}\nLogMsg(\"n: $i_n$\"); // said\nreturn;\n}\n"));
    dir.Write("bad.c", Utf16File("void Main()\n{\nFoo(1);\n}\n"));
    const ToolRun ok = RunScriptRun(ToolPath(), dir, "--check ok.c");
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(Status(ok), 0);
    const ToolRun bad = RunScriptRun(ToolPath(), dir, "--check ok.c bad.c");
    EXPECT_EQ(bad.out, "ERR: FOO is an undeclared function. (File: bad.c - Line 3)\n");
    EXPECT_EQ(Status(bad), 1);
}

// The files are read in order into one engine: the globals the start script declares are known
// to an item script read after it, and unknown to one read alone.
TEST(ScriptRunCheck, GlobalsOfAnEarlierFileAreKnownToTheLaterOnes) {
    ASSERT_TRUE(ScriptRunBuilt(ToolPath())) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("init.c", Utf16File("void Main()\n{\nglobal int g_i_score = 0;\n}\n"));
    dir.Write("item.c", Utf16File("void OnHit()\n{\ng_i_score += 1;\n}\n"));
    const ToolRun alone = RunScriptRun(ToolPath(), dir, "--check item.c");
    EXPECT_EQ(alone.out, "ERR: g_i_score is an undeclared variable. (File: item.c - Line 3)\n");
    EXPECT_EQ(Status(alone), 1);
    const ToolRun both = RunScriptRun(ToolPath(), dir, "--check init.c item.c");
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(Status(both), 0);
}
