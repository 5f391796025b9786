// Registration order, the function index, the by-id convention and the kill rules.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scene/thing.h"
#include "scene/thing_list.h"
#include "script/script_engine.h"
#include "scriptlib/function_index.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"

using Lines = std::vector<std::string>;

namespace {

// An engine and a thing list in the application context for one test.
struct LibraryTest {
    // Errors and messages logged during the test are captured here.
    LogCapture log;
    CScriptEngine engine;
    CThingList list;
    // Members are destroyed in reverse order of declaration, so these two scopes end before the
    // list and the engine they point at are destroyed.
    ScopedValue<CScriptEngine*> in_engine{g_app.p_script_engine, &engine};
    ScopedValue<CThingList*> in_list{g_app.p_thing_list, &list};
};

}  // namespace

TEST(FunctionIndex, HoldsEveryNameInRegistrationOrder) {
    const ScriptFunctionInfo* index = ScriptFunctionIndex();
    // The index has 178 rows in all: 10 + 34 + 45 + 50 + 14 + 25, from steps 1, 2, 3, 4, 5 and 7.
    ASSERT_EQ(ScriptFunctionIndexSize(), 178u);
    int per_step[8] = {};
    int last_step = 0;
    std::set<int32_t> hashes;
    for (size_t k = 0; k < ScriptFunctionIndexSize(); ++k) {
        // A step-7 row is never below any earlier step, so in practice steps never go down, and
        // the step-7 rows form the tail of the index.
        ASSERT_TRUE(index[k].step == 7 || index[k].step >= last_step) << index[k].name;
        last_step = index[k].step;
        ++per_step[index[k].step];
        std::string upper = index[k].name;
        for (char& c : upper) c = char(toupper(c));
        // Names are compared upper-cased by their hash, so two names with one hash could not be
        // told apart.
        EXPECT_TRUE(hashes.insert(HashString(upper.c_str())).second) << upper << " shares a hash";
    }
    EXPECT_EQ(per_step[1], 10);
    EXPECT_EQ(per_step[2], 34);
    EXPECT_EQ(per_step[3], 45);
    EXPECT_EQ(per_step[4], 50);
    EXPECT_EQ(per_step[5], 14);
    EXPECT_EQ(per_step[7], 25);
    // The ten step-1 rows fill slots 0 to 9, so slot 10 holds the first name of step 2.
    EXPECT_STREQ(index[10].name, "EntSetPosition");
    EXPECT_STREQ(index[177].name, "ModRun");

    // The lookup ignores case, so the lower-case name finds the row.
    const ScriptFunctionInfo* pic_trigger = FindScriptFunctionInfo("entpicsettrigger");
    ASSERT_NE(pic_trigger, nullptr);
    EXPECT_EQ(pic_trigger->parm_count, 5);
    const int8_t expected[5] = {VAR_INT, VAR_INT, VAR_FLOAT, VAR_INT, VAR_WCHAR};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(pic_trigger->parms[p], expected[p]);
    EXPECT_EQ(FindScriptFunctionInfo("WaitForKey")->result, VAR_WAIT);
    EXPECT_EQ(FindScriptFunctionInfo("GetRandomPointInZone")->bad_id_form, kNoId);
    EXPECT_EQ(FindScriptFunctionInfo("EntSetLayer")->bad_id_form, kFirstParm);
    EXPECT_EQ(FindScriptFunctionInfo("NoSuchFunction"), nullptr);
}

TEST(FunctionIndex, BuiltinRowsMatchWhatTheEngineRegisters) {
    LibraryTest t;
    // Script slot 0 is the global script that the engine's built-in functions are registered on.
    CScript* global = t.engine.GetScript(0);
    const ScriptFunctionInfo* index = ScriptFunctionIndex();
    // The first ten rows are the step-1 built-ins. They must sit in the same slots, with the same
    // parm types and result, as the engine declares them.
    for (size_t k = 0; k < 10; ++k) {
        std::string upper = index[k].name;
        for (char& c : upper) c = char(toupper(c));
        const int f = global->FindFunction(upper.c_str());
        ASSERT_EQ(f, int(k)) << upper;  // registered first, in index order
        const CScriptPassVars& declared = *global->GetFunction(f)->p_pass_vars;
        EXPECT_EQ(declared.GetParmCount(), index[k].parm_count) << upper;
        for (int p = 0; p < index[k].parm_count; ++p) EXPECT_EQ(declared.var[p].i_type, index[k].parms[p]) << upper;
        EXPECT_EQ(declared.var_return.i_type, index[k].result) << upper;
    }
}

TEST(Registration, WithoutAnEngineNothingIsRegistered) {
    LogCapture log;
    ScopedValue<CScriptEngine*> no_engine(g_app.p_script_engine, nullptr);
    // Both calls find no engine and each logs the same line, which is why the error appears twice.
    Add3DFunctions();
    Add3DFunctionsUI();
    EXPECT_EQ(log.errors, (Lines{"Scripting engine not initted, can't add 3d functions.",
                                 "Scripting engine not initted, can't add 3d functions."}));
}

TEST(Registration, DeclaresTheLibraryVariablesAfterTheFunctions) {
    LibraryTest t;
    // Everything the engine itself registered is counted first, so only the library's own
    // additions are compared.
    const size_t before = t.engine.GetScript(0)->Functions().size();
    Add3DFunctions();
    CScript* global = t.engine.GetScript(0);
    // The library's functions in registration order: the 34 + 45 + 50 + 14 names of steps 2
    // to 5. Nothing else may be registered: no built-in twice, no game function.
    const Lines registered_by_library = {
        "ENTSETPOSITION", "ENTSETTARGETPOSITION", "ENTGETPOSITION", "ENTSETDIRECTION", "ENTGETDIRECTION",
        "ENTSETTILT", "ENTSETTARGETTILT", "ENTSETTARGETDIRECTION", "ENTKILL", "ENTSETUNIFORMSCALE",
        "ENTSETSCALE", "ENTGETSCALE", "ENTSETGROUNDFRICTION", "ENTSETBOUNCE", "ENTSETPHYSICS", "FILEEXISTS",
        "GETRANDOMPOINTINSUBZONE", "GETRANDOMPOINTINZONE", "SETONHIT", "CREATEPARTICLE", "SOUND3DPLAY",
        "SOUNDENTPLAY", "ENTSETNODRAW", "ENTGETNODRAW", "ENTGETEXIST", "PARTICLESETPAUSE", "SOUNDPLAY",
        "SOUNDPLAYINSTANCE", "SOUNDPLAYH", "SOUNDSTAYALIVE", "SETONTOUCH", "ENTSETFOLLOW",
        "PARTICLESETFRAMEFOLLOW", "ENTGETBYNAME", "ENTFACE", "ENTFACEAWAY", "ENTDISTANCE",
        "ENTSETRADIUSMOD", "GETGROUNDHEIGHT", "ENTSETRESADJUST", "ENTSETFASTTEXT", "ENTSETPICTIMER",
        "WAITFORPICTIMER", "CAMERASETFOLLOW", "CAMERASETLERP", "CAMERASETDIRLERP", "ENTKILLALLITEMS",
        "ENTGETPICTIME", "ENTSETPICTIME", "ENTKILLBYNAME", "ENTFORCEMOD", "ENTFORCEGET", "ENTFORCESET",
        "ENTVELOCITYGET", "ENTRUNFUNCTION", "CREATESCRIPTFUNCTION", "ISPOSITIONVALID", "ADDFASTFONT",
        "ENTSETPICTEXTCOLOR", "ENTWEATHERLOAD", "ENTSETCOLOR", "ENTSETSMARTFADE", "ENTSETANIMTEXTURE",
        "ENTSETSPEED", "ENTSETCOLLISIONTYPE", "ENTSETSPECIAL", "ENTSETMAXSPEED", "ENTSETTURNSPEED",
        "ENTSETANIMBYNAME", "ENTSETMODEL", "ENTROTATEBASEFRAMEYX", "ENTSETANIMSPEEDMOD", "ENTSETDRAWOFFSET",
        "ENTSETSKID", "GETHOST", "ENTSETNAME", "ENTGETNAME", "ENTSETWALLBOUNCE", "ENTSETBOUNCESOUND",
        "ENTGETRANDOMBYNAME", "PRELOADGRAPHIC", "CREATEENTITYFROMTEMPLATE", "CREATEENTPIC",
        "CREATEENTPICMETER", "ENTPICSETTRIGGER", "ENTSETSPRITE", "ENTSETXY", "ENTSETLAYER", "CREATEDIALOG",
        "DIALOGCLEAR", "DIALOGADD", "DIALOGSET", "DIALOGCHOICESETCURRENT", "FONTSET", "DIALOGWAITFOROK",
        "CREATEDIALOGCHOICE", "CREATECONVERSATION", "CONVERSATIONGETDIALOG", "CONVERSATIONGETCHOICE",
        "DIALOGCHOICEADD", "CONVERSATIONSETPIC", "DIALOGCHOICEWAIT", "DIALOGCHOICECLEAR", "CREATEENTSCRIPT",
        "CREATELIGHTNING", "ENTELIGHTNINGSETFOLLOW", "CREATEENTWEATHER", "ENTWEATHERFLASH",
        "ENTWEATHERFADE", "POSTQUITMESSAGE", "SOUNDMUSICPLAY", "SETPAUSELEVEL", "GETPAUSELEVEL",
        "ENTSETPAUSELEVEL", "ENTGETPAUSELEVEL", "CREATEENTMOUSE", "ENTSETIGNOREKILL", "CREATEENTBUTTON",
        "ZONELOAD", "PARTICLEKILLTIMER", "ENTKILLALLPICS", "ENTREPLACETEXTURE", "BINDKEYTOSCRIPT",
        "ENTSETSHADOW", "SOUNDMUSICSTOP", "SOUNDCLEARCACHE", "SOUNDKILL", "DIALOGSETSTYLEDEFAULT",
        "SHOWMESSAGE", "CREATEPICINPUT", "VKEYTOSTRING", "RESETFRAMETIMER", "ENTKILLALL", "DIALOGSETFONT",
        "DIALOGSETBG", "ENTSETFADEUP", "ENTSETFADEDOWN", "WAITFORKEY", "VKEYSET", "ENTMETERMOD",
        "ENTMETERSET", "ENTMETERGET", "ENTPICINPUTSETTRIGGER"
    };
    Lines names;
    // The names are read from the first slot after the engine's own functions to the end.
    for (size_t k = before; k < global->Functions().size(); ++k) names.push_back(global->Functions()[k]->st_name);
    // 143 is 34 + 45 + 50 + 14, the names of steps 2 to 5.
    ASSERT_EQ(registered_by_library.size(), 143u);
    EXPECT_EQ(names, registered_by_library);
    const int choice = global->FindVar("G_I_LAST_CHOICE");
    const int text = global->FindVar("G_ST_LAST_STRING");
    ASSERT_GE(choice, 0);
    // The two library variables are declared one after the other, the int choice first and then
    // the string.
    ASSERT_EQ(text, choice + 1);
    EXPECT_EQ(global->GetVar(choice)->i_type, VAR_INT);
    EXPECT_EQ(global->GetVar(text)->i_type, VAR_WCHAR);
}

TEST(Registration, ByIdMessages) {
    LibraryTest t;
    CThing* thing = new CThing();
    const int id = t.list.AddThing(thing);
    // A fresh script slot with a known path shows how the message names the calling script.
    const int slot = t.engine.NewScript();
    t.engine.GetScript(slot)->st_path[0] = 0;
    std::snprintf(t.engine.GetScript(slot)->st_path, 256, "script\\item.c");
    struct Case {
        const char* function;
        int32_t script;
        const char* message;
    };
    // Each function reports a bad id in its own wording, and the expected strings are kept exactly
    // as logged.
    const Case cases[] = {
        {"EntSetPosition", -1, "EntSetPosition> Int 99 is invalid."},
        {"EntSetSpeed", -1, "func_EntSetSpeed> first parm 99 is invalid."},
        {"EntGetName", -1, "func_GntSetName> first parm 99 is invalid."},
        {"SetOnTouch", -1, "SetOnHit> Int 99 is invalid."},
        {"EntSetDrawOffset", -1, "EntSetDrawOffset(> first parm 99 is invalid."},
        {"EntMowerSetHealth", -1, "EntMowerSetPower> first parm 99 is invalid."},
        {"DialogAdd", -1, "DialogAdd> first parm 99 is invalid."},
        {"DialogSetStyleDefault", -1, "DialogSetStyleDefault got a bad id."},
        {"EntKill", slot, "EntKill> Int 99 is invalid in script script\\item.c."},
        // From the right side of an assignment: no calling script, and no lookup of slot -1.
        {"EntKill", -1, "EntKill> Int 99 is invalid in script (no script)."},
        {"EntKill", 12345, "EntKill> Int 99 is invalid in script ?."},
    };
    // Each case asks for thing 99, which is not in the list, and expects nothing back and exactly
    // one error.
    for (const auto& c : cases) {
        t.log.errors.clear();
        CScriptPassVars pv;
        // The id is passed as a float so the test also checks that the id is read truncated.
        pv.var[0].SetValue(VAR_FLOAT);
        pv.var[0].SetFloat(99.7f);  // ids are read with GetInt, which truncates
        // A slot of -1 gives "(no script)". A slot that does not exist, such as 12345, gives "?".
        pv.i_script = c.script;
        EXPECT_EQ(FindThingForCall(&pv, c.function), nullptr);
        EXPECT_EQ(t.log.errors, Lines{c.message}) << c.function;
        // The result is left without a type, so a script that assigns it gets a SET error and its
        // variable keeps its old value.
        EXPECT_EQ(pv.var_return.i_type, VAR_NONE);
    }
    CScriptPassVars found;
    found.var[0].SetValue(VAR_INT, id);
    thing->b_kill = 1;  // killed this step: still found until the list deletes it
    // Marking a thing killed does not hide it from lookup by id within the same step.
    EXPECT_EQ(FindThingForCall(&found, "EntSetPosition"), thing);
}

TEST(Registration, CreatingFunctionsNameAndReturnTheId) {
    LibraryTest t;
    CScriptPassVars pv;
    CThing* thing = new CThing();
    // The thing is added to the list and given a positive id, and that id is also put in the
    // call's result.
    EXPECT_EQ(AddCreatedThing(&pv, thing), thing);
    EXPECT_GT(thing->i_id, 0);
    EXPECT_EQ(pv.var_return.GetInt(), thing->i_id);
    CScriptVarBase name;
    name.SetValue(VAR_WCHAR, 0, 0, u"Short name");
    NameCreatedThing(thing, name);
    EXPECT_STREQ(thing->st_name, "Short name");
    const std::u16string forty(40, u'n');
    // Forty characters is over the limit, so the name is refused and the old name stays.
    name.SetText(forty.data(), forty.size());
    NameCreatedThing(thing, name);
    EXPECT_STREQ(thing->st_name, "Short name");
    EXPECT_EQ(t.log.errors, Lines{std::string(40, 'n') + " is too long a thing name. 32 is the max."});
}

TEST(Registration, AThingTheListRefusesIsNeverHandedBack) {
    LibraryTest t;
    // While the list is deleting, it refuses new things.
    t.list.b_deleting = 1;  // as while the list empties itself at shutdown
    CScriptPassVars pv;
    // The refused thing is not returned, the result is -1, and the list stays empty.
    EXPECT_EQ(AddCreatedThing(&pv, new CThing()), nullptr);
    EXPECT_EQ(pv.var_return.GetInt(), -1);
    t.list.b_deleting = 0;
    EXPECT_EQ(t.list.p_first, nullptr);
}

namespace {

class Killable : public CThing {
public:
    // Setting the type directly lets the test make things of any type without further setup.
    explicit Killable(int type) { i_type = type; }
};

}  // namespace

TEST(Registration, KillThingsOfTypeHonoursPauseLevels) {
    LibraryTest t;
    // A thing added while the global pause level is 500 keeps that level.
    g_app.i_pause_level = 500;
    Killable* paused = new Killable(kThingPicture);
    t.list.AddThing(paused);
    g_app.i_pause_level = 0;
    Killable* pic = new Killable(kThingPicture);
    Killable* item = new Killable(kThingScriptedItem);
    t.list.AddThing(pic);
    t.list.AddThing(item);
    // At level 0, only the picture made at level 0 is marked. The paused picture and the item of
    // another type are left alone.
    EXPECT_TRUE(KillThingsOfType(&t.list, kThingPicture));
    EXPECT_TRUE(pic->b_kill);
    EXPECT_FALSE(paused->b_kill);
    EXPECT_FALSE(item->b_kill);
    g_app.i_pause_level = 500;
    // With the global level back at 500, the paused picture is taken too.
    KillThingsOfType(&t.list, kThingPicture);
    EXPECT_TRUE(paused->b_kill);
    g_app.i_pause_level = 0;
}
