// Script text to log lines: the language as scripts see it.
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace {

// One table row. The what field names the case in failure output. The script field is the whole
// source with '\n' between lines. The log field is the full expected Log() after five steps, with
// '@' standing for the script's path.
struct LanguageCase {
    const char* what;
    const char* script;
    std::vector<std::string> log;
};

}  // namespace

// Each row runs in its own ScriptTest, so no variable, global or log line carries over between
// rows. Int division truncates toward zero: 7/2 gives 3 and -7/2 gives -3. Adding 2.9 to the int 5
// gives 7. The int 2147483647 plus 1 wraps to -2147483648. A division by zero logs its error and
// leaves b at 9.
TEST(ScriptLanguage, Table) {
    // Strings compare by length here: "abc" > "xy" holds even though 'a' sorts before 'x'. Only
    // the first statement on a line runs, so "x = 1; y = 2;" logs "1 0". A declaration inside a
    // never-taken if in another function still makes the variable exist, with value 0.
    const LanguageCase cases[] = {
        {"int division truncates", "void Main()\n{\nint a = 7;\nint b = -7;\na /= 2;\nb /= 2;\nLogMsg(\"$a$ $b$\");\n}\n",
         {"MSG: 3 -3"}},
        {"int with float", "void Main()\n{\nint a = 5;\nfloat f = 1.5;\na += 2.9;\nf += 2;\nLogMsg(\"$a$ $f$\");\n}\n",
         {"MSG: 7 3.500000"}},
        {"set int from float", "void Main()\n{\nfloat f = 2.99;\nfloat g = -2.99;\nint a = f;\nint b = g;\nLogMsg(\"$a$ $b$\");\n}\n",
         {"MSG: 2 -2"}},
        {"literals", "void Main()\n{\nint a = 12abc;\nint b = 5-3;\nfloat c = -0.5;\nLogMsg(\"$a$ $b$ $c$\");\n}\n",
         {"MSG: 12 5 -0.500000"}},
        {"wrap and divide by zero",
         "void Main()\n{\nint a = 2147483647;\na += 1;\nint z = 0;\nint b = 9;\nb /= z;\nLogMsg(\"$a$ $b$\");\n}\n",
         {"ERR: Can't divide the int 9 by 0; the value stays.", "ERR: (File: @ - Line 7)", "MSG: -2147483648 9"}},
        {"float division by zero gives the IEEE quotient",
         "void Main()\n{\nfloat a = 2.0;\nfloat b = -2.0;\nfloat z = 0.0;\na /= z;\nb /= 0.0;\nLogMsg(\"$a$ $b$\");\n}\n",
         {"MSG: inf -inf"}},
        {"every comparison of ints", "void Main()\n{\nint b = 2;\nint a = 1;\nint n = 0;\ntop:\nif (a < b)\n{\nLogMsg(\"$n$ lt\");\n}\nif (a <= b)\n{\nLogMsg(\"$n$ le\");\n}\nif (a == b)\n{\nLogMsg(\"$n$ eq\");\n}\nif (a != b)\n{\nLogMsg(\"$n$ ne\");\n}\nif (a >= b)\n{\nLogMsg(\"$n$ ge\");\n}\nif (a > b)\n{\nLogMsg(\"$n$ gt\");\n}\na += 1;\nn += 1;\nif (n < 3)\n{\ngoto top;\n}\n}\n",
         {"MSG: 0 lt", "MSG: 0 le", "MSG: 0 ne", "MSG: 1 le", "MSG: 1 eq", "MSG: 1 ge", "MSG: 2 ne", "MSG: 2 ge", "MSG: 2 gt"}},
        {"every comparison of floats", "void Main()\n{\nfloat b = 2.0;\nfloat a = 1.0;\nint n = 0;\ntop:\nif (a < b)\n{\nLogMsg(\"$n$ lt\");\n}\nif (a <= b)\n{\nLogMsg(\"$n$ le\");\n}\nif (a == b)\n{\nLogMsg(\"$n$ eq\");\n}\nif (a != b)\n{\nLogMsg(\"$n$ ne\");\n}\nif (a >= b)\n{\nLogMsg(\"$n$ ge\");\n}\nif (a > b)\n{\nLogMsg(\"$n$ gt\");\n}\na += 1.0;\nn += 1;\nif (n < 3)\n{\ngoto top;\n}\n}\n",
         {"MSG: 0 lt", "MSG: 0 le", "MSG: 0 ne", "MSG: 1 le", "MSG: 1 eq", "MSG: 1 ge", "MSG: 2 ne", "MSG: 2 ge", "MSG: 2 gt"}},
        {"string comparisons",
         "void Main()\n{\nstring s = \"abc\";\nstring u = \"xy\";\nif (s > u)\n{\nLogMsg(\"longer\");\n}\nif (s == u)\n{\nLogMsg(\"same\");\n}\nif (s != u)\n{\nLogMsg(\"differ\");\n}\n}\n",
         {"MSG: longer", "MSG: differ"}},
        {"int equals float", "void Main()\n{\nint i = 2;\nfloat f = 2.0;\nif (i == f)\n{\nLogMsg(\"equal\");\n}\n}\n",
         {"MSG: equal"}},
        {"vector3 operations",
         "void Main()\n{\nvector3 a = MakeVector3(1.0, 2.0, 3.0);\nvector3 b = MakeVector3(1.0, 2.0, 3.0);\na += b;\nLogMsg(\"$a$\");\na *= b;\nfloat f = 1.5;\nb = f;\nLogMsg(\"$a$ $b$\");\n}\n",
         {"MSG: X: 2.0000 Y: 4.0000 Z: 6.0000", "ERR: Error with op 7 dealing with vector3.", "ERR: (File: @ - Line 7)",
          "MSG: X: 2.0000 Y: 4.0000 Z: 6.0000 X: 0.0000 Y: 0.0000 Z: 0.0000"}},
        {"strings do not concatenate",
         "void Main()\n{\nstring a = \"x\";\nstring b = \"y\";\na += b;\nLogMsg(a);\n}\n",
         {"ERR: Don't know how to modify wchar with wchar.", "ERR: (File: @ - Line 5)", "MSG: x"}},
        {"wait in an assignment does not wait",
         "void Main()\n{\nint x = 1;\nx = Wait(10);\nLogMsg(\"$x$\");\n}\n",
         {"ERR: Don't know how to SET int to a wait.", "ERR: (File: @ - Line 4)", "MSG: 1"}},
        {"expansion", "void Main()\n{\nLogMsg(\"id $i_my_id$ cost $$5 \\\"q\\\" a\\\\b\");\n}\n",
         {"MSG: id 7 cost $5 \"q\" a\\b"}},
        {"new line escape", "void Main()\n{\nLogMsg(\"one\\ntwo\");\n}\n", {"MSG: one\ntwo"}},
        {"percent is literal", "void Main()\n{\nLogMsg(\"100% %s %d\");\n}\n", {"MSG: 100% %s %d"}},
        {"builtins",
         "void Main()\n{\nint r = RandomRange(5, 5);\nfloat f = FRandomRange(2.0, 2.0);\nvector3 v = MakeVector3(1.0, 2.5, -3.0);\nfloat y = Vector3GetY(v);\nfloat z = Vector3GetZ(v);\nfloat x = Vector3GetX(v);\nstring s = StringExpand(\"r=$r$\");\nLogMsg(\"$r$ $f$ $x$ $y$ $z$ $s$\");\nLogError(\"bad $r$\");\n}\n",
         {"MSG: 5 2.000000 1.000000 2.500000 -3.000000 r=5", "ERR: bad 5"}},
        {"one statement per line", "void Main()\n{\nint x = 0;\nint y = 0;\nx = 1; y = 2;\nLogMsg(\"$x$ $y$\");\n}\n",
         {"MSG: 1 0"}},
        {"colon inside quotes is no label", "void Main()\n{\nLogMsg(\"a: b\");\n}\n", {"MSG: a: b"}},
        {"keywords without case",
         "VOID Main()\n{\nINT a = 1;\nInt b = 1;\nTOP:\nIf (a == b)\n{\nb += 1;\nGOTO TOP;\n}\nRETURN;\nLogMsg(\"not reached\");\n}\n",
         {}},
        {"goto forward, backward and into a block",
         "void Main()\n{\ngoto skip;\nLogMsg(\"not here\");\nskip:\nint i = 0;\nif (i == 1)\n{\ninside:\nLogMsg(\"inside $i$\");\n}\ni += 1;\nif (i < 3)\n{\ngoto inside;\n}\n}\n",
         {"MSG: inside 1", "MSG: inside 2"}},
        {"labels and failed lines do not end the skip of a false if",
         "void Main()\n{\nint a = 1;\nif (a == 2)\n{\nLogMsg(\"in\");\n}\nmid:\nnope = 3;\n{\nLogMsg(\"still skipped\");\n}\nLogMsg(\"after\");\n}\n",
         {"ERR: nope is an undeclared variable. (File: @ - Line 9)", "MSG: after"}},
        {"a nested false if skips only its own block",
         "void Main()\n{\nint a = 1;\nif (a == 1)\n{\nif (a == 2)\n{\nLogMsg(\"no\");\n}\nLogMsg(\"inner after\");\n}\nLogMsg(\"outer after\");\n}\n",
         {"MSG: inner after", "MSG: outer after"}},
        {"a false if at the end of the function ends it",
         "void Main()\n{\nint a = 1;\nLogMsg(\"before\");\nif (a == 2)\n{\nLogMsg(\"no\");\n}\n}\n", {"MSG: before"}},
        {"gotos land after runs of labels and at the end",
         "void Main()\n{\nint i = 0;\ntop:\nagain:\ni += 1;\nLogMsg(\"$i$\");\nif (i < 3)\n{\ngoto top;\n}\ngoto end;\nLogMsg(\"no\");\nend:\n}\n",
         {"MSG: 1", "MSG: 2", "MSG: 3"}},
        {"labels are case-sensitive and missing targets log every pass",
         "void Main()\n{\nint i = 0;\ntop:\ni += 1;\ngoto Top;\nif (i < 2)\n{\ngoto top;\n}\n}\n",
         {"ERR: Goto command missing target.", "ERR: There is no label Top: in function MAIN.", "ERR: (File: @ - Line 6)",
          "ERR: Goto command missing target.", "ERR: There is no label Top: in function MAIN.", "ERR: (File: @ - Line 6)"}},
        {"declarations are script-wide and act at parse time",
         "void Setup()\n{\nint never = 0;\nif (never == 1)\n{\nint shared = 3;\n}\n}\nvoid Main()\n{\nLogMsg(\"$shared$\");\nshared = 4;\nLogMsg(\"$shared$\");\n}\n",
         {"MSG: 0", "MSG: 4"}},
        {"a code-0 if runs its block",
         "void Main()\n{\nint a = 1;\nif (a ~ 2)\n{\nLogMsg(\"ran\");\n}\n}\n",
         {"ERR: Unknown op in if statement. (File: @ - Line 4)", "MSG: ran"}},
        {"bare values do nothing",
         "void Main()\n{\nint x = 1;\nx;\n5;\nreturn 5;\nLogMsg(\"after\");\n}\n", {"MSG: after"}},
        {"if operand that fails is false",
         "void Main()\n{\nif (nope == 1)\n{\nLogMsg(\"no\");\n}\nLogMsg(\"yes\");\n}\n",
         {"ERR: nope is an undeclared variable. (File: @ - Line 3)",
          "ERR: Don't know how to compare none to a int in IF statement.", "ERR: (File: @ - Line 3)", "MSG: yes"}},
        {"same-script call", "void Hello()\n{\nLogMsg(\"hello\");\n}\nvoid Main()\n{\nHello();\nhello();\nLogMsg(\"done\");\n}\n",
         {"MSG: hello", "MSG: hello", "MSG: done"}},
        {"parameters of another type are converted by the native",
         "void Main()\n{\nint i = 3;\nWait(i);\nfloat f = 2.5;\nint r = RandomRange(f, f);\nLogMsg(\"$r$\");\n}\n",
         {"ERR: Parm 0 expecting a int, not a float in function RANDOMRANGE. (File: @ - Line 6)",
          "ERR: Parm 1 expecting a int, not a float in function RANDOMRANGE. (File: @ - Line 6)", "MSG: 2"}},
    };
    // Rows share nothing but the table, and a failing row reports its what text.
    for (const auto& c : cases) {
        ScriptTest t;
        t.Load(c.script);
        // Parse messages are part of the expected log; their location names the file.
        const std::string path = t.log.dir().File("script1.c");
        std::vector<std::string> expected;
        // Each line is copied so the table stays untouched. Only the first '@' is replaced, and no
        // expected line holds more than one.
        for (std::string line : c.log) {
            const size_t at = line.find('@');
            if (at != std::string::npos) line.replace(at, 1, path);
            expected.push_back(line);
        }
        // Log() is compared only after all five steps, so anything a row's script logs on steps
        // two to five must also be in its expected list.
        t.Step(5);
        // Log() leaves out the owner's failed lookups of ON entry functions, which none of these
        // scripts define.
        EXPECT_EQ(t.Log(), expected) << c.what;
    }
}

// "$nope$" expands to nothing, so "a$nope$b" logs "ab". The token error comes first, from inside
// the call, and the line's place comes only after the message.
TEST(ScriptLanguage, MissingTokenIsLoggedAndLeftOut) {
    ScriptTest t;
    t.Load("void Main()\n{\nLogMsg(\"a$nope$b\");\n}\n");
    t.Step();
    const std::string path = t.log.dir().File("script1.c");
    // The line is named once the call is done, after what the call itself logged.
    EXPECT_EQ(t.Log(), (std::vector<std::string>{"ERR: Unable to find string token nope in script " + path + ".", "MSG: ab",
                                                  "ERR: (File: " + path + " - Line 3)"}));
}

TEST(ScriptLanguage, ExpansionHasNoLengthLimit) {
    ScriptTest t;
    std::string long_text(3000, 'x');
    // s holds 3000 'x's, so "$s$$s$!" expands to 6001 characters.
    t.Load("void Main()\n{\nstring s = \"" + long_text + "\";\nLogMsg(\"$s$$s$!\");\n}\n");
    t.Step();
    // The reader grows its line buffer for the long line (and says so); the logger bounds the
    // line it writes, and the expansion reached it whole up to there.
    ASSERT_FALSE(t.Log().empty());
    // The check uses back() because the reader's note about growing its buffer may come before the
    // message.
    EXPECT_EQ(t.Log().back().substr(0, 5), "MSG: ");
    // A message line over 4000 characters shows the expansion was not cut at or below that length.
    EXPECT_GT(t.Log().back().size(), 4000u);
}

TEST(ScriptLanguage, GlobalsLiveInScriptZeroAndAreShared) {
    ScriptTest t;
    // "global int" puts g_count in the engine's script 0, not in the owner's script. The lookups
    // below use upper case because names are stored that way.
    t.Load("void Main()\n{\nglobal int g_count = 0;\ng_count += 1;\n}\n");
    t.Step();
    CScript* global = t.engine->GetScript(0);
    const int index = global->FindVar("G_COUNT");
    ASSERT_GE(index, 0);
    EXPECT_EQ(t.owner->p_engine->GetScript(t.owner->i_script)->FindVar("G_COUNT"), -1);
    // This second owner shares t's engine. Being declared after t, it is destroyed before t's
    // destructor resets the engine.
    CScriptOwner second(t.engine.get(), 8);
    ASSERT_TRUE(second.Load(t.WriteScript("b.c", "void Main()\n{\ng_count += 10;\nLogMsg(\"$g_count$\");\n}\n").c_str()));
    second.Step();
    // b.c never declares g_count, yet it adds 10 to the shared one: 1 from the first owner plus 10
    // gives 11.
    EXPECT_EQ(global->GetVar(index)->GetInt(), 11);
    EXPECT_EQ(t.Log().back(), "MSG: 11");
}

// A call's parameters hold only what that call passed: an argument of another type than the
// declared one reads as zero, never as the previous call's value.
TEST(ScriptLanguage, EveryCallGetsAFreshRecord) {
    ScriptTest t;
    // a gets 7. b gets 0, since string arguments to int parameters read as zero. c also gets 0,
    // even though the call just before it passed 9, 9. w's third component, given "x", comes out
    // 0.0000, while v's is 3.
    t.Load("void Main()\n{\nint a = RandomRange(7, 7);\nint b = RandomRange(\"a\", \"b\");\n"
           "vector3 v = MakeVector3(1.0, 2.0, 3.0);\nvector3 w = MakeVector3(1.0, 2.0, \"x\");\n"
           "RandomRange(9, 9);\nint c = RandomRange(\"a\", \"b\");\nLogMsg(\"$a$ $b$ $c$ $v$ $w$\");\n}\n");
    t.Step();
    // Messages() holds only message texts, so the conversion errors from the mismatched arguments
    // stay out of this comparison.
    EXPECT_EQ(t.Messages(),
              std::vector<std::string>{"7 0 0 X: 1.0000 Y: 2.0000 Z: 3.0000 X: 1.0000 Y: 2.0000 Z: 0.0000"});
}

// At 10 ms a step, 31 steps span 310 ms. MAIN starts on the first step, and its 300 ms wait ends
// by the last. Wait("x") must then count as a wait of 0, not reuse the earlier 300.
TEST(ScriptLanguage, AWaitOfAStringAfterAWaitOfTimeDoesNotWaitThatTimeAgain) {
    ScriptTest t;
    t.Load("void Main()\n{\nWait(300);\nLogMsg(\"one\");\nWait(\"x\");\nLogMsg(\"two\");\n}\n");
    t.Step(31);  // the first step runs MAIN; 300 ms later the first wait ends
    EXPECT_EQ(t.Messages(), std::vector<std::string>{"one"});
    t.Step();  // a wait of 0 continues on the next step
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{"one", "two"}));
}
