// The engine: slots, name tables, loading from disk and the archive, and the variable file.
#include <gtest/gtest.h>

#include <zip.h>

#include <cstdio>
#include <cstring>

#include "script_fixture.h"
#include "script/script_text.h"
#include "shell/helpers.h"

using Lines = std::vector<std::string>;

namespace {

// A resource archive of one member, deflated.
bool WriteZip(const std::string& path, const char* member, const std::string& bytes) {
    // APPEND_STATUS_CREATE starts a new archive at the path, so each call writes an archive
    // holding just this one member.
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    const bool ok = zipOpenNewFileInZip(zf, member, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION) == ZIP_OK &&
                    zipWriteInFileInZip(zf, bytes.data(), unsigned(bytes.size())) == ZIP_OK &&
                    zipCloseFileInZip(zf) == ZIP_OK;
    // zipClose runs even when a step above failed, so the handle is always released; the result is
    // true only if both the member write and the close succeeded.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

}  // namespace

// Slot 0 is not handed out here, and numbering starts at 1. After 1, 2, 3 are made, 2 is killed
// and reused, and 4 is made, the active slots are 1 to 4. The count of 5 therefore includes slot
// 0.
TEST(ScriptEngine, SlotsAreReusedLowestFirst) {
    ScriptTest t;
    EXPECT_EQ(t.engine->NewScript(), 1);
    EXPECT_EQ(t.engine->NewScript(), 2);
    EXPECT_EQ(t.engine->NewScript(), 3);
    t.engine->KillScript(2);
    EXPECT_EQ(t.engine->NewScript(), 2);
    EXPECT_EQ(t.engine->NewScript(), 4);
    EXPECT_EQ(t.engine->CountActiveScripts(), 5);
    t.engine->KillScript(3);
    EXPECT_EQ(t.engine->GetScript(3), nullptr);
    EXPECT_EQ(t.engine->GetScript(-1), nullptr);
    EXPECT_FALSE(t.engine->CheckScript(9));
    EXPECT_FALSE(t.engine->RunFunction(3, "MAIN"));
    // RunFunction returns false only when the slot is inactive. A live script without the function
    // still returns true and logs the error instead.
    EXPECT_TRUE(t.engine->RunFunction(2, "MAIN"));  // the script exists; the function does not
    EXPECT_EQ(t.log.errors, (Lines{"GetScript returning inactive script 3.", "GetScript: Script -1 is out of range.",
                                   "Script 9 does not exist.", "Script 3 is not active.",
                                   "Unable to locate function MAIN in script ?."}));
}

// The variable takes slot 0, so the duplicate message names slot 0.
TEST(ScriptEngine, NamesAreUpperCaseAndFoundByExactName) {
    ScriptTest t;
    CScript* s = t.engine->GetScript(t.engine->NewScript());
    const int id = s->AddVar("i_my_id", VAR_INT);
    // AddVar stores the name upper-cased and FindVar compares exactly, so a lower-case lookup
    // misses. FindVarW folds case, as the mixed-case lookup below shows.
    EXPECT_EQ(s->FindVar("i_my_id"), -1);
    EXPECT_EQ(s->FindVar("I_MY_ID"), id);
    EXPECT_EQ(s->FindVarW(u"i_My_Id"), id);
    // A second declaration of the same folded name returns the existing id and keeps the first
    // type. It logs a message instead of an error.
    EXPECT_EQ(s->AddVar("I_my_ID", VAR_FLOAT), id);
    EXPECT_EQ(s->GetVar(id)->i_type, VAR_INT);
    EXPECT_EQ(t.log.messages, Lines{"Var I_MY_ID already exists in slot 0. (?)"});
    EXPECT_EQ(s->GetVar(5), nullptr);
}

// Both names hash to 321: (65<<2)^69 = 260^69 = 321 and (66<<2)^73 = 264^73 = 321. The log
// messages below carry that number.
TEST(ScriptEngine, NamesWhoseHashesCollideStayDifferentNames) {
    ScriptTest t;
    CScript* s = t.engine->GetScript(t.engine->NewScript());
    // (('A' << 2) ^ 'E') == (('B' << 2) ^ 'I')
    ASSERT_EQ(HashString("AE"), HashString("BI"));
    const int ae = s->AddVar("AE", VAR_INT);
    const int bi = s->AddVar("BI", VAR_INT);
    EXPECT_NE(ae, bi);
    EXPECT_EQ(s->FindVar("AE"), ae);
    EXPECT_EQ(s->FindVar("BI"), bi);
    const int fae = s->AddFunction("AE", nullptr, nullptr);
    const int fbi = s->AddFunction("BI", nullptr, nullptr);
    EXPECT_EQ(s->FindFunction("BI"), fbi);
    EXPECT_EQ(s->FindFunction("AE"), fae);
    // "CM" also hashes to 321 ((67<<2)^77 = 268^77). It is still not found, so lookup compares
    // names and does not stop at the hash.
    EXPECT_EQ(s->FindFunction("CM"), -1);
    EXPECT_EQ(t.log.messages, (Lines{"Var BI already hashed. (hashed parsing for this won't be available) (321)",
                                     "Func BI already hashed. (hashed parsing for this won't be available) (321)"}));
    // Two functions of one name: the first is found.
    const int first = s->AddFunction("twice", nullptr, nullptr);
    // Both spellings fold to TWICE. The second add is not checked, and the lookup returns the
    // earlier one.
    s->AddFunction("TWICE", nullptr, nullptr);
    EXPECT_EQ(s->FindFunction("TWICE"), first);
}

// The ops of a killed script are kept for the next parse: each must come back as a new op,
// whatever the old one held (a resolved goto, a long string on the heap, references, a call).
TEST(ScriptEngine, OpsOfAKilledScriptComeBackAsNewOps) {
    ScriptTest t;
    const std::string long_text(40, 'x');
    t.Load("void Main()\n{\nint i = 0;\nstring s = \"" + long_text + "\";\ntop:\ni += 1;\nif (i < 2)\n{\ngoto top;\n}\n"
           "int r = RandomRange(i, i);\nLogMsg(\"$r$\");\n}\n");
    // i goes 0→1, jumps back because 1<2, then becomes 2 and falls through. RandomRange(2, 2) can
    // only give 2, so the message is "2".
    t.Step();
    EXPECT_EQ(t.Messages(), Lines{"2"});
    t.owner->Kill();
    // Killing the owner hands the script's ops to the engine's spare list, where each is checked
    // for a full reset.
    ASSERT_FALSE(t.engine->v_spare_ops.empty());
    for (const auto& op : t.engine->v_spare_ops) {
        EXPECT_EQ(op->i_op, OP_NOTHING);
        EXPECT_EQ(op->i_kind, OPKIND_STATEMENT);
        EXPECT_EQ(op->i_depth, 0);
        EXPECT_EQ(op->i_callee_script, -1);
        EXPECT_EQ(op->i_callee_function, 0);
        EXPECT_EQ(op->p_callee, nullptr);
        const CScriptOp& reset = *op;
        EXPECT_FALSE(reset.HasTarget());
        EXPECT_EQ(reset.ArgCount(), 0);
        // Arg(8) lies past ArgCount() of 0 but is still expected to read as an empty value.
        const CScriptVarBase* values[] = {&reset.Target(), &reset.Arg(0), &reset.Arg(1), &reset.Arg(8)};
        for (const CScriptVarBase* v : values) {
            EXPECT_EQ(v->i_type, VAR_NONE);
            EXPECT_EQ(v->i_value, 0);
            EXPECT_EQ(v->i_ref_var, 0);
            EXPECT_EQ(v->p_data, nullptr);
            EXPECT_EQ(v->p_ref, nullptr);
        }
    }
    // The same text parsed into reused ops runs as it did the first time.
    t.ClearLog();
    // The new parse draws on the spare ops. i goes 5→4, jumps back since 4>3, then becomes 3 and
    // stops, so "3" is logged.
    t.Load("void Main()\n{\nint i = 5;\ntop:\ni -= 1;\nif (i > 3)\n{\ngoto top;\n}\nLogMsg(\"$i$\");\n}\n");
    t.Step();
    EXPECT_EQ(t.Log(), Lines{"MSG: 3"});
}

TEST(ScriptEngine, AnsiFileIsRefused) {
    ScriptTest t;
    // The text is written as plain single-byte CRLF text. The loader refuses it with the same
    // error it gives for a missing file.
    t.log.dir().Write("ansi.c", "void Main()\r\n{\r\n}\r\n");
    const std::string path = t.log.dir().File("ansi.c");
    const int slot = t.engine->NewScript();
    EXPECT_EQ(t.engine->LoadScript(path.c_str(), slot), -1);
    EXPECT_EQ(t.engine->LoadScript("no/such/file.c", slot), -1);
    EXPECT_EQ(t.log.errors, (Lines{"Error in " + path + ". File not found or file is not unicode.",
                                   "Error in no/such/file.c. File not found or file is not unicode."}));
}

TEST(ScriptEngine, LoadsFromTheResourceArchive) {
    ScriptTest t;
    const std::string zip_path = t.log.dir().File("resource.dat");
    // The member is stored under a forward-slash name but loaded below by a backslash path. The
    // script keeps the path exactly as it was passed.
    ASSERT_TRUE(WriteZip(zip_path, "script/zipped.c", Utf16File("void Main()\n{\nLogMsg(\"from the archive\");\n}\n")));
    ASSERT_TRUE(t.engine->OpenResourceZip(zip_path.c_str()));
    CScriptOwner owner(t.engine.get(), 3);
    ASSERT_TRUE(owner.Load("script\\zipped.c"));
    EXPECT_STREQ(t.engine->GetScript(owner.i_script)->st_path, "script\\zipped.c");
    owner.Step();
    EXPECT_EQ(t.Log(), Lines{"MSG: from the archive"});
}

// A script file larger than a script can be is not read, from the disk or from the archive: a
// script of a million one-line statements took a gigabyte.
TEST(ScriptEngine, ScriptFileOverItsBoundIsRefused) {
    ScriptTest t;
    std::string text = "void Main()\n{\n";
    while (text.size() * 2 <= CScriptEngine::kMaxScriptFileBytes) text += "LogMsg(\"a line of the script\");\n";
    text += "}\n";
    const std::string bytes = Utf16File(text);
    t.log.dir().Write("big.c", bytes);
    const std::string zip_path = t.log.dir().File("resource.dat");
    ASSERT_TRUE(WriteZip(zip_path, "script/big.c", bytes));
    ASSERT_TRUE(t.engine->OpenResourceZip(zip_path.c_str()));

    const std::string path = t.log.dir().File("big.c");
    const std::string bound = " is " + std::to_string(bytes.size()) + " bytes, more than the " +
                              std::to_string(CScriptEngine::kMaxScriptFileBytes) +
                              " bytes such a file may hold; it is not read.";
    EXPECT_EQ(t.engine->LoadScript(path.c_str(), t.engine->NewScript()), -1);
    EXPECT_EQ(t.engine->LoadScript("script\\big.c", t.engine->NewScript()), -1);
    // Both loads return -1. The disk load adds a parse error after the bound message, while the
    // archive load adds the not-found-or-not-unicode error.
    EXPECT_EQ(t.log.errors, (Lines{path + bound, "Unable to parse file " + path + ".", "script\\big.c" + bound,
                                   "Error in script\\big.c. File not found or file is not unicode."}));
}

namespace {

std::string SavedVars(CScript* s) {
    FILE* f = std::tmpfile();
    s->SaveVars(f);
    // ftell after the save gives the bytes written. The file is rewound and read back whole.
    std::string out(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(&out[0], 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

bool LoadVarsFrom(CScript* s, const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // The rewind puts LoadVars at the first byte written.
    std::rewind(f);
    const bool ok = s->LoadVars(f);
    std::fclose(f);
    return ok;
}

// Writes the value as four little-endian bytes, the word size of the variable file.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Name(const char* n) {
    // The name field is 32 bytes of zeros with the name copied over the start. A short name
    // therefore keeps a terminating zero inside the field.
    std::string s(32, '\0');
    std::memcpy(&s[0], n, std::strlen(n));
    return s;
}

}  // namespace

TEST(ScriptVarsFile, ExactBytesOfAGlobalString) {
    ScriptTest t;
    CScript* global = t.engine->GetScript(0);
    global->AddVar("g_s", VAR_WCHAR);
    global->GetVar(global->FindVar("G_S"))->SetValue(VAR_WCHAR, 0, 0, u"hi");
    // The record is type word 3 (text), the 32-byte name, a length of 3 units (h, i and the
    // terminator), then 6 UTF-16LE bytes. The word 1000 closes the file, and a script with no
    // variables writes only that word.
    const std::string expected = U32(3) + Name("G_S") + U32(3) + std::string("h\0i\0\0\0", 6) + U32(1000);
    EXPECT_EQ(SavedVars(global), expected);
    CScript* empty = t.engine->GetScript(t.engine->NewScript());
    EXPECT_EQ(SavedVars(empty), U32(1000));
}

TEST(ScriptVarsFile, RoundTripAndDeclaringMissingVariables) {
    ScriptTest t;
    CScript* a = t.engine->GetScript(t.engine->NewScript());
    a->GetVar(a->AddVar("i", VAR_INT))->SetInt(-5);
    a->GetVar(a->AddVar("f", VAR_FLOAT))->SetFloat(2.5f);
    a->GetVar(a->AddVar("s", VAR_WCHAR))->SetValue(VAR_WCHAR, 0, 0, u"text\u00e9");
    a->GetVar(a->AddVar("v", VAR_VECTOR3))->SetVector(1, 2, 3);
    // Because the wait variable is not saved, b never gains a W variable.
    a->AddVar("w", VAR_WAIT);  // not saved
    const std::string bytes = SavedVars(a);
    CScript* b = t.engine->GetScript(t.engine->NewScript());
    // Here F is declared an int before loading. The saved 2.5 is read into it as 2, while I, S and
    // V, which b lacks, are declared by the load.
    b->GetVar(b->AddVar("f", VAR_INT))->SetInt(9);  // a float record into an int is truncated
    ASSERT_TRUE(LoadVarsFrom(b, bytes));
    EXPECT_EQ(b->GetVar(b->FindVar("I"))->GetInt(), -5);
    EXPECT_EQ(b->GetVar(b->FindVar("F"))->GetInt(), 2);
    EXPECT_TRUE(ScriptTextEqual(b->GetVar(b->FindVar("S"))->GetWString(), u"text\u00e9"));
    EXPECT_FLOAT_EQ(b->GetVar(b->FindVar("V"))->GetVector()[2], 3.0f);
    EXPECT_EQ(b->FindVar("W"), -1);
}

TEST(ScriptVarsFile, HostileFilesAreRefusedWithoutChanges) {
    // Record 1 is a valid int record for A. In every case the failure is in record 2, and records
    // are counted from 1.
    const std::string good_int = U32(1) + Name("A") + U32(42);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // The huge and negative cases share the length word: 0x7FFFFFFF is reported as 2147483647
    // units and 0xFFFFFFFF as -1. The partial case ends two bytes into a type word.
    const Case cases[] = {
        {"cut inside the name", good_int + U32(1) + std::string(10, 'B'),
         "Variable file: record 2 is cut short; the variables are not loaded."},
        {"cut inside the value", good_int + U32(6) + Name("V") + U32(0),
         "Variable file: record 2 (V) is cut short; the variables are not loaded."},
        {"name without its end", good_int + U32(1) + std::string(32, 'N') + U32(1),
         "Variable file: the name of record 2 has no end; the variables are not loaded."},
        {"huge length", good_int + U32(3) + Name("S") + U32(0x7FFFFFFF) + "ab",
         "Variable file: record 2 (S) claims 2147483647 text units; the variables are not loaded."},
        {"negative length", good_int + U32(3) + Name("S") + U32(0xFFFFFFFF),
         "Variable file: record 2 (S) claims -1 text units; the variables are not loaded."},
        {"a reference type", good_int + U32(4) + Name("R") + U32(0) + U32(0),
         "Variable file: record 2 has the type 4; the variables are not loaded."},
        {"a partial type word", good_int + std::string("\x01\x00", 2),
         "Variable file: record 2 is cut short; the variables are not loaded."},
    };
    for (const auto& c : cases) {
        ScriptTest t;
        CScript* s = t.engine->GetScript(t.engine->NewScript());
        s->GetVar(s->AddVar("a", VAR_INT))->SetInt(1);
        EXPECT_FALSE(LoadVarsFrom(s, c.bytes)) << c.what;
        // Record 1 would set A to 42, yet A stays 1. No record is applied when a later one is
        // refused.
        EXPECT_EQ(s->GetVar(0)->GetInt(), 1) << c.what;
        EXPECT_EQ(s->v_vars.size(), 1u) << c.what;
        EXPECT_EQ(t.log.errors, Lines{c.error}) << c.what;
    }
}

TEST(ScriptVarsFile, RecordOfAnotherKindIsSkipped) {
    ScriptTest t;
    CScript* s = t.engine->GetScript(t.engine->NewScript());
    s->GetVar(s->AddVar("n", VAR_INT))->SetInt(5);
    s->GetVar(s->AddVar("v", VAR_VECTOR3))->SetVector(1, 1, 1);
    s->GetVar(s->AddVar("k", VAR_INT))->SetInt(0);
    // N holds a text record of 2 units ("x" and the terminator) and V an int record of 3. These
    // clash with the declared types, and only K matches. No 1000 word follows, since the end of
    // the file also ends the records.
    const std::string bytes = U32(3) + Name("N") + U32(2) + std::string("x\0\0\0", 4) + U32(1) + Name("V") + U32(3) +
                              U32(1) + Name("K") + U32(77);  // ended by the end of the file
    ASSERT_TRUE(LoadVarsFrom(s, bytes));
    // Skipped records leave the variable's type and value untouched. The matching K record still
    // loads 77 after them.
    EXPECT_EQ(s->GetVar(0)->i_type, VAR_INT);
    EXPECT_EQ(s->GetVar(0)->GetInt(), 5);
    EXPECT_FLOAT_EQ(s->GetVar(1)->GetVector()[0], 1.0f);
    EXPECT_EQ(s->GetVar(2)->GetInt(), 77);
    EXPECT_EQ(t.log.errors, (Lines{"Variable file: N is a int here, the file holds a wchar; it is skipped.",
                                   "Variable file: V is a vector3 here, the file holds a int; it is skipped."}));
}
