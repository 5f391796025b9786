// Values on their own: conversions, SET, modify and compare through the C++ interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>

#include "script/script_text.h"
#include "script/script_var.h"
#include "support/log_capture.h"

namespace {

// Makes v an int through the type-and-value form of SetValue, with its other arguments left at
// their defaults.
void MakeInt(CScriptVarBase& v, int32_t i) { v.SetValue(VAR_INT, i); }
// Sets the type first and the float after, because SetFloat on an int value keeps the int type and
// truncates, as the first test shows with 9.9 read back as 9.
void MakeFloat(CScriptVarBase& v, float f) {
    v.SetValue(VAR_FLOAT);
    v.SetFloat(f);
}

// Renders v through ToString into UTF-16, then narrows it with ScriptNarrow so tests compare
// std::string; a type ToString can't render yields "" plus one logged error.
std::string Text(const CScriptVarBase& v) {
    std::u16string out;
    v.ToString(out);
    std::string narrow;
    ScriptNarrow(out.c_str(), narrow);
    return narrow;
}

}  // namespace

// Float to int truncates toward zero, so -2.99 gives -2; a float outside int range, NaN included,
// reads as INT_MIN. A wait gives its count through GetInt.
TEST(ScriptVar, GettersConvertAndTruncateTowardZero) {
    CScriptVarBase v;
    MakeFloat(v, -2.99f);
    EXPECT_EQ(v.GetInt(), -2);
    MakeFloat(v, 3e9f);
    EXPECT_EQ(v.GetInt(), INT_MIN);  // does not fit an int
    MakeFloat(v, NAN);
    EXPECT_EQ(v.GetInt(), INT_MIN);
    MakeInt(v, 7);
    EXPECT_FLOAT_EQ(v.GetFloat(), 7.0f);
    v.SetFloat(9.9f);  // an int value keeps its type
    EXPECT_EQ(v.i_type, VAR_INT);
    EXPECT_EQ(v.GetInt(), 9);
    v.SetValue(VAR_WAIT, 500);
    EXPECT_EQ(v.GetInt(), 500);
}

// SetType gives a string an empty writable buffer and a vector3 storage that SetFrom can fill; an
// int has no wide string (null), yet GetText and GetVector still return empty defaults to read.
TEST(ScriptVar, StringsAndVectorsAlwaysHaveStorage) {
    CScriptVarBase s;
    s.SetType(VAR_WCHAR);
    ASSERT_NE(s.GetWString(), nullptr);
    EXPECT_EQ(s.GetWString()[0], 0);
    CScriptVarBase v;
    v.SetType(VAR_VECTOR3);
    CScriptVarBase src;
    src.SetVector(1, 2, 3);
    v.SetFrom(src);  // a parameter typed but not yet filled takes the floats
    EXPECT_FLOAT_EQ(v.GetVector()[2], 3.0f);
    CScriptVarBase i;
    MakeInt(i, 1);
    EXPECT_EQ(i.GetWString(), nullptr);
    EXPECT_EQ(i.GetText()[0], 0);
    EXPECT_FLOAT_EQ(i.GetVector()[0], 0.0f);
}

// Grows the text to 300 units, then sets it from a pointer into its own buffer, so SetText must
// read the source before it frees or reuses that storage; SetFrom then copies into a buffer
// already holding other text.
TEST(ScriptVar, LongTextsGrowAndShrinkSafely) {
    std::u16string long_text(300, u'x');
    CScriptVarBase a;
    a.SetText(long_text.data(), long_text.size());
    EXPECT_EQ(ScriptTextLength(a.GetWString()), 300u);
    a.SetText(a.GetWString() + 295, 5);  // from its own buffer
    EXPECT_TRUE(ScriptTextEqual(a.GetWString(), u"xxxxx"));
    CScriptVarBase b;
    b.SetValue(VAR_WCHAR, 0, 0, u"short");
    b.SetFrom(a);
    EXPECT_TRUE(ScriptTextEqual(b.GetWString(), u"xxxxx"));
}

// One row of ModifyTable: the types and values of target and operand, the op code passed to
// Modify, the value the target should then hold and the one error line expected.
struct ModifyCase {
    const char* what;
    int target_type;
    float target;
    int operand_type;
    float operand;
    int op;
    float expected;
    const char* error;  // "" when none
};

TEST(ScriptVar, ModifyTable) {
    const ModifyCase cases[] = {
        {"7 / 2", VAR_INT, 7, VAR_INT, 2, 6, 3, ""},
        {"-7 / 2", VAR_INT, -7, VAR_INT, 2, 6, -3, ""},
        {"5 + 2.9", VAR_INT, 5, VAR_FLOAT, 2.9f, 4, 7, ""},
        {"1.5 + 2", VAR_FLOAT, 1.5f, VAR_INT, 2, 4, 3.5f, ""},
        {"10 - 2.5f", VAR_FLOAT, 10, VAR_FLOAT, 2.5f, 5, 7.5f, ""},
        {"3 * 4", VAR_INT, 3, VAR_INT, 4, 7, 12, ""},
        {"1 / 4.0", VAR_FLOAT, 1, VAR_FLOAT, 4, 6, 0.25f, ""},
        {"int by 0", VAR_INT, 9, VAR_INT, 0, 6, 9, "Can't divide the int 9 by 0; the value stays."},
        {"int by 0.5", VAR_INT, 9, VAR_FLOAT, 0.5f, 6, 9, "Can't divide the int 9 by 0; the value stays."},
        {"float by 0", VAR_FLOAT, 2, VAR_FLOAT, 0, 6, INFINITY, ""},
        {"negative float by int 0", VAR_FLOAT, -2, VAR_INT, 0, 6, -INFINITY, ""},
        {"int op 8", VAR_INT, 1, VAR_INT, 1, 8, 1, "Error with op 8 dealing with ints."},
        {"int float op 9", VAR_INT, 1, VAR_FLOAT, 1, 9, 1, "Error with op 9 dealing with ints and floats"},
        {"float op 1", VAR_FLOAT, 1, VAR_FLOAT, 1, 1, 1, "Error with op 1 dealing with floats."},
        {"float int op 2", VAR_FLOAT, 1, VAR_INT, 1, 2, 1, "Error with op 2 dealing with floats and ints"},
    };
    // A fresh LogCapture for each row keeps one case's errors out of the next.
    for (const auto& c : cases) {
        LogCapture log;
        CScriptVarBase t, o;
        // The table's floats are cast to int32_t for int targets, exact for every whole value used
        // here.
        if (c.target_type == VAR_INT) MakeInt(t, int32_t(c.target)); else MakeFloat(t, c.target);
        if (c.operand_type == VAR_INT) MakeInt(o, int32_t(c.operand)); else MakeFloat(o, c.operand);
        t.Modify(o, c.op);
        EXPECT_EQ(t.i_type, c.target_type) << c.what;
        // Reads the result in the target's own type, so a target that changed type fails the check
        // above rather than this one.
        EXPECT_FLOAT_EQ(c.target_type == VAR_INT ? float(t.GetInt()) : t.GetFloat(), c.expected) << c.what;
        // An empty error string means the case must log nothing; otherwise it must log exactly
        // that one line.
        if (c.error[0])
            EXPECT_EQ(log.errors, std::vector<std::string>{c.error}) << c.what;
        else
            EXPECT_TRUE(log.errors.empty()) << c.what;
    }
}

// INT_MAX + 1 wraps to INT_MIN and INT_MIN * 2 wraps to 0, the low 32 bits of -2^32; INT_MIN / -1
// would overflow, so it is refused with one error and the value stays INT_MIN.
TEST(ScriptVar, IntArithmeticWrapsAndMinOverMinusOneIsRefused) {
    LogCapture log;
    CScriptVarBase t, o;
    MakeInt(t, INT_MAX);
    MakeInt(o, 1);
    t.Modify(o, 4);
    EXPECT_EQ(t.GetInt(), INT_MIN);
    MakeInt(o, 2);
    t.Modify(o, 7);
    EXPECT_EQ(t.GetInt(), 0);
    MakeInt(t, INT_MIN);
    MakeInt(o, -1);
    t.Modify(o, 6);
    EXPECT_EQ(t.GetInt(), INT_MIN);
    EXPECT_EQ(log.errors.size(), 1u);
}

// A refused modify or SET leaves value and type as they were: the strings, the vector and the int
// keep their contents, and each refusal logs one line, in call order.
TEST(ScriptVar, SetAndModifyRefusals) {
    LogCapture log;
    CScriptVarBase s1, s2, v1, v2, f, i, w;
    s1.SetValue(VAR_WCHAR, 0, 0, u"ab");
    s2.SetValue(VAR_WCHAR, 0, 0, u"cd");
    s1.Modify(s2, 4);
    v1.SetVector(1, 2, 3);
    v2.SetVector(10, 20, 30);
    v1.Modify(v2, 7);
    MakeInt(i, 4);
    w.SetValue(VAR_WAIT, 10);
    i.SetFrom(w);
    i.SetFrom(s1);
    EXPECT_EQ(log.errors, (std::vector<std::string>{"Don't know how to modify wchar with wchar.",
                                                    "Error with op 7 dealing with vector3.",
                                                    "Don't know how to SET int to a wait.",
                                                    "Don't know how to SET int to a wchar."}));
    EXPECT_TRUE(ScriptTextEqual(s1.GetWString(), u"ab"));
    EXPECT_FLOAT_EQ(v1.GetVector()[0], 1.0f);
    EXPECT_EQ(i.GetInt(), 4);
    // Vector minus vector goes component by component: 2 - 20 gives -18 in Y.
    v1.Modify(v2, 5);
    EXPECT_FLOAT_EQ(v1.GetVector()[1], -18.0f);
    MakeFloat(f, 1.5f);
    v1.SetFrom(f);  // a vector3 set from a number becomes (0, 0, 0)
    EXPECT_FLOAT_EQ(v1.GetVector()[0] + v1.GetVector()[1] + v1.GetVector()[2], 0.0f);
    MakeFloat(f, 2.99f);
    // SET from a float truncates as GetInt does: 2.99 gives 2.
    i.SetFrom(f);
    EXPECT_EQ(i.GetInt(), 2);
    // A getter that found no thing leaves its result none; assigning it is refused.
    log.errors.clear();
    // A value built by default has type none.
    CScriptVarBase none;
    f.SetFrom(none);
    EXPECT_FLOAT_EQ(f.GetFloat(), 2.99f);
    EXPECT_EQ(log.errors, std::vector<std::string>{"Don't know how to SET float to a none."});
}

// Int and float compare by value, so 2 matches 2.0; strings compare by length, not content, so
// "xy" and "ab" tie. An op code that is not a comparison returns false with no message, while
// vectors have no comparison and log one line.
TEST(ScriptVar, CompareTable) {
    LogCapture log;
    CScriptVarBase i2, f2, s3, s2, sab, v;
    MakeInt(i2, 2);
    MakeFloat(f2, 2.0f);
    s3.SetValue(VAR_WCHAR, 0, 0, u"abc");
    s2.SetValue(VAR_WCHAR, 0, 0, u"xy");
    sab.SetValue(VAR_WCHAR, 0, 0, u"ab");
    v.SetVector(1, 1, 1);
    EXPECT_TRUE(i2.Compare(f2, 8));
    EXPECT_TRUE(f2.Compare(i2, 13));
    EXPECT_TRUE(s3.Compare(s2, 10));   // by length: 3 > 2
    EXPECT_FALSE(s3.Compare(s2, 8));
    EXPECT_TRUE(s2.Compare(sab, 12));  // "xy" <= "ab" by length
    EXPECT_TRUE(s2.Compare(sab, 9));
    EXPECT_FALSE(i2.Compare(f2, 3));   // not a comparison: false without a message
    EXPECT_TRUE(log.errors.empty());
    EXPECT_FALSE(v.Compare(v, 8));
    EXPECT_EQ(log.errors, std::vector<std::string>{"Don't know how to compare vector3 to a vector3 in IF statement."});
}

// Floats print with six decimals and vector components with four, after X:, Y: and Z: labels; a
// wait has no text form.
TEST(ScriptVar, TextForms) {
    LogCapture log;
    CScriptVarBase v;
    MakeInt(v, -42);
    EXPECT_EQ(Text(v), "-42");
    MakeFloat(v, 1.5f);
    EXPECT_EQ(Text(v), "1.500000");
    v.SetVector(1, -2.5f, 1000);
    EXPECT_EQ(Text(v), "X: 1.0000 Y: -2.5000 Z: 1000.0000");
    v.SetValue(VAR_WAIT, 3);
    EXPECT_EQ(Text(v), "");
    EXPECT_EQ(log.errors, std::vector<std::string>{"Don't know how to convert a token of var type wait into a string."});
    // GetVarTypeName gives "wchar" for type 3 and "unknown" for a code it doesn't know, rather
    // than failing.
    EXPECT_STREQ(GetVarTypeName(3), "wchar");
    EXPECT_STREQ(GetVarTypeName(99), "unknown");
}

// Reading stops at the first character that isn't part of the number ("5-3" gives 5), a lone sign
// reads as 0, and an int past range saturates at INT_MAX.
TEST(ScriptText, NumbersAreReadTheSameWhateverTheText) {
    EXPECT_EQ(ScriptParseInt(u"12abc"), 12);
    EXPECT_EQ(ScriptParseInt(u"5-3"), 5);
    EXPECT_EQ(ScriptParseInt(u"-"), 0);
    EXPECT_EQ(ScriptParseInt(u"99999999999"), INT_MAX);
    EXPECT_FLOAT_EQ(ScriptParseFloat(u"-0.5"), -0.5f);
    EXPECT_FLOAT_EQ(ScriptParseFloat(u"1.25e2"), 125.0f);
}

namespace {

// The bytes Save writes for the variable.
size_t BytesSaved(const CScriptVar& v) {
    // open_memstream grows a heap buffer as Save writes, and size holds the final count only after
    // fclose flushes the stream, so it is read after the close. A failed open returns size_t(-1),
    // which no SavedSize result matches.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) return size_t(-1);
    v.Save(memory);
    std::fclose(memory);
    std::free(buffer);
    return size;
}

}  // namespace

// The saver checks a save's size against its bound before it writes anything, from SavedSize:
// for every kind of variable, what it computes is what Save then writes.
TEST(ScriptVar, TheSizeASaveIsMeasuredAtIsTheSizeItWrites) {
    // Covers every variable kind; for the text past the bound, SavedSize must count whatever
    // SetText kept, the same bytes Save then writes.
    LogCapture log;
    struct Case {
        const char* name;
        void (*make)(CScriptVar&);
    };
    const Case cases[] = {
        {"int", [](CScriptVar& v) { v.SetValue(VAR_INT, -7); }},
        {"float", [](CScriptVar& v) { MakeFloat(v, 2.5f); }},
        {"empty string", [](CScriptVar& v) { v.SetText(u"", 0); }},
        {"short string", [](CScriptVar& v) { v.SetText(u"lawn", 4); }},
        {"long string",
         [](CScriptVar& v) {
             const std::u16string text(5000, u'm');
             v.SetText(text.data(), text.size());
         }},
        {"string at the bound",
         [](CScriptVar& v) {
             const std::u16string text(kScriptMaxTextUnits + 10, u'q');
             v.SetText(text.data(), text.size());
         }},
        {"string with a pair of surrogates", [](CScriptVar& v) { v.SetText(u"a\U0001F33Fb", 4); }},
        {"vector", [](CScriptVar& v) { v.SetVector(1, -2, 3); }},
        {"wait", [](CScriptVar& v) { v.SetValue(VAR_WAIT, 10); }},
        {"none", [](CScriptVar& v) { v.SetType(VAR_NONE); }},
        {"reference", [](CScriptVar& v) { v.SetValue(VAR_DYNAMIC, 0, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptVar v;
        // Save writes the name too, so every case gets the same name and the header counts alike
        // on both sides.
        std::snprintf(v.st_name, sizeof v.st_name, "G_VAR");
        c.make(v);
        // SCOPED_TRACE above tags any mismatch here with the case's name.
        EXPECT_EQ(v.SavedSize(), BytesSaved(v));
    }
}
