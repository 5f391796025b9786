// scriptrun --check: the engine's reader on a mod's scripts, and a warning at the line of each
// construct the language ignores or reads otherwise than it looks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/scriptrun_tool.h"
#include "support/utf16_file.h"

namespace {

// The tool's path comes from a build-time macro.
std::string ToolPath() { return PELLOVAR_SCRIPTRUN; }

// One construct to check: the script text, the 1-based line the warning must name, and a piece of
// its message.
struct CheckCase {
    const char* what;
    const char* script;
    // Line the warning must name, counted from 1.
    int line;
    const char* says;  // a piece of the warning's text
};

// Gives the exit code only for a normal exit. A signal gives -1, so a crash never passes for
// status 1.
int Status(const ToolRun& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

}  // namespace

// Each case is written as a UTF-16 file in a fresh directory and checked alone. The output must
// hold a warning line for the case's line that contains its text, and the run must exit with 1.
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
        // What the parsed code shows.
        {"a wait in ONCREATE", "void OnCreate()\n{\nint a = 1;\nWait(100);\n}\nvoid Main()\n{\n}\n", 4,
         "a Wait in ONCREATE is lost once MAIN waits"},
        {"a function that waits, called in ONCREATE",
         "void Slow()\n{\nLogMsg(\"a\");\nDialogWaitForOk(1);\n}\nvoid OnCreate()\n{\nSlow();\n}\n", 8,
         "SLOW waits, and a wait in ONCREATE is lost"},
        {"a loop that polls without a wait",
         "void Main()\n{\nfloat f = 0.0;\npoll:\nf = EntMeterGet(1);\nif (f < 1.0)\n{\ngoto poll;\n}\n}\n", 8,
         "the loop from line 4 back to this goto has no Wait: it runs within one step"},
        {"a loop without a wait or a way out", "void Main()\n{\nint a = 0;\nspin:\na += 1;\ngoto spin;\n}\n", 6,
         "has no Wait and no way out"},
        {"a string given to a float", "void Main()\n{\nfloat f_x = 0.0;\nf_x = \"ten\";\n}\n", 4,
         "f_x is a float and the value is a string: the line is refused"},
        {"a string declared as an int", "void Main()\n{\nint i_x = \"5\";\n}\n", 3, "i_x is an int and the value is a string"},
        {"a number given to a vector", "void Main()\n{\nvector3 v;\nv = 5;\n}\n", 4, "it becomes (0, 0, 0)"},
        {"a vector a function gives, to an int", "void Main()\n{\nint i = 0;\ni = EntGetPosition(i_my_id);\n}\n", 4,
         "i is an int and EntGetPosition gives a vector3"},
        {"a string added to an int", "void Main()\n{\nint i = 0;\ni += \"1\";\n}\n", 4, "+=, -=, *= and /= work on numbers"},
        {"a $name$ that names nothing", "void Main()\n{\nint i_n = 2;\nLogMsg(\"$i_n$ of $i_m$\");\n}\n", 4,
         "$i_m$ names no variable of this script and no global"},
        {"a $name$ kept in a string", "void Main()\n{\nstring s = \"\";\ns = \"[$nobody$]\";\n}\n", 4,
         "$nobody$ names no variable"},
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
        // A warning alone fails the check: the expected status is 1 even though the script was
        // read.
        EXPECT_EQ(Status(run), 1) << c.what;
    }
}

// A script the language reads as it looks passes with nothing said; the reader's own errors
// are printed with their place and fail the check too.
TEST(ScriptRunCheck, ACleanScriptPassesAndTheReadersErrorsFail) {
    // ok.c has loops that end by a count, by killing things until none is left, by a random draw,
    // or that wait in a called function. None of them may draw a warning.
    ASSERT_TRUE(ScriptRunBuilt(ToolPath())) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    // Loops that end by themselves (a count, things killed one by one, a random draw) or wait,
    // values of the variables' types, and tokens of variables, globals and $$.
    dir.Write("ok.c", Utf16File("// fine\nvoid OnCreate()\n{\nint i_n = 0;\nint i_rock = 0;\nfloat f = 1;\n"
                                "vector3 v;\nstring st = \"$$5 for $i_my_id$\";\n}\nvoid Nap()\n{\nWait(10);\n}\n"
                                "void Main()\n{\ntop:\ni_n += 1;\n"
                                "if (i_n < 3)\n{\ngoto top;\n}\nLogMsg(\"n: $i_n$ $g_i_last_choice$\"); // said\n"
                                "rocks:\ni_rock = EntGetByName(\"Rock\");\nif (i_rock != -1)\n{\nEntKill(i_rock);\n"
                                "goto rocks;\n}\nspot:\nv = GetRandomPointInZone(1);\nf = Vector3GetX(v);\n"
                                "if (f < 2.0)\n{\ngoto spot;\n}\nidle:\nNap();\ngoto idle;\n}\n"));
    // Foo is declared nowhere, so the reader itself refuses the line, naming it in upper case.
    dir.Write("bad.c", Utf16File("void Main()\n{\nFoo(1);\n}\n"));
    const ToolRun ok = RunScriptRun(ToolPath(), dir, "--check ok.c");
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(Status(ok), 0);
    // ok.c is still read first and says nothing, so the only output is bad.c's error with its file
    // and line.
    const ToolRun bad = RunScriptRun(ToolPath(), dir, "--check ok.c bad.c");
    EXPECT_EQ(bad.out, "ERR: FOO is an undeclared function. (File: bad.c - Line 3)\n");
    EXPECT_EQ(Status(bad), 1);
}

// The files are read in order into one engine: the globals the start script declares are known
// to an item script read after it, and unknown to one read alone.
TEST(ScriptRunCheck, GlobalsOfAnEarlierFileAreKnownToTheLaterOnes) {
    // init.c declares g_i_score as a global, and item.c only uses it.
    ASSERT_TRUE(ScriptRunBuilt(ToolPath())) << ToolPath() << " is missing (test_script builds it)";
    TempDir dir;
    dir.Write("init.c", Utf16File("void Main()\n{\nglobal int g_i_score = 0;\n}\n"));
    dir.Write("item.c", Utf16File("void OnHit()\n{\ng_i_score += 1;\n}\n"));
    // Read alone, item.c fails on the unknown global.
    const ToolRun alone = RunScriptRun(ToolPath(), dir, "--check item.c");
    EXPECT_EQ(alone.out, "ERR: g_i_score is an undeclared variable. (File: item.c - Line 3)\n");
    EXPECT_EQ(Status(alone), 1);
    // Read after init.c in the same run, item.c knows the global and the check passes with nothing
    // said.
    const ToolRun both = RunScriptRun(ToolPath(), dir, "--check init.c item.c");
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(Status(both), 0);
}

// The game's own scripts and the sample mods' start scripts, checked as the guide tells a mod
// maker to check a mod (the start script first): none of the warnings above is said of them.
TEST(ScriptRunCheck, TheGamesScriptsAndTheSampleModsPass) {
    // The whole shipped set is checked in one run, start script first, so every later file sees
    // its globals.
    ASSERT_TRUE(ScriptRunBuilt(ToolPath())) << ToolPath() << " is missing (test_script builds it)";
    namespace fs = std::filesystem;
    // The content directory comes from a build-time macro.
    const fs::path game = PELLOVAR_CONTENT_DIR;
    std::string files = (game / "script/init.c").string();
    size_t count = 0;
    // The directory is read in no set order. Only the .c files other than init.c are added after
    // it, and they are counted.
    for (const auto& entry : fs::directory_iterator(game / "script"))
        if (entry.path().extension() == ".c" && entry.path().filename() != "init.c") {
            files += " " + entry.path().string();
            ++count;
        }
    // The two sample mods' start scripts are read last, after the game's own scripts.
    for (const char* mod : {"nightmow", "rectory"}) files += " " + (game / "mod" / mod / "script/init.c").string();
    // At least five scripts must be found, so an empty or unbuilt content directory fails here
    // instead of passing with nothing checked.
    ASSERT_GE(count, 5u) << "the game's scripts are not built in " << game;
    TempDir dir;
    const ToolRun run = RunScriptRun(ToolPath(), dir, "--check " + files);
    std::string said;
    std::istringstream lines(run.out);
    // The reader notes in passing each global the later scripts declare again.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("MSG: ", 0) != 0) said += line + "\n";
    EXPECT_EQ(said, "");
    EXPECT_EQ(Status(run), 0);
}
