// What script 0 holds after registration, and every by-id function of the entity and creation
// families given an id that no thing has, or the id of a thing of another class.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "call_record.h"
#include "library_ent_world.h"
#include "scriptlib/function_index.h"
#include "world/lightning.h"

namespace {

using Lines = std::vector<std::string>;

// Each char is cast to unsigned char before toupper, because a negative char value is undefined
// there. Registered names are compared in this upper-case form.
std::string Upper(const char* name) {
    std::string s = name;
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Every function of the families built so far, as their tables name them.
const char* const kBuiltFamilies[] = {
    // Creation functions
    "CreateEntPic", "CreateEntPicMeter", "CreateEntButton", "CreatePicInput", "CreateEntMouse", "CreateDialog",
    "CreateDialogChoice", "CreateConversation", "CreateParticle", "CreateLightning", "CreateEntWeather",
    "CreateEntScript", "CreateScriptFunction", "CreateEntityFromTemplate",
    // Thing lifecycle and lookup
    "EntKill", "EntKillByName", "EntKillAll", "EntKillAllPics", "EntKillAllItems", "EntGetExist", "EntGetByName",
    "EntGetRandomByName", "EntGetName", "EntSetName", "EntSetFollow", "SetPauseLevel", "GetPauseLevel",
    "EntSetPauseLevel", "EntGetPauseLevel", "EntSetIgnoreKill",
    // Transform
    "EntSetPosition", "EntGetPosition", "EntSetTargetPosition", "EntSetDirection", "EntGetDirection", "EntSetTilt",
    "EntSetTargetTilt", "EntSetTargetDirection", "EntFace", "EntFaceAway", "EntDistance", "EntSetXY",
    // Physics
    "EntSetGroundFriction", "EntSetBounce", "EntSetPhysics", "EntSetCollisionType", "EntSetRadiusMod", "EntSetSpeed",
    "EntSetMaxSpeed", "EntSetTurnSpeed", "EntSetSkid", "EntSetWallBounce", "EntSetSpecial", "EntSetBounceSound",
    "EntForceMod", "EntForceSet", "EntForceGet", "EntVelocityGet",
    // Appearance
    "EntSetModel", "EntSetSprite", "PreloadGraphic", "EntReplaceTexture", "EntSetUniformScale", "EntSetScale",
    "EntGetScale", "EntSetNoDraw", "EntGetNoDraw", "EntSetShadow", "EntSetColor", "EntSetSmartFade",
    "EntSetResAdjust", "EntSetAnimByName", "EntSetAnimTexture", "EntSetAnimSpeedMod", "EntRotateBaseFrameYX",
    "EntSetDrawOffset",
    // Item scripts
    "SetOnHit", "SetOnTouch", "EntRunFunction",
};

}  // namespace

// The global script's function list must follow the index order, with the declared types of each
// entry.
TEST(FunctionRegistry, ScriptZeroHoldsTheIndexInOrderWithItsTypes) {
    LibraryEntWorld w;
    // Script 0 is the global script, the one that registration fills.
    CScript* global = w.engine.GetScript(0);
    std::vector<const ScriptFunctionInfo*> expected;
    for (size_t k = 0; k < ScriptFunctionIndexSize(); ++k) {
        const ScriptFunctionInfo& info = ScriptFunctionIndex()[k];
        // All step 1 entries are expected, but entries from steps 2 to 5 only if they have a
        // handler. Step 7 entries are never expected here.
        if (info.step == 1 || (info.step >= 2 && info.step <= 5 && info.handler)) expected.push_back(&info);
    }
    // Equal sizes pair function f with expected[f], in index order.
    ASSERT_EQ(global->Functions().size(), expected.size());
    std::set<std::string> names;
    for (size_t f = 0; f < expected.size(); ++f) {
        const CScriptFunction& fn = *global->GetFunction(int(f));
        const ScriptFunctionInfo& info = *expected[f];
        // Function names are stored in upper case, so the index name is upper-cased before
        // comparing.
        EXPECT_EQ(fn.st_name, Upper(info.name)) << f;
        // insert reports false for a name already seen, which catches a function registered twice.
        EXPECT_TRUE(names.insert(Upper(fn.st_name)).second) << fn.st_name << " twice";
        // This is asserted because the parameter and result types below are read through
        // p_pass_vars.
        ASSERT_TRUE(fn.p_pass_vars);
        EXPECT_EQ(fn.p_pass_vars->GetParmCount(), info.parm_count) << info.name;
        // All nine parameter slots are checked: those past parm_count must stay VAR_NONE.
        for (int p = 0; p < 9; ++p)
            EXPECT_EQ(fn.p_pass_vars->var[p].i_type, p < info.parm_count ? int(info.parms[p]) : int(VAR_NONE)) << info.name << p;
        EXPECT_EQ(fn.p_pass_vars->var_return.i_type, info.result) << info.name;
        // Step 1 entries are listed whether or not they have a handler, so only later steps have
        // their handler compared.
        if (info.step > 1) {
            EXPECT_EQ(fn.p_handler, info.handler) << info.name;
        }
    }
    // Every family function must be registered; the comparison ignores case because both sides are
    // upper-cased.
    for (const char* name : kBuiltFamilies) EXPECT_TRUE(names.count(Upper(name))) << name << " is not registered";
}

namespace {

// What a function needs of the thing its id names.
enum class Needs { Any, Visual, ResourceVisual, Entity, ScriptedItem };

// A by-id function of the entity and creation families, the exact message for a bad id, and the
// kind of thing it needs.
struct BadIdCase {
    const char* function;
    const char* message;  // %d stands for the id
    // This decides which thing of the wrong class the second test passes: the lightning bolt for
    // Visual, the camera for the other kinds, and none for Any.
    Needs needs;
};

// EntKill's script name is already written in as "(no script)", the name used when the handler
// runs with no calling script.
const BadIdCase kBadIdCases[] = {
    {"EntKill", "EntKill> Int %d is invalid in script (no script).", Needs::Any},
    {"EntGetExist", "EntGetExist> Int %d is invalid.", Needs::Any},
    {"EntGetName", "func_GntSetName> first parm %d is invalid.", Needs::Any},
    {"EntSetName", "func_EntSetName> first parm %d is invalid.", Needs::Any},
    {"EntSetFollow", "EntSetFollow> first parm %d is invalid.", Needs::Visual},
    {"EntSetPauseLevel", "EntSetPauseLevel> first parm %d is invalid.", Needs::Any},
    {"EntGetPauseLevel", "EntGetPauseLevel> first parm %d is invalid.", Needs::Any},
    {"EntSetIgnoreKill", "EntSetIgnoreKill> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetPosition", "EntSetPosition> Int %d is invalid.", Needs::Visual},
    {"EntGetPosition", "EntGetPosition> Int %d is invalid.", Needs::Visual},
    {"EntSetTargetPosition", "EntSetTargetPosition> Int %d is invalid.", Needs::Any},
    {"EntSetDirection", "EntSetDirection> first parm %d is invalid.", Needs::Visual},
    {"EntGetDirection", "EntGetDirection> first parm %d is invalid.", Needs::Visual},
    {"EntSetTilt", "EntSetTilt> first parm %d is invalid.", Needs::Visual},
    {"EntSetTargetTilt", "EntSetTargetTilt> first parm %d is invalid.", Needs::Any},
    {"EntSetTargetDirection", "EntSetTargetDirection> first parm %d is invalid.", Needs::Any},
    {"EntFace", "EntFace> first parm %d is invalid.", Needs::Visual},
    {"EntFaceAway", "EntFaceAway> first parm %d is invalid.", Needs::Visual},
    {"EntDistance", "EntDistance> first parm %d is invalid.", Needs::Visual},
    {"EntSetXY", "EntSetXY> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetGroundFriction", "EntSetGroundFriction> Int %d is invalid.", Needs::Entity},
    {"EntSetBounce", "EntSetBounce> Int %d is invalid.", Needs::Entity},
    {"EntSetPhysics", "EntSetPhysics> Int %d is invalid.", Needs::Entity},
    {"EntSetCollisionType", "EntSetCollisionType> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetRadiusMod", "EntSetRadiusMod> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetSpeed", "func_EntSetSpeed> first parm %d is invalid.", Needs::Entity},
    {"EntSetMaxSpeed", "func_EntSetMaxSpeed> first parm %d is invalid.", Needs::Entity},
    {"EntSetTurnSpeed", "EntSetTurnSpeed> first parm %d is invalid.", Needs::Entity},
    {"EntSetSkid", "func_EntSetSkid> first parm %d is invalid.", Needs::Entity},
    {"EntSetWallBounce", "func_EntSetWallBounce> first parm %d is invalid.", Needs::Entity},
    {"EntSetSpecial", "func_EntSetSpecial> first parm %d is invalid.", Needs::Entity},
    {"EntSetBounceSound", "EntSetBounceSound> first parm %d is invalid.", Needs::Entity},
    {"EntForceMod", "EntForceMod> first parm %d is invalid.", Needs::Entity},
    {"EntForceSet", "EntForceGet> first parm %d is invalid.", Needs::Entity},
    {"EntForceGet", "EntForceGet> first parm %d is invalid.", Needs::Entity},
    {"EntVelocityGet", "EntVelocityGet> first parm %d is invalid.", Needs::Entity},
    {"EntSetModel", "EntSetModel> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetSprite", "EntSetSprite> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntReplaceTexture", "EntReplaceTexture> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetUniformScale", "EntSetUniformScale> Int %d is invalid.", Needs::Visual},
    {"EntSetScale", "EntSetScale> Int %d is invalid.", Needs::ScriptedItem},
    {"EntGetScale", "EntGetScale> Int %d is invalid.", Needs::ScriptedItem},
    {"EntSetNoDraw", "EntSetNoDraw> Int %d is invalid.", Needs::Visual},
    {"EntGetNoDraw", "EntGetNoDraw> Int %d is invalid.", Needs::Visual},
    {"EntSetShadow", "EntSetShadow> Int %d is invalid.", Needs::ResourceVisual},
    {"EntSetColor", "EntSetColor> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetSmartFade", "EntSetSmartFade> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetResAdjust", "EntSetResAdjust> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetAnimByName", "EntSetAnimByName> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetAnimTexture", "EntMD2SetTexture> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntSetAnimSpeedMod", "EntSetAnimSpeedMod> first parm %d is invalid.", Needs::ResourceVisual},
    {"EntRotateBaseFrameYX", "func_EntRotateBaseFrame> first parm %d is invalid.", Needs::Visual},
    {"EntSetDrawOffset", "EntSetDrawOffset(> first parm %d is invalid.", Needs::Visual},
    {"SetOnHit", "SetOnHit> Int %d is invalid.", Needs::ScriptedItem},
    {"SetOnTouch", "SetOnHit> Int %d is invalid.", Needs::ScriptedItem},
    {"EntRunFunction", "EntRunFunction> first parm %d is invalid.", Needs::ScriptedItem},
};

// The form is formatted with the id into a 160-char buffer, and longer output is cut off. Each
// form here holds one %d and no %s. For example, "EntGetExist> Int %d is invalid." with 99999
// gives "EntGetExist> Int 99999 is invalid.".
std::string Message(const char* form, int id) {
    char text[160];
    std::snprintf(text, sizeof text, form, id);
    return text;
}

// What the functions could change on a thing, to show that nothing did.
struct Snapshot {
    // The fields a by-id function could change on a thing are copied, so a later snapshot can be
    // compared with this one.
    explicit Snapshot(CEntItem* e)
        : pos(e->v_pos), force(e->v_force), scale(e->v_scale), offset(e->v_offset), dir(e->f_dir),
          target_dir(e->f_target_dir), tilt(e->f_script_tilt), speed(e->f_target_speed), name(e->st_name),
          tint(e->u_tint), resource(e->i_resource_id), kill(e->b_kill), hidden(e->b_hidden),
          pause(e->i_pause_level), parent(e->p_parent) {}
    // The defaulted == compares member by member, with floats compared exactly, so any change to
    // any field shows.
    bool operator==(const Snapshot&) const = default;
    Vector3 pos, force, scale, offset;
    float dir, target_dir, tilt, speed;
    std::string name;
    uint32_t tint;
    int32_t resource;
    uint8_t kill, hidden;
    int32_t pause;
    // The parent is compared by address, which shows that no follow call attached the thing.
    CVisual* parent;
};

}  // namespace

TEST(BadIds, EachByIdFunctionLogsItsOwnMessageAndDoesNothingElse) {
    LibraryEntWorld w;
    // The bystander's id goes into the call record as the other id, and the snapshot shows that no
    // call changed it.
    CEntItem* item = w.AddPlainItem("Bystander");
    const Snapshot before(item);
    for (const BadIdCase& c : kBadIdCases) {
        const ScriptFunctionInfo* info = FindScriptFunctionInfo(c.function);
        ASSERT_NE(info, nullptr) << c.function;
        ASSERT_NE(info->handler, nullptr) << c.function;
        CScriptPassVars pv;
        // 99999 is used as an id that no thing in the world has.
        FillCall(&pv, *info, 99999, item->i_id);
        // The log is cleared after the call record is filled, so only the handler's output is
        // compared.
        w.ClearLog();
        info->handler(&pv);
        EXPECT_EQ(w.log.errors, Lines{Message(c.message, 99999)}) << c.function;
        EXPECT_TRUE(w.log.messages.empty()) << c.function;
        // EntGetExist and EntGetNoDraw return int 0 on a bad id; every other function leaves no
        // result.
        const bool gives_zero = std::string(c.function) == "EntGetExist" || std::string(c.function) == "EntGetNoDraw";
        if (gives_zero) {
            EXPECT_EQ(pv.var_return.i_type, VAR_INT) << c.function;
            EXPECT_EQ(pv.var_return.GetInt(), 0) << c.function;
        } else {
            EXPECT_EQ(pv.var_return.i_type, VAR_NONE) << c.function;
        }
        // The bystander's fields must match the snapshot taken before the first call.
        EXPECT_TRUE(Snapshot(item) == before) << c.function;
    }
}

// A real id whose thing is of the wrong class must log the same bad-id message and do nothing
// else.
TEST(BadIds, AThingOfAnotherClassIsTreatedAsABadId) {
    LibraryEntWorld w;
    auto* bolt = w.Add<CLightning>();  // a thing, but no visual
    auto* item = w.Add<CEntItem>();
    for (const BadIdCase& c : kBadIdCases) {
        // Any thing satisfies these rows, so no wrong class exists for them.
        if (c.needs == Needs::Any) continue;
        // The camera is a visual, but neither a resource-drawing one nor an entity.
        CThing* wrong = c.needs == Needs::Visual ? static_cast<CThing*>(bolt) : w.camera;
        const ScriptFunctionInfo* info = FindScriptFunctionInfo(c.function);
        CScriptPassVars pv;
        // The wrong thing's real id is passed, and the message must name that id as invalid.
        FillCall(&pv, *info, wrong->i_id, item->i_id);
        w.ClearLog();
        info->handler(&pv);
        EXPECT_EQ(w.log.errors, Lines{Message(c.message, wrong->i_id)}) << c.function;
        // No handler may log a plain message alongside its error.
        EXPECT_TRUE(w.log.messages.empty()) << c.function;
    }
    // The rows given the camera are the resource-visual, entity and scripted-item ones. Its
    // position and tilt reading zero afterwards shows that none of them moved or tilted it.
    EXPECT_EQ(w.camera->v_pos, Vector3(0, 0, 0));
    EXPECT_EQ(w.camera->f_script_tilt, 0.0f);
}
