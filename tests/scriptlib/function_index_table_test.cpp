// Every row of the script function index: name, registration step, declared parameter and
// result types, and the exact message a by-id function logs for an id that no thing has.
// The rows are written out from the function families' own tables, not taken from the index.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "call_record.h"
#include "scene/thing_list.h"
#include "script/script_pass_vars.h"
#include "scriptlib/function_index.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "support/log_capture.h"
#include "support/scoped_state.h"

namespace {

// One function as its family's table specifies it. Rows are listed in the index's own order,
// because the first test compares the two position by position.
struct Row {
    const char* name;
    // This is the registration step that adds the function. The rows use steps 1 to 5 and 7.
    int step;
    // The words are parsed by TypesOf into VAR_ constants; an empty string gives zero parameters.
    const char* parms;   // type words, blank-separated; "" for none
    const char* result;  // a type word
    // FormOf maps the message's ending to the form that the index records, and WithId fills in the
    // id to get the text that the handler must log.
    const char* bad_id;  // the message for id 99 (%d stands for it); "" when p0 is no thing id
};

// clang-format off
const Row kRows[] = {
    // 1: the script engine's built-ins
    {"RandomRange", 1, "int int", "int", ""},
    {"FRandomRange", 1, "float float", "float", ""},
    {"Wait", 1, "int", "wait", ""},
    {"LogMsg", 1, "string", "none", ""},
    {"LogError", 1, "string", "none", ""},
    {"MakeVector3", 1, "float float float", "vector3", ""},
    {"Vector3GetX", 1, "vector3", "float", ""},
    {"Vector3GetY", 1, "vector3", "float", ""},
    {"Vector3GetZ", 1, "vector3", "float", ""},
    {"StringExpand", 1, "string", "string", ""},
    // 2: Add3DFunctions, first block
    {"EntSetPosition", 2, "int vector3", "none", "EntSetPosition> Int %d is invalid."},
    {"EntSetTargetPosition", 2, "int vector3", "none", "EntSetTargetPosition> Int %d is invalid."},
    {"EntGetPosition", 2, "int", "vector3", "EntGetPosition> Int %d is invalid."},
    {"EntSetDirection", 2, "int float", "none", "EntSetDirection> first parm %d is invalid."},
    {"EntGetDirection", 2, "int", "float", "EntGetDirection> first parm %d is invalid."},
    {"EntSetTilt", 2, "int float", "none", "EntSetTilt> first parm %d is invalid."},
    {"EntSetTargetTilt", 2, "int float", "none", "EntSetTargetTilt> first parm %d is invalid."},
    {"EntSetTargetDirection", 2, "int float", "none", "EntSetTargetDirection> first parm %d is invalid."},
    {"EntKill", 2, "int", "none", "EntKill> Int %d is invalid in script %s."},
    {"EntSetUniformScale", 2, "int float", "none", "EntSetUniformScale> Int %d is invalid."},
    {"EntSetScale", 2, "int vector3", "none", "EntSetScale> Int %d is invalid."},
    {"EntGetScale", 2, "int", "vector3", "EntGetScale> Int %d is invalid."},
    {"EntSetGroundFriction", 2, "int float", "none", "EntSetGroundFriction> Int %d is invalid."},
    {"EntSetBounce", 2, "int float", "none", "EntSetBounce> Int %d is invalid."},
    {"EntSetPhysics", 2, "int int", "none", "EntSetPhysics> Int %d is invalid."},
    {"FileExists", 2, "string", "int", ""},
    {"GetRandomPointInSubZone", 2, "string", "vector3", ""},
    {"GetRandomPointInZone", 2, "int", "vector3", ""},
    {"SetOnHit", 2, "int int", "none", "SetOnHit> Int %d is invalid."},
    {"CreateParticle", 2, "string", "int", ""},
    {"Sound3DPlay", 2, "vector3 string int", "int", ""},
    {"SoundEntPlay", 2, "int string", "int", "SoundEntPlay> Int %d is invalid."},
    {"EntSetNoDraw", 2, "int int", "none", "EntSetNoDraw> Int %d is invalid."},
    {"EntGetNoDraw", 2, "int", "int", "EntGetNoDraw> Int %d is invalid."},
    {"EntGetExist", 2, "int", "int", "EntGetExist> Int %d is invalid."},
    {"ParticleSetPause", 2, "int int", "none", "ParticleSetPause> Int %d is invalid."},
    {"SoundPlay", 2, "string", "int", ""},
    {"SoundPlayInstance", 2, "string", "int", ""},
    {"SoundPlayH", 2, "int int", "none", ""},
    {"SoundStayAlive", 2, "int int", "none", ""},
    {"SetOnTouch", 2, "int int", "none", "SetOnHit> Int %d is invalid."},
    {"EntSetFollow", 2, "int int", "none", "EntSetFollow> first parm %d is invalid."},
    {"ParticleSetFrameFollow", 2, "int int", "none", "ParticleSetFrameFollow> Int %d is invalid."},
    {"EntGetByName", 2, "string", "int", ""},
    // 3: Add3DFunctionsEnt
    {"EntFace", 3, "int int", "none", "EntFace> first parm %d is invalid."},
    {"EntFaceAway", 3, "int int", "none", "EntFaceAway> first parm %d is invalid."},
    {"EntDistance", 3, "int int", "float", "EntDistance> first parm %d is invalid."},
    {"EntSetRadiusMod", 3, "int float", "none", "EntSetRadiusMod> first parm %d is invalid."},
    {"GetGroundHeight", 3, "float float", "float", ""},
    {"EntSetResAdjust", 3, "int int int int", "none", "EntSetResAdjust> first parm %d is invalid."},
    {"EntSetFastText", 3, "int int string", "none", "EntSetFastText> first parm %d is invalid."},
    {"EntSetPicTimer", 3, "int float float int int", "none", "EntSetPicTimer> first parm %d is invalid."},
    {"WaitForPicTimer", 3, "int float", "wait", "DialogWaitForOk> first parm %d is invalid."},
    {"CameraSetFollow", 3, "int", "none", "CameraSetFollow> first parm %d is invalid."},
    {"CameraSetLerp", 3, "float", "none", ""},
    {"CameraSetDirLerp", 3, "float", "none", ""},
    {"EntKillAllItems", 3, "", "none", ""},
    {"EntGetPicTime", 3, "int", "float", "EntSetPicTimer> first parm %d is invalid."},
    {"EntSetPicTime", 3, "int float", "none", "EntSetPicTimer> first parm %d is invalid."},
    {"EntKillByName", 3, "string", "none", ""},
    {"EntForceMod", 3, "int float float float", "none", "EntForceMod> first parm %d is invalid."},
    {"EntForceGet", 3, "int", "vector3", "EntForceGet> first parm %d is invalid."},
    {"EntForceSet", 3, "int vector3", "none", "EntForceGet> first parm %d is invalid."},
    {"EntVelocityGet", 3, "int", "float", "EntVelocityGet> first parm %d is invalid."},
    {"EntRunFunction", 3, "int string", "none", "EntRunFunction> first parm %d is invalid."},
    {"CreateScriptFunction", 3, "string string", "int", ""},
    {"IsPositionValid", 3, "vector3 string int", "int", ""},
    {"AddFastFont", 3, "string string int", "int", ""},
    {"EntSetPicTextColor", 3, "int int int int int", "none", "EntSetPicTextColor> first parm %d is invalid."},
    {"EntWeatherLoad", 3, "int string", "none", "EntWeatherLoadr> first parm %d is invalid."},
    {"EntSetColor", 3, "int int int int int", "none", "EntSetColor> first parm %d is invalid."},
    {"EntSetSmartFade", 3, "int float float", "none", "EntSetSmartFade> first parm %d is invalid."},
    {"EntSetAnimTexture", 3, "int string", "none", "EntMD2SetTexture> first parm %d is invalid."},
    {"EntSetSpeed", 3, "int float", "none", "func_EntSetSpeed> first parm %d is invalid."},
    {"EntSetCollisionType", 3, "int int", "none", "EntSetCollisionType> first parm %d is invalid."},
    {"EntSetSpecial", 3, "int int float", "none", "func_EntSetSpecial> first parm %d is invalid."},
    {"EntSetMaxSpeed", 3, "int float", "none", "func_EntSetMaxSpeed> first parm %d is invalid."},
    {"EntSetTurnSpeed", 3, "int float", "none", "EntSetTurnSpeed> first parm %d is invalid."},
    {"EntSetAnimByName", 3, "int string int", "none", "EntSetAnimByName> first parm %d is invalid."},
    {"EntSetModel", 3, "int string", "none", "EntSetModel> first parm %d is invalid."},
    {"EntRotateBaseFrameYX", 3, "int float float", "none", "func_EntRotateBaseFrame> first parm %d is invalid."},
    {"EntSetAnimSpeedMod", 3, "int float", "none", "EntSetAnimSpeedMod> first parm %d is invalid."},
    {"EntSetDrawOffset", 3, "int vector3", "none", "EntSetDrawOffset(> first parm %d is invalid."},
    {"EntSetSkid", 3, "int float", "none", "func_EntSetSkid> first parm %d is invalid."},
    {"GetHost", 3, "", "int", ""},
    {"EntSetName", 3, "int string", "none", "func_EntSetName> first parm %d is invalid."},
    {"EntGetName", 3, "int", "string", "func_GntSetName> first parm %d is invalid."},
    {"EntSetWallBounce", 3, "int int", "none", "func_EntSetWallBounce> first parm %d is invalid."},
    {"EntSetBounceSound", 3, "int string float int", "none", "EntSetBounceSound> first parm %d is invalid."},
    // 4: Add3DFunctions, second block
    {"EntGetRandomByName", 4, "string", "int", ""},
    {"PreloadGraphic", 4, "string", "none", ""},
    {"CreateEntityFromTemplate", 4, "string string", "int", ""},
    {"CreateEntPic", 4, "string", "int", ""},
    {"CreateEntPicMeter", 4, "string int float", "int", ""},
    {"EntPicSetTrigger", 4, "int int float int string", "none", "EntPicSetTrigger> first parm %d is invalid."},
    {"EntSetSprite", 4, "int string", "none", "EntSetSprite> first parm %d is invalid."},
    {"EntSetXY", 4, "int float float", "none", "EntSetXY> first parm %d is invalid."},
    {"EntSetLayer", 4, "int int", "none", "EntSetLayer> first parm %d is invalid."},
    {"CreateDialog", 4, "string", "int", ""},
    {"DialogClear", 4, "int", "none", "DialogClear> first parm %d is invalid."},
    {"DialogAdd", 4, "int string", "none", "DialogAdd> first parm %d is invalid."},
    {"DialogSet", 4, "int string", "none", "DialogSet> first parm %d is invalid."},
    {"DialogChoiceSetCurrent", 4, "int int", "none", "DialogChoiceSetCurrent> first parm %d is invalid."},
    {"FontSet", 4, "int string string int", "none", ""},
    {"DialogWaitForOk", 4, "int", "wait", "DialogWaitForOk> first parm %d is invalid."},
    {"CreateDialogChoice", 4, "string", "int", ""},
    {"CreateConversation", 4, "string", "int", ""},
    {"ConversationGetDialog", 4, "int", "int", "ConversationGetDialog> first parm %d is invalid."},
    {"ConversationGetChoice", 4, "int", "int", "ConversationGetChoice> first parm %d is invalid."},
    {"DialogChoiceAdd", 4, "int int string", "none", "DialogChoiceAdd> first parm %d is invalid."},
    {"ConversationSetPic", 4, "int string", "none", "ConversationSetPic> first parm %d is invalid."},
    {"DialogChoiceWait", 4, "int", "wait", "DialogChoiceWait> first parm %d is invalid."},
    {"DialogChoiceClear", 4, "int", "none", "DialogChoiceClear> first parm %d is invalid."},
    {"CreateEntScript", 4, "string string", "int", ""},
    {"CreateLightning", 4, "string vector3 vector3", "int", ""},
    {"EnteLightningSetFollow", 4, "int int", "none", "EntLightningSetFollow> Int %d is invalid."},
    {"CreateEntWeather", 4, "string", "int", ""},
    {"EntWeatherFlash", 4, "int int", "none", "EntWeatherFlash> Int %d is invalid."},
    {"EntWeatherFade", 4, "int string int float", "none", "EntWeatherFade> Int %d is invalid."},
    {"PostQuitMessage", 4, "", "none", ""},
    {"SoundMusicPlay", 4, "string int", "int", ""},
    {"SetPauseLevel", 4, "int", "none", ""},
    {"GetPauseLevel", 4, "", "int", ""},
    {"EntSetPauseLevel", 4, "int int", "none", "EntSetPauseLevel> first parm %d is invalid."},
    {"EntGetPauseLevel", 4, "int", "int", "EntGetPauseLevel> first parm %d is invalid."},
    {"CreateEntMouse", 4, "string", "int", ""},
    {"EntSetIgnoreKill", 4, "int int", "none", "EntSetIgnoreKill> first parm %d is invalid."},
    {"CreateEntButton", 4, "string string string string", "int", ""},
    {"ZoneLoad", 4, "string", "none", ""},
    {"ParticleKillTimer", 4, "int int", "none", "ParticleKillTimer> Int %d is invalid."},
    {"EntKillAllPics", 4, "", "none", ""},
    {"EntReplaceTexture", 4, "int string string string", "none", "EntReplaceTexture> first parm %d is invalid."},
    {"BindKeyToScript", 4, "string string int", "none", ""},
    {"EntSetShadow", 4, "int int", "none", "EntSetShadow> Int %d is invalid."},
    {"SoundMusicStop", 4, "", "none", ""},
    {"SoundClearCache", 4, "", "none", ""},
    {"SoundKill", 4, "int", "none", ""},
    {"DialogSetStyleDefault", 4, "int", "none", "DialogSetStyleDefault got a bad id."},
    {"ShowMessage", 4, "string", "none", ""},
    // 5: Add3DFunctionsUI
    {"CreatePicInput", 5, "string string int int", "int", ""},
    {"VKeyToString", 5, "string", "string", ""},
    {"ResetFrameTimer", 5, "", "none", ""},
    {"EntKillAll", 5, "", "none", ""},
    {"DialogSetFont", 5, "int int", "none", "DialogSetFont> first parm %d is invalid."},
    {"DialogSetBG", 5, "int string", "none", "DialogSetBG> first parm %d is invalid."},
    {"EntSetFadeUp", 5, "int float", "none", "EntSetFadeUp> first parm %d is invalid."},
    {"EntSetFadeDown", 5, "int float", "none", "EntSetFadeDown> first parm %d is invalid."},
    {"WaitForKey", 5, "int", "wait", ""},
    {"VKeySet", 5, "string string", "none", ""},
    {"EntMeterMod", 5, "int float", "none", "EntMeterMod> first parm %d is invalid."},
    {"EntMeterSet", 5, "int float", "none", "EntMeterSet> first parm %d is invalid."},
    {"EntMeterGet", 5, "int", "float", "EntMeterGet> first parm %d is invalid."},
    {"EntPicInputSetTrigger", 5, "int int string", "none", "EntPicInputSetTrigger> first parm %d is invalid."},
    // 7: the game's AddMowFunctions
    {"DialogSetStyleMow", 7, "int", "none", "DialogSetStyleMow got a bad id."},
    {"DialogSetStyleLoad", 7, "int", "none", "DialogSetStyleLoad got a bad id."},
    {"CreateEntMower", 7, "string", "int", ""},
    {"EntMowerSetPower", 7, "int int", "none", "EntMowerSetPower> first parm %d is invalid."},
    {"EntMowerSetHealth", 7, "int float", "none", "EntMowerSetPower> first parm %d is invalid."},
    {"EntMowerSetSpeed", 7, "int float", "none", "EntMowerSetSpeed> first parm %d is invalid."},
    {"MoneySet", 7, "int", "none", ""},
    {"MoneyGet", 7, "", "int", ""},
    {"LaunchKestruneSite", 7, "", "none", ""},
    {"MoneyMod", 7, "int", "int", ""},
    {"ReputationSet", 7, "float", "none", ""},
    {"ReputationGet", 7, "", "float", ""},
    {"ReputationMod", 7, "float", "float", ""},
    {"SaveGame", 7, "string string", "none", ""},
    {"LoadGame", 7, "string", "none", ""},
    {"GetSaveDescription", 7, "string", "string", ""},
    {"SetMowedTile", 7, "int", "none", ""},
    {"SetMowerClippings", 7, "string", "none", ""},
    {"MowSetDrunk", 7, "int", "none", ""},
    {"MowSetHeightBlowUp", 7, "int float", "none", ""},
    {"EntPicBrandVersion", 7, "int", "none", "EntPicBrandVersion> first parm %d is invalid."},
    {"GetVersionFloat", 7, "", "float", ""},
    {"GetModCount", 7, "", "int", ""},
    {"GetModName", 7, "int", "string", ""},
    {"ModRun", 7, "int", "none", ""},
};
// clang-format on

int TypeOfWord(const std::string& word) {
    // Each type word maps to its VAR_ constant; "string" maps to VAR_WCHAR.
    if (word == "int") return VAR_INT;
    if (word == "float") return VAR_FLOAT;
    if (word == "string") return VAR_WCHAR;
    if (word == "vector3") return VAR_VECTOR3;
    if (word == "wait") return VAR_WAIT;
    if (word == "none") return VAR_NONE;
    // An unknown word records a non-fatal failure and returns -1, which matches no type, so the
    // comparison that uses it fails too.
    ADD_FAILURE() << "unknown type word " << word;
    return -1;
}

// The words are split on whitespace, so runs of blanks are harmless and "" gives an empty vector.
std::vector<int> TypesOf(const char* words) {
    std::vector<int> types;
    std::istringstream in(words);
    std::string word;
    while (in >> word) types.push_back(TypeOfWord(word));
    return types;
}

// The size check comes first so compare never gets a start past the text's end. For example, "ab"
// ending with "abc" is false without any compare.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The form the message's ending stands for.
ScriptBadIdForm FormOf(const std::string& message) {
    // An empty message means parameter 0 is not a thing id, the same form as for functions that
    // take no id.
    if (message.empty()) return kNoId;
    // "> Int %d is invalid." does not match the ending "> Int %d is invalid in script %s.", so the
    // order of these two checks does not matter.
    if (EndsWith(message, "> Int %d is invalid.")) return kIntInvalid;
    if (EndsWith(message, "> first parm %d is invalid.")) return kFirstParm;
    if (EndsWith(message, "> Int %d is invalid in script %s.")) return kIntInScript;
    // Covers the DialogSetStyle rows, whose message has no placeholder at all.
    if (EndsWith(message, " got a bad id.")) return kGotBadId;
    // Any other ending fails the test and falls back to kNoId.
    ADD_FAILURE() << "unknown message form " << message;
    return kNoId;
}

// Only the first %d becomes "99" and only the first %s becomes the script path. For example,
// "EntKill> Int %d is invalid in script %s." becomes "EntKill> Int 99 is invalid in script "
// followed by the path and ".".
std::string WithId(std::string message, const std::string& script_path) {
    const size_t id = message.find("%d");
    if (id != std::string::npos) message.replace(id, 2, "99");
    const size_t script = message.find("%s");
    if (script != std::string::npos) message.replace(script, 2, script_path);
    return message;
}

}  // namespace

// Row k must equal index entry k, so a reordered index fails even if every entry is present.
TEST(FunctionIndexTable, EveryRowAsTheFamiliesSpecifyIt) {
    constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
    // The count is pinned so that adding or dropping a row fails before any row is compared.
    ASSERT_EQ(kRowCount, 178u);
    // Equal sizes let the loop read index[k] for every row without running past the index.
    ASSERT_EQ(ScriptFunctionIndexSize(), kRowCount);
    const ScriptFunctionInfo* index = ScriptFunctionIndex();
    for (size_t k = 0; k < kRowCount; ++k) {
        const Row& row = kRows[k];
        const ScriptFunctionInfo& info = index[k];
        // Every failure inside this iteration is reported with the function's name.
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.step, row.step);
        const std::vector<int> parms = TypesOf(row.parms);
        // This is an assertion because the next loop reads info.parms up to the row's count.
        ASSERT_EQ(info.parm_count, int(parms.size()));
        for (size_t p = 0; p < parms.size(); ++p) EXPECT_EQ(info.parms[p], parms[p]) << "parameter " << p;
        EXPECT_EQ(info.result, TypeOfWord(row.result));
        // Only the form is checked here; the next test checks the exact text each handler logs.
        EXPECT_EQ(info.bad_id_form, FormOf(row.bad_id));
    }
}

// Every by-id handler called as the interpreter calls it, with 99 for its ints and no thing of
// that id: the row's message alone, and no result (but the 0 of EntGetExist and EntGetNoDraw).
TEST(FunctionIndexTable, EveryByIdFunctionLogsItsOwnMessage) {
    // This collects the errors and messages that the handlers log during the test.
    LogCapture log;
    CThingList list;
    // g_app.p_thing_list is pointed at an empty local list, so the id 99 names no thing.
    ScopedValue<CThingList*> in_list(g_app.p_thing_list, &list);
    for (const Row& row : kRows) {
        // Rows whose first parameter is no thing id are skipped.
        if (!row.bad_id[0]) continue;
        SCOPED_TRACE(row.name);
        const ScriptFunctionInfo* info = FindScriptFunctionInfo(row.name);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->handler, nullptr);
        CScriptPassVars pv;
        // The call record is filled from the row's declared parameter types, with 99 for the id
        // that the message must show.
        FillCall(&pv, *info, 99, 99);
        // The logs are cleared after filling, so only the handler's own output is compared.
        log.errors.clear();
        log.messages.clear();
        // The handler is called directly with the call record, with no script running.
        info->handler(&pv);
        // What a call record without a calling script names is the implementer's to say.
        EXPECT_EQ(log.errors, std::vector<std::string>{WithId(row.bad_id, GetScriptName(-1))});
        // No handler may log a plain message alongside its error.
        EXPECT_TRUE(log.messages.empty());
        const std::string name = row.name;
        // These two getters are the exceptions: on a bad id they still return an int, which must
        // be 0.
        const bool gives_zero = name == "EntGetExist" || name == "EntGetNoDraw";
        // Every other handler must leave its return slot at VAR_NONE.
        EXPECT_EQ(pv.var_return.i_type, gives_zero ? VAR_INT : VAR_NONE);
        if (gives_zero) {
            EXPECT_EQ(pv.var_return.GetInt(), 0);
        }
    }
}
