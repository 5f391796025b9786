// Scripts loaded from one file run one parse of it, each with variables, a wait and calls of
// its own; a changed file, another file, a slot holding other variables or a new script 0 has
// the file parsed afresh, the parse goes when the last script running it does, and a load that
// finds the parse pays no parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/script_charge.h"
#include "script/script_native.h"
#include "script_fixture.h"

namespace {

// Main calls Pause, whose wait ends before Main goes on; Bump changes a variable OnCreate
// declared and one of its own.
constexpr const char* kCounter =
    "void OnCreate()\n{\nint total = 1;\n}\nvoid OnKill()\n{\n}\n"
    "void Pause()\n{\nWait(100);\ntotal += 1;\n}\n"
    "void Main()\n{\nPause();\nLogMsg(\"after $i_my_id$ $total$\");\n}\n"
    "void Bump()\n{\nint step = 0;\nstep += 3;\ntotal += 10;\n}\n";

int VarOf(CScriptEngine& engine, int slot, const char* name) {
    CScript* script = engine.FindScript(slot);
    CScriptVar* var = script ? script->GetVar(script->FindVar(name)) : nullptr;
    return var ? var->GetInt() : -1000;
}

std::unique_ptr<CScriptOwner> LoadOwner(ScriptTest& t, const std::string& path, int id) {
    auto owner = std::make_unique<CScriptOwner>(t.engine.get(), id);
    EXPECT_TRUE(owner->Load(path.c_str())) << path;
    return owner;
}

// Steps the owners with the clock 10 ms on before each step.
void StepAll(ScriptTest& t, const std::vector<CScriptOwner*>& owners, int steps) {
    for (int k = 0; k < steps; ++k) {
        t.clock.AdvanceMs(10);
        t.engine->BeginFrame();
        t.engine->BeginStep();
        for (CScriptOwner* owner : owners) owner->Step();
    }
}

}  // namespace

TEST(ScriptShare, ScriptsOfOneFileShareItsParseAndKeepTheirOwnState) {
    ScriptTest t;
    const std::string path = t.WriteScript("counter.c", kCounter);
    const uint64_t parsed = t.engine->u_files_parsed;
    auto a = LoadOwner(t, path, 7);
    auto b = LoadOwner(t, path, 8);
    EXPECT_EQ(t.engine->u_files_parsed, parsed + 1);
    CScript* sa = t.engine->FindScript(a->i_script);
    CScript* sb = t.engine->FindScript(b->i_script);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->p_code, sb->p_code);
    EXPECT_NE(sa->GetVar(0), sb->GetVar(0));

    // Both wait in Pause at once: each goes back to its own Main, with its own values.
    StepAll(t, {a.get(), b.get()}, 1);
    EXPECT_EQ(VarOf(*t.engine, a->i_script, "TOTAL"), 1);
    StepAll(t, {a.get(), b.get()}, 12);
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{"after 7 2", "after 8 2"}));

    // A variable Main declared and one of Bump's own, changed in one script only.
    t.engine->RunFunction(a->i_script, "BUMP");
    t.engine->RunFunction(a->i_script, "BUMP");
    EXPECT_EQ(VarOf(*t.engine, a->i_script, "TOTAL"), 22);
    EXPECT_EQ(VarOf(*t.engine, a->i_script, "STEP"), 3);
    EXPECT_EQ(VarOf(*t.engine, b->i_script, "TOTAL"), 2);
    EXPECT_EQ(VarOf(*t.engine, b->i_script, "STEP"), 0);
    EXPECT_EQ(VarOf(*t.engine, b->i_script, "I_MY_ID"), 8);

    // One script's saved variables loaded into the other change only that one.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(t.engine->SaveScriptVars(a->i_script, file));
    std::rewind(file);
    ASSERT_TRUE(t.engine->LoadScriptVars(b->i_script, file));
    std::fclose(file);
    EXPECT_EQ(VarOf(*t.engine, b->i_script, "TOTAL"), 22);
    EXPECT_EQ(VarOf(*t.engine, b->i_script, "I_MY_ID"), 7);
    t.engine->RunFunction(b->i_script, "BUMP");
    EXPECT_EQ(VarOf(*t.engine, b->i_script, "TOTAL"), 32);
    EXPECT_EQ(VarOf(*t.engine, a->i_script, "TOTAL"), 22);
    EXPECT_TRUE(t.Errors().empty());
}

TEST(ScriptShare, OnlyTheSameTextFromTheSameFileForTheSameVariablesIsShared) {
    constexpr const char* kSays = "void Main()\n{\nLogMsg(\"first\");\n}\n";
    constexpr const char* kSaysOther = "void Main()\n{\nLogMsg(\"other\");\n}\n";
    struct Case {
        const char* what;
        const char* second_text;  // what the file holds at the second load; null: unchanged
        bool other_file;          // the second load reads a copy beside it
        // The slot of the second load: null, an owner's (its id the one variable); "", one
        // holding nothing; else one holding an int of that name, at 9.
        const char* slot_var;
        const char* first_text;
        bool shared;
        const char* second_says;
    } cases[] = {
        {"the same file unchanged", nullptr, false, nullptr, kSays, true, "first"},
        {"the same file changed", kSaysOther, false, nullptr, kSays, false, "other"},
        {"the same file, a byte changed at its end", "void Main()\n{\nLogMsg(\"first\");\n}\r\n", false, nullptr,
         kSays, false, "first"},
        {"a copy of the file", nullptr, true, nullptr, kSays, false, "first"},
        {"a slot holding other variables", nullptr, false, "", kSays, false, "first"},
        // The owner's id is the first variable of both slots, an int: parsed for the owner's
        // slot, the code would add to the other slot's own int.
        {"a slot holding a variable of the same type under another name", nullptr, false, "I_YOUR_ID",
         "void Main()\n{\ni_my_id += 100;\nLogMsg(\"first\");\n}\n", false, "first"},
        // What a name not found resolves to depends on script 0 when it is parsed.
        {"a file naming a function not declared", nullptr, false, nullptr,
         "void Main()\n{\nNoSuchThing();\nLogMsg(\"first\");\n}\n", false, "first"},
    };
    for (const Case& c : cases) {
        ScriptTest t;
        const std::string path = t.WriteScript("says.c", c.first_text);
        auto first = LoadOwner(t, path, 7);
        if (c.second_text) t.WriteScript("says.c", c.second_text);
        const std::string second_path = c.other_file ? t.WriteScript("copy.c", c.first_text) : path;
        const uint64_t parsed = t.engine->u_files_parsed;
        int second = -1;
        if (c.slot_var) {
            const int slot = t.engine->NewScript();
            CScript* script = t.engine->FindScript(slot);
            ASSERT_NE(script, nullptr);
            if (*c.slot_var) script->GetVar(script->AddVar(c.slot_var, VAR_INT))->SetInt(9);
            second = t.engine->LoadScript(second_path.c_str(), slot);
        } else {
            t.owner = LoadOwner(t, second_path, 8);
            second = t.owner->i_script;
        }
        ASSERT_GE(second, 0) << c.what;
        EXPECT_EQ(t.engine->u_files_parsed, parsed + (c.shared ? 0 : 1)) << c.what;
        EXPECT_EQ(t.engine->FindScript(first->i_script)->p_code == t.engine->FindScript(second)->p_code, c.shared)
            << c.what;
        t.ClearLog();
        t.engine->RunFunction(second, "MAIN");
        EXPECT_EQ(t.Messages(), std::vector<std::string>{c.second_says}) << c.what;
        if (c.slot_var && *c.slot_var) {
            EXPECT_EQ(VarOf(*t.engine, second, c.slot_var), 9) << c.what;
        }
        // The first script runs what it was loaded from, whatever the file holds now.
        t.ClearLog();
        t.engine->RunFunction(first->i_script, "MAIN");
        EXPECT_EQ(t.Messages(), std::vector<std::string>{"first"}) << c.what;
    }
}

namespace {

std::vector<std::string> g_natives_called;
void func_TestGreetOld(CScriptPassVars*) { g_natives_called.push_back("the old script 0's greet"); }
void func_TestGreetNew(CScriptPassVars*) { g_natives_called.push_back("the new script 0's greet"); }
void func_TestOther(CScriptPassVars*) { g_natives_called.push_back("the new script 0's other"); }

}  // namespace

// A call of script 0's function is found when the file is parsed; a new script 0 holds other
// functions, so a file loaded after it came is parsed against it, even while a script of the
// old one's parse runs on.
TEST(ScriptShare, AFileLoadedAfterANewScriptZeroCallsItsFunctions) {
    ScriptTest t;
    RegisterNative(t.engine->GetScript(0), "TestGreet", func_TestGreetOld, {}, VAR_NONE);
    const std::string path = t.WriteScript("greets.c", "void Main()\n{\nTestGreet();\n}\n");
    auto before = LoadOwner(t, path, 7);
    g_natives_called.clear();
    t.engine->RunFunction(before->i_script, "MAIN");
    EXPECT_EQ(g_natives_called, std::vector<std::string>{"the old script 0's greet"});

    // The new script 0 has the builtins, then another function where TestGreet was.
    t.engine->AddBuiltinFunctions();
    ASSERT_TRUE(t.engine->IsScriptActive(0));
    RegisterNative(t.engine->GetScript(0), "TestOther", func_TestOther, {}, VAR_NONE);
    RegisterNative(t.engine->GetScript(0), "TestGreet", func_TestGreetNew, {}, VAR_NONE);
    const uint64_t parsed = t.engine->u_files_parsed;
    auto after = LoadOwner(t, path, 8);
    EXPECT_EQ(t.engine->u_files_parsed, parsed + 1);
    g_natives_called.clear();
    t.engine->RunFunction(after->i_script, "MAIN");
    EXPECT_EQ(g_natives_called, std::vector<std::string>{"the new script 0's greet"});
    EXPECT_TRUE(t.Errors().empty());
}

TEST(ScriptShare, TheParseGoesWithTheLastScriptRunningIt) {
    ScriptTest t;
    const std::string path = t.WriteScript("counter.c", kCounter);
    auto a = LoadOwner(t, path, 7);
    auto b = LoadOwner(t, path, 8);
    EXPECT_EQ(t.engine->code_cache.LiveCount(), 1u);
    std::weak_ptr<CScriptCode> code = t.engine->FindScript(a->i_script)->p_code;
    a->Kill();
    EXPECT_EQ(t.engine->code_cache.LiveCount(), 1u);
    EXPECT_FALSE(code.expired());
    b->Kill();
    EXPECT_EQ(t.engine->code_cache.LiveCount(), 0u);
    EXPECT_TRUE(code.expired());
    // Nothing is left to share: the next load parses the file again.
    const uint64_t parsed = t.engine->u_files_parsed;
    auto c = LoadOwner(t, path, 9);
    EXPECT_EQ(t.engine->u_files_parsed, parsed + 1);
    EXPECT_EQ(t.engine->code_cache.LiveCount(), 1u);
}

// The step that parses pays the parse; a load that finds it pays the file read and compared and
// the variables it makes, however long the file.
TEST(ScriptShare, ALoadThatFindsTheParsePaysNoParse) {
    ScriptTest t;
    constexpr int kLines = 5000;
    std::string text = "void Main()\n{\n}\nvoid Unused()\n{\nint i = 0;\nint j = 0;\n";
    for (int k = 0; k < kLines; ++k) text += "i += 1;\n";
    text += "}\n";
    const std::string path = t.WriteScript("long.c", text);
    const int64_t before_first = t.engine->account.i_work_done;
    auto a = LoadOwner(t, path, 7);
    const int64_t first = t.engine->account.i_work_done - before_first;
    const int64_t before_second = t.engine->account.i_work_done;
    auto b = LoadOwner(t, path, 8);
    const int64_t second = t.engine->account.i_work_done - before_second;
    EXPECT_GE(first, int64_t(kLines) * kScriptOpsPerLineParsed);
    // The file's bytes: UTF-16 with its mark, a CR before each LF.
    const int64_t bytes = int64_t(2 + 2 * (text.size() + size_t(std::count(text.begin(), text.end(), '\n'))));
    // The owner's slot and its id, and the script's two variables.
    EXPECT_EQ(second, kScriptOpsPerScriptMade + kScriptOpsPerFileOpened + bytes / kScriptFileBytesPerOp +
                          3 * kScriptOpsPerVarMade);
    EXPECT_LT(second * 20, first);
}

// Every load of a file says what its parse said (a line it could not read, a variable declared
// where one of that name is already), the loads that find the parse as well, each naming the
// path it was loaded from.
TEST(ScriptShare, EveryLoadSaysWhatTheParseSaid) {
    ScriptTest t;
    const std::string path =
        t.WriteScript("faulty.c", "void OnCreate()\n{\nint i_my_id = 0;\nint broken\n}\nvoid OnKill()\n{\n}\n"
                                  "void Main()\n{\n}\n");
    const std::string spelt_otherwise = t.log.dir().File("./faulty.c");
    const uint64_t parsed = t.engine->u_files_parsed;
    struct Load {
        std::string path;
        int id;
    };
    std::vector<std::unique_ptr<CScriptOwner>> owners;
    for (const Load& load : {Load{path, 7}, Load{path, 8}, Load{spelt_otherwise, 9}}) {
        SCOPED_TRACE(load.path);
        t.ClearLog();
        owners.push_back(LoadOwner(t, load.path, load.id));
        EXPECT_EQ(t.Errors(), std::vector<std::string>{"Missing ; or = while declaring a variable. (int broken) "
                                                       "(File: " + load.path + " - Line 4)"});
        EXPECT_EQ(t.Messages(), std::vector<std::string>{"Var I_MY_ID already exists in slot 0. (" + load.path + ")"});
    }
    EXPECT_EQ(t.engine->u_files_parsed, parsed + 1);
}
