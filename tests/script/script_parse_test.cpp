// Every parse message, with its exact text and location.
#include <gtest/gtest.h>

#include "script/script_parse.h"
#include "script/script_text.h"
#include "script_fixture.h"

namespace {

// One parse row: the script source and the exact text of every error its load logs, in order.
struct ParseCase {
    const char* what;
    const char* script;
    std::vector<std::string> errors;  // '@' stands for the script's path
};

}  // namespace

// Rows are checked right after Load with no Step, so every expected line is found while parsing.
// Line numbers count comments and blank lines, and functions must be defined above their callers.
// "if(" with no blank is read as a statement whose target is "if(a". "returnValue = 2" sets the
// declared value, while "returnx" names x.
TEST(ScriptParse, Messages) {
    const ParseCase cases[] = {
        {"not a header", "int x;\nvoid Main()\n{\n}\n",
         {"Expected to find a function header, not int x; in script @ at line 1."}},
        {"header without a parenthesis", "void Main\n", {"Couldn't read function name Main in @ at line 1."}},
        {"brace on the header line", "void Main() {\nLogMsg(\"x\");\n{\n}\n",
         {"Expected a { (File: @ - Line 2)."}},
        {"declaration without ; or =", "void Main()\n{\nint x\n}\n",
         {"Missing ; or = while declaring a variable. (int x) (File: @ - Line 3)"}},
        {"undeclared target", "void Main()\n{\ny = 5;\n}\n", {"y is an undeclared variable. (File: @ - Line 3)"}},
        {"undeclared value", "void Main()\n{\nint x = y;\n}\n", {"y is an undeclared variable. (File: @ - Line 3)"}},
        {"undeclared function", "void Main()\n{\nFoo(1);\n}\n", {"FOO is an undeclared function. (File: @ - Line 3)"}},
        {"function defined below", "void Main()\n{\nLater();\n}\nvoid Later()\n{\n}\n",
         {"LATER is an undeclared function. (File: @ - Line 3)"}},
        {"no arguments for a parameter", "void Main()\n{\nWait();\n}\n",
         {"WAIT requires 1 parms, not 0. (File: @ - Line 3)"}},
        {"too many arguments", "void Main()\n{\nWait(1, 2);\n}\n",
         {"Function WAIT requires 1 parms, not 2. (File: @ - Line 3)"}},
        {"too few arguments", "void Main()\n{\nvector3 v = MakeVector3(1.0, 2.0);\n}\n",
         {"Function MAKEVECTOR3 requires 3 parms, not 2. (File: @ - Line 3)"}},
        {"a tenth argument", "void Main()\n{\nMakeVector3(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);\n}\n",
         {"Function MAKEVECTOR3 requires 3 parms, not 10. (File: @ - Line 3)"}},
        {"argument of another type", "void Main()\n{\nint i = 1;\nLogMsg(i);\n}\n",
         {"Parm 0 expecting a wchar, not a int in function LOGMSG. (File: @ - Line 4)"}},
        {"string without its closing quote", "void Main()\n{\nstring s = \"abc;\n}\n",
         {"String abc; missing closing quotes (File: @ - Line 3)"}},
        {"backslash at the end of an open string", "void Main()\n{\nstring s = \"abc\\\n}\n",
         {"String abc\\ missing closing quotes (File: @ - Line 3)"}},
        {"if without a parenthesis", "void Main()\n{\nint a = 1;\nif a == 1\n{\n}\n}\n",
         {"Missing left parenthesis in if statement. (a == 1) (File: @ - Line 4)."}},
        {"if operand without end", "void Main()\n{\nint a = 1;\nif (a)\n{\n}\n}\n",
         {"Error in if statement. (File: @ - Line 4)"}},
        {"if right operand without end", "void Main()\n{\nint a = 1;\nif (a ==1\n{\n}\n}\n",
         {"Error in if statement. (File: @ - Line 4)"}},
        {"unknown comparison", "void Main()\n{\nint a = 1;\nif (a ~ 1)\n{\n}\n}\n",
         {"Unknown op in if statement. (File: @ - Line 4)"}},
        {"comments and blank lines count", "// top\n\nvoid Main()\n{\n   / also a comment\nnope = 1;\n}\n",
         {"nope is an undeclared variable. (File: @ - Line 6)"}},
        {"if( without a blank is a statement", "void Main()\n{\nint a = 1;\nif(a == 1)\n}\n",
         {"if(a is an undeclared variable. (File: @ - Line 4)"}},
        {"returnValue loses its first six letters", "void Main()\n{\nint value = 1;\nreturnValue = 2;\nreturnx = 1;\n}\n",
         {"x is an undeclared variable. (File: @ - Line 5)"}},
    };
    for (const auto& c : cases) {
        ScriptTest t;
        t.Load(c.script);
        const std::string path = t.log.dir().File("script1.c");
        std::vector<std::string> expected;
        // Each line is copied, and only its first '@' is replaced with the path.
        for (std::string line : c.errors) {
            const size_t at = line.find('@');
            if (at != std::string::npos) line.replace(at, 1, path);
            expected.push_back(line);
        }
        // log.errors holds error texts without the "ERR: " prefix. The comparison is exact, so an
        // extra error or a changed order fails the row.
        EXPECT_EQ(t.log.errors, expected) << c.what;
    }
}

TEST(ScriptParse, OpsOfTheCountingExample) {
    ScriptTest t;
    // The counting script: i rises to 3 through the backward goto, then waits 500 ms.
    t.Load("void Main()\n{\nint i = 0;\ntop:\ni += 1;\nif (i < 3)\n{\ngoto top;\n}\nWait(500);\n}\n");
    CScript* script = t.engine->GetScript(t.owner->i_script);
    CScriptFunction* main = script->GetFunction(script->FindFunction("MAIN"));
    ASSERT_NE(main, nullptr);
    // The six ops follow the six statements in order: declaration, label, modify, if, goto and
    // Wait. The braces make no op.
    ASSERT_EQ(main->v_ops.size(), 6u);
    struct Expect {
        int code, kind, depth;
    };
    // Only the goto sits inside the if's braces, so only op 4 has depth 1.
    const Expect expect[] = {{1, 0, 0}, {0, 4, 0}, {4, 0, 0}, {11, 1, 0}, {14, 2, 1}, {2, 0, 0}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(main->v_ops[k]->i_op, expect[k].code) << k;
        EXPECT_EQ(main->v_ops[k]->i_kind, expect[k].kind) << k;
        EXPECT_EQ(main->v_ops[k]->i_depth, expect[k].depth) << k;
    }
    const int i_index = script->FindVar("I");
    EXPECT_EQ(main->v_ops[0]->Target().i_type, VAR_DYNAMIC);
    EXPECT_EQ(main->v_ops[0]->Target().i_ref_var, i_index);
    EXPECT_EQ(main->v_ops[5]->i_callee_script, 0);
    // The Wait's argument is already stored at parse time as the int 500.
    EXPECT_EQ(main->v_ops[5]->Arg(0).GetInt(), 500);
    // The backslash stays in a stored literal; the call resolves it.
    t.Load("void Main()\n{\nstring s = \"a\\\"b\";\n}\n");
    CScript* second = t.engine->GetScript(t.owner->i_script);
    CScriptFunction* f = second->GetFunction(0);
    // The stored units are a, backslash, quote and b: four in all.
    EXPECT_EQ(std::u16string(f->v_ops[0]->Arg(0).GetWString()), u"a\\\"b");
}

// The scan every cut of the parser goes through, at the edges of its quote rule and of its
// sets (units on both sides of 64, a set member outside ASCII).
TEST(ScriptParse, FindFirstOutsideQuotes) {
    // Each row gives the text to scan, the set of units to find, and the index expected.
    const struct {
        const char16_t* text;
        const char16_t* set;
        int at;  // -1: none
    } cases[] = {
        {u"abc;def", u";:", 3},
        {u"abc", u";:", -1},
        {u"", u";", -1},
        {u"\"a;b\";", u";", 5},
        {u"\"a\\\";b\";c", u";", 7},   // a backslash before the quote keeps it open
        {u"x\"y\"z", u"\"", -1},        // a double quote is never a match
        {u"a?b@c", u"@", 3},            // 63 and 64 are told apart
        {u"a@b?c", u"?", 3},
        {u"a~b", u"~", 1},
        {u"a\u00e9b\u00e9", u"\u00e9", 1},
        {u"\"\u00e9\"\u00e9", u"\u00e9", 3},
        {u"a\u00e8b", u"\u00e9;", -1},
    };
    for (const auto& c : cases) {
        const char16_t* found = FindFirstOutsideQuotes(c.text, c.set);
        // On failure, the text is printed narrowed unit by unit to char.
        EXPECT_EQ(found ? int(found - c.text) : -1, c.at) << std::string(c.text, c.text + ScriptTextLength(c.text));
    }
    std::u16string line = u"LogMsg(\"a;b\"); x = 1;";
    // The ';' inside the quotes does not cut. The first ';' outside ends the statement and stays,
    // and the rest of the line is dropped.
    CutScriptLine(line);
    EXPECT_EQ(line, u"LogMsg(\"a;b\");");
}

TEST(ScriptParse, NamesAreUpperCasedAndCut) {
    char out[32];
    // The length is passed explicitly rather than taken from a terminator.
    ScriptNameFromWide(u"i_my_Id", 7, out);
    EXPECT_STREQ(out, "I_MY_ID");
    const std::u16string long_name(40, u'a');
    // Forty letters come out as 31, because out is 32 chars and the last one holds the terminator.
    ScriptNameFromWide(long_name.c_str(), long_name.size(), out);
    EXPECT_EQ(std::string(out), std::string(31, 'A'));
    // A length of 3 leaves the ';' out of the name.
    ScriptNameFromWide(u"abc;", 3, out);
    EXPECT_STREQ(out, "ABC");
    // Through the code page: only 'a' to 'z' change case.
    ScriptNameFromWide(u"caf\u00e9x", 5, out);
    // é is written as the code page byte 0xE9 and keeps its case; only the ASCII letters are
    // raised.
    EXPECT_STREQ(out, "CAF\xe9X");
}
