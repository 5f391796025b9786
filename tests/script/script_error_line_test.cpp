// The errors of a running script, each followed by the file and the line that made it: the
// message itself stays as it is, and the next error line names where it came from.
#include <gtest/gtest.h>

#include <algorithm>

#include "script_fixture.h"

namespace {

struct ErrorLineCase {
    const char* what;
    const char* script;
    const char* message;
    int line;
};

}  // namespace

TEST(ScriptErrorLine, EveryRunTimeErrorIsFollowedByItsFileAndLine) {
    const ErrorLineCase cases[] = {
        {"set of another type", "void Main()\n{\nint a = 1;\nstring s = \"x\";\na = s;\n}\n",
         "Don't know how to SET int to a wchar.", 5},
        {"set from a call's result", "void Main()\n{\nint a = 1;\na = StringExpand(\"x\");\n}\n",
         "Don't know how to SET int to a wchar.", 4},
        {"modify of another type", "void Main()\n{\nstring a = \"x\";\na += 2;\n}\n",
         "Don't know how to modify wchar with int.", 4},
        {"division by zero", "void Main()\n{\nint a = 1;\nint z = 0;\n\na /= z;\n}\n",
         "Can't divide the int 1 by 0; the value stays.", 6},
        {"comparison of strings and numbers",
         "void Main()\n{\nstring s = \"x\";\nif (s == 1)\n{\n}\n}\n",
         "Don't know how to compare wchar to a int in IF statement.", 4},
        {"goto without its label", "void Main()\n{\n// far\ngoto nowhere;\n}\n", "Goto command missing target.", 4},
        {"token that names no variable", "void Main()\n{\nLogMsg(\"$nope$\");\n}\n",
         "Unable to find string token nope in script @.", 3},
        {"an error in a function the line calls is the function's own",
         "void Helper()\n{\nint a = 1;\na = \"x\";\n}\nvoid Main()\n{\nHelper();\n}\n",
         "Don't know how to SET int to a wchar.", 4},
        {"calls too deep", "void R()\n{\nR();\n}\nvoid Main()\n{\nR();\n}\n",
         "Call of R in script @ refused: calls nest deeper than 64.", 3},
    };
    for (const auto& c : cases) {
        ScriptTest t;
        t.Load(c.script);
        t.Step();
        const std::string path = t.log.dir().File("script1.c");
        std::string message = c.message;
        if (const size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, path);
        const std::string place = "ERR: (File: " + path + " - Line " + std::to_string(c.line) + ")";
        const std::vector<std::string> log = t.Log();
        size_t k = 0;
        while (k < log.size() && log[k] != "ERR: " + message) ++k;
        ASSERT_LT(k, log.size()) << c.what << ": no \"" << message << "\" in " << ::testing::PrintToString(log);
        // Other errors may come between (the goto names its label), but the next place named
        // is this line's, and it is named once.
        size_t next = k + 1;
        while (next < log.size() && log[next].rfind("ERR: (File: ", 0) != 0) ++next;
        ASSERT_LT(next, log.size()) << c.what << ": nothing names the place in " << ::testing::PrintToString(log);
        EXPECT_EQ(log[next], place) << c.what;
        EXPECT_EQ(std::count(log.begin(), log.end(), place), 1) << c.what << ::testing::PrintToString(log);
    }
}

// A missing label is named, on every pass, and the run goes on after the goto.
TEST(ScriptErrorLine, AMissingGotoTargetNamesItsLabelAndTheRunGoesOn) {
    ScriptTest t;
    t.Load("void Main()\n{\nint n = 0;\nagain:\nn += 1;\ngoto Againn;\nif (n < 2)\n{\ngoto again;\n}\nLogMsg(\"$n$\");\n}\n");
    t.Step();
    const std::string place = "ERR: (File: " + t.log.dir().File("script1.c") + " - Line 6)";
    const std::vector<std::string> pass = {"ERR: Goto command missing target.",
                                           "ERR: There is no label Againn: in function MAIN.", place};
    std::vector<std::string> expected = pass;
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.push_back("MSG: 2");
    EXPECT_EQ(t.Log(), expected);
}

// A script's own LogError is the mod maker's message: nothing is added to it.
TEST(ScriptErrorLine, AScriptsOwnLogErrorStandsAlone) {
    ScriptTest t;
    t.Load("void Main()\n{\nLogError(\"mine\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), std::vector<std::string>{"ERR: mine"});
}
