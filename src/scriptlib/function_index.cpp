#include "scriptlib/function_index.h"

#include <string>
#include <unordered_map>

#include "script/script_var.h"
#include "scriptlib/app_file_functions.h"
#include "scriptlib/camera_functions.h"
#include "scriptlib/dialog_functions.h"
#include "scriptlib/font_key_functions.h"
#include "scriptlib/particle_functions.h"
#include "scriptlib/picture_functions.h"
#include "scriptlib/sound_functions.h"
#include "scriptlib/world_functions.h"

namespace {

// Handlers of the families are declared here as they are built, and named in their rows.

const ScriptFunctionInfo kIndex[] = {
    {"RandomRange", 1, 2, {VAR_INT, VAR_INT}, VAR_INT, kNoId, "", nullptr},
    {"FRandomRange", 1, 2, {VAR_FLOAT, VAR_FLOAT}, VAR_FLOAT, kNoId, "", nullptr},
    {"Wait", 1, 1, {VAR_INT}, VAR_WAIT, kNoId, "", nullptr},
    {"LogMsg", 1, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"LogError", 1, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"MakeVector3", 1, 3, {VAR_FLOAT, VAR_FLOAT, VAR_FLOAT}, VAR_VECTOR3, kNoId, "", nullptr},
    {"Vector3GetX", 1, 1, {VAR_VECTOR3}, VAR_FLOAT, kNoId, "", nullptr},
    {"Vector3GetY", 1, 1, {VAR_VECTOR3}, VAR_FLOAT, kNoId, "", nullptr},
    {"Vector3GetZ", 1, 1, {VAR_VECTOR3}, VAR_FLOAT, kNoId, "", nullptr},
    {"StringExpand", 1, 1, {VAR_WCHAR}, VAR_WCHAR, kNoId, "", nullptr},
    {"EntSetPosition", 2, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kIntInvalid, "EntSetPosition", nullptr},
    {"EntSetTargetPosition", 2, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kIntInvalid, "EntSetTargetPosition", nullptr},
    {"EntGetPosition", 2, 1, {VAR_INT}, VAR_VECTOR3, kIntInvalid, "EntGetPosition", nullptr},
    {"EntSetDirection", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetDirection", nullptr},
    {"EntGetDirection", 2, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntGetDirection", nullptr},
    {"EntSetTilt", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTilt", nullptr},
    {"EntSetTargetTilt", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTargetTilt", nullptr},
    {"EntSetTargetDirection", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTargetDirection", nullptr},
    {"EntKill", 2, 1, {VAR_INT}, VAR_NONE, kIntInScript, "EntKill", nullptr},
    {"EntSetUniformScale", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntSetUniformScale", nullptr},
    {"EntSetScale", 2, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kIntInvalid, "EntSetScale", nullptr},
    {"EntGetScale", 2, 1, {VAR_INT}, VAR_VECTOR3, kIntInvalid, "EntGetScale", nullptr},
    {"EntSetGroundFriction", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntSetGroundFriction", nullptr},
    {"EntSetBounce", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntSetBounce", nullptr},
    {"EntSetPhysics", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntSetPhysics", nullptr},
    {"FileExists", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_FileExists},
    {"GetRandomPointInSubZone", 2, 1, {VAR_WCHAR}, VAR_VECTOR3, kNoId, "", func_GetRandomPointInSubZone},
    {"GetRandomPointInZone", 2, 1, {VAR_INT}, VAR_VECTOR3, kNoId, "", func_GetRandomPointInZone},
    {"SetOnHit", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "SetOnHit", nullptr},
    {"CreateParticle", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"Sound3DPlay", 2, 3, {VAR_VECTOR3, VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_Sound3DPlay},
    {"SoundEntPlay", 2, 2, {VAR_INT, VAR_WCHAR}, VAR_INT, kIntInvalid, "SoundEntPlay", func_SoundEntPlay},
    {"EntSetNoDraw", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntSetNoDraw", nullptr},
    {"EntGetNoDraw", 2, 1, {VAR_INT}, VAR_INT, kIntInvalid, "EntGetNoDraw", nullptr},
    {"EntGetExist", 2, 1, {VAR_INT}, VAR_INT, kIntInvalid, "EntGetExist", nullptr},
    {"ParticleSetPause", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "ParticleSetPause", func_ParticleSetPause},
    {"SoundPlay", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_SoundPlay},
    {"SoundPlayInstance", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_SoundPlayInstance},
    {"SoundPlayH", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kNoId, "", func_SoundPlayH},
    {"SoundStayAlive", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kNoId, "", func_SoundStayAlive},
    {"SetOnTouch", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "SetOnHit", nullptr},
    {"EntSetFollow", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetFollow", nullptr},
    {"ParticleSetFrameFollow", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "ParticleSetFrameFollow", func_ParticleSetFrameFollow},
    {"EntGetByName", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"EntFace", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntFace", nullptr},
    {"EntFaceAway", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntFaceAway", nullptr},
    {"EntDistance", 3, 2, {VAR_INT, VAR_INT}, VAR_FLOAT, kFirstParm, "EntDistance", nullptr},
    {"EntSetRadiusMod", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetRadiusMod", nullptr},
    {"GetGroundHeight", 3, 2, {VAR_FLOAT, VAR_FLOAT}, VAR_FLOAT, kNoId, "", func_GetGroundHeight},
    {"EntSetResAdjust", 3, 4, {VAR_INT, VAR_INT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetResAdjust", nullptr},
    {"EntSetFastText", 3, 3, {VAR_INT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntSetFastText", func_EntSetFastText},
    {"EntSetPicTimer", 3, 5, {VAR_INT, VAR_FLOAT, VAR_FLOAT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetPicTimer", func_EntSetPicTimer},
    {"WaitForPicTimer", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_WAIT, kFirstParm, "DialogWaitForOk", func_WaitForPicTimer},
    {"CameraSetFollow", 3, 1, {VAR_INT}, VAR_NONE, kFirstParm, "CameraSetFollow", func_CameraSetFollow},
    {"CameraSetLerp", 3, 1, {VAR_FLOAT}, VAR_NONE, kNoId, "", func_CameraSetLerp},
    {"CameraSetDirLerp", 3, 1, {VAR_FLOAT}, VAR_NONE, kNoId, "", func_CameraSetDirLerp},
    {"EntKillAllItems", 3, 0, {}, VAR_NONE, kNoId, "", nullptr},
    {"EntGetPicTime", 3, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntSetPicTimer", func_EntGetPicTime},
    {"EntSetPicTime", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetPicTimer", func_EntSetPicTime},
    {"EntKillByName", 3, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"EntForceMod", 3, 4, {VAR_INT, VAR_FLOAT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntForceMod", nullptr},
    {"EntForceGet", 3, 1, {VAR_INT}, VAR_VECTOR3, kFirstParm, "EntForceGet", nullptr},
    {"EntForceSet", 3, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kFirstParm, "EntForceGet", nullptr},
    {"EntVelocityGet", 3, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntVelocityGet", nullptr},
    {"EntRunFunction", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntRunFunction", nullptr},
    {"CreateScriptFunction", 3, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"IsPositionValid", 3, 3, {VAR_VECTOR3, VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_IsPositionValid},
    {"AddFastFont", 3, 3, {VAR_WCHAR, VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_AddFastFont},
    {"EntSetPicTextColor", 3, 5, {VAR_INT, VAR_INT, VAR_INT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetPicTextColor", func_EntSetPicTextColor},
    {"EntWeatherLoad", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntWeatherLoadr", func_EntWeatherLoad},
    {"EntSetColor", 3, 5, {VAR_INT, VAR_INT, VAR_INT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetColor", nullptr},
    {"EntSetSmartFade", 3, 3, {VAR_INT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetSmartFade", nullptr},
    {"EntSetAnimTexture", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntMD2SetTexture", nullptr},
    {"EntSetSpeed", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetSpeed", nullptr},
    {"EntSetCollisionType", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetCollisionType", nullptr},
    {"EntSetSpecial", 3, 3, {VAR_INT, VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetSpecial", nullptr},
    {"EntSetMaxSpeed", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetMaxSpeed", nullptr},
    {"EntSetTurnSpeed", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTurnSpeed", nullptr},
    {"EntSetAnimByName", 3, 3, {VAR_INT, VAR_WCHAR, VAR_INT}, VAR_NONE, kFirstParm, "EntSetAnimByName", nullptr},
    {"EntSetModel", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntSetModel", nullptr},
    {"EntRotateBaseFrameYX", 3, 3, {VAR_INT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntRotateBaseFrame", nullptr},
    {"EntSetAnimSpeedMod", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetAnimSpeedMod", nullptr},
    {"EntSetDrawOffset", 3, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kFirstParm, "EntSetDrawOffset(", nullptr},
    {"EntSetSkid", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetSkid", nullptr},
    {"GetHost", 3, 0, {}, VAR_INT, kNoId, "", func_GetHost},
    {"EntSetName", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "func_EntSetName", nullptr},
    {"EntGetName", 3, 1, {VAR_INT}, VAR_WCHAR, kFirstParm, "func_GntSetName", nullptr},
    {"EntSetWallBounce", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "func_EntSetWallBounce", nullptr},
    {"EntSetBounceSound", 3, 4, {VAR_INT, VAR_WCHAR, VAR_FLOAT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetBounceSound", nullptr},
    {"EntGetRandomByName", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"PreloadGraphic", 4, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"CreateEntityFromTemplate", 4, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"CreateEntPic", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"CreateEntPicMeter", 4, 3, {VAR_WCHAR, VAR_INT, VAR_FLOAT}, VAR_INT, kNoId, "", nullptr},
    {"EntPicSetTrigger", 4, 5, {VAR_INT, VAR_INT, VAR_FLOAT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntPicSetTrigger", func_EntPicSetTrigger},
    {"EntSetSprite", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntSetSprite", nullptr},
    {"EntSetXY", 4, 3, {VAR_INT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetXY", nullptr},
    {"EntSetLayer", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetLayer", func_EntSetLayer},
    {"CreateDialog", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"DialogClear", 4, 1, {VAR_INT}, VAR_NONE, kFirstParm, "DialogClear", func_DialogClear},
    {"DialogAdd", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogAdd", func_DialogAdd},
    {"DialogSet", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogSet", func_DialogSet},
    {"DialogChoiceSetCurrent", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "DialogChoiceSetCurrent", func_DialogChoiceSetCurrent},
    {"FontSet", 4, 4, {VAR_INT, VAR_WCHAR, VAR_WCHAR, VAR_INT}, VAR_NONE, kNoId, "", func_FontSet},
    {"DialogWaitForOk", 4, 1, {VAR_INT}, VAR_WAIT, kFirstParm, "DialogWaitForOk", func_DialogWaitForOk},
    {"CreateDialogChoice", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"CreateConversation", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"ConversationGetDialog", 4, 1, {VAR_INT}, VAR_INT, kFirstParm, "ConversationGetDialog", func_ConversationGetDialog},
    {"ConversationGetChoice", 4, 1, {VAR_INT}, VAR_INT, kFirstParm, "ConversationGetChoice", func_ConversationGetChoice},
    {"DialogChoiceAdd", 4, 3, {VAR_INT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogChoiceAdd", func_DialogChoiceAdd},
    {"ConversationSetPic", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "ConversationSetPic", func_ConversationSetPic},
    {"DialogChoiceWait", 4, 1, {VAR_INT}, VAR_WAIT, kFirstParm, "DialogChoiceWait", func_DialogChoiceWait},
    {"DialogChoiceClear", 4, 1, {VAR_INT}, VAR_NONE, kFirstParm, "DialogChoiceClear", func_DialogChoiceClear},
    {"CreateEntScript", 4, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"CreateLightning", 4, 3, {VAR_WCHAR, VAR_VECTOR3, VAR_VECTOR3}, VAR_INT, kNoId, "", nullptr},
    {"EnteLightningSetFollow", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntLightningSetFollow", func_EnteLightningSetFollow},
    {"CreateEntWeather", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"EntWeatherFlash", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntWeatherFlash", func_EntWeatherFlash},
    {"EntWeatherFade", 4, 4, {VAR_INT, VAR_WCHAR, VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntWeatherFade", func_EntWeatherFade},
    {"PostQuitMessage", 4, 0, {}, VAR_NONE, kNoId, "", func_PostQuitMessage},
    {"SoundMusicPlay", 4, 2, {VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_SoundMusicPlay},
    {"SetPauseLevel", 4, 1, {VAR_INT}, VAR_NONE, kNoId, "", nullptr},
    {"GetPauseLevel", 4, 0, {}, VAR_INT, kNoId, "", nullptr},
    {"EntSetPauseLevel", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetPauseLevel", nullptr},
    {"EntGetPauseLevel", 4, 1, {VAR_INT}, VAR_INT, kFirstParm, "EntGetPauseLevel", nullptr},
    {"CreateEntMouse", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"EntSetIgnoreKill", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetIgnoreKill", nullptr},
    {"CreateEntButton", 4, 4, {VAR_WCHAR, VAR_WCHAR, VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"ZoneLoad", 4, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_ZoneLoad},
    {"ParticleKillTimer", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "ParticleKillTimer", func_ParticleKillTimer},
    {"EntKillAllPics", 4, 0, {}, VAR_NONE, kNoId, "", nullptr},
    {"EntReplaceTexture", 4, 4, {VAR_INT, VAR_WCHAR, VAR_WCHAR, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntReplaceTexture", nullptr},
    {"BindKeyToScript", 4, 3, {VAR_WCHAR, VAR_WCHAR, VAR_INT}, VAR_NONE, kNoId, "", func_BindKeyToScript},
    {"EntSetShadow", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntSetShadow", nullptr},
    {"SoundMusicStop", 4, 0, {}, VAR_NONE, kNoId, "", func_SoundMusicStop},
    {"SoundClearCache", 4, 0, {}, VAR_NONE, kNoId, "", func_SoundClearCache},
    {"SoundKill", 4, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_SoundKill},
    {"DialogSetStyleDefault", 4, 1, {VAR_INT}, VAR_NONE, kGotBadId, "DialogSetStyleDefault", func_DialogSetStyleDefault},
    {"ShowMessage", 4, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_ShowMessage},
    {"CreatePicInput", 5, 4, {VAR_WCHAR, VAR_WCHAR, VAR_INT, VAR_INT}, VAR_INT, kNoId, "", nullptr},
    {"VKeyToString", 5, 1, {VAR_WCHAR}, VAR_WCHAR, kNoId, "", func_VKeyToString},
    {"ResetFrameTimer", 5, 0, {}, VAR_NONE, kNoId, "", func_ResetFrameTimer},
    {"EntKillAll", 5, 0, {}, VAR_NONE, kNoId, "", nullptr},
    {"DialogSetFont", 5, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "DialogSetFont", func_DialogSetFont},
    {"DialogSetBG", 5, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogSetBG", func_DialogSetBG},
    {"EntSetFadeUp", 5, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetFadeUp", func_EntSetFadeUp},
    {"EntSetFadeDown", 5, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetFadeDown", func_EntSetFadeDown},
    {"WaitForKey", 5, 1, {VAR_INT}, VAR_WAIT, kNoId, "", func_WaitForKey},
    {"VKeySet", 5, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_NONE, kNoId, "", func_VKeySet},
    {"EntMeterMod", 5, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntMeterMod", func_EntMeterMod},
    {"EntMeterSet", 5, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntMeterSet", func_EntMeterSet},
    {"EntMeterGet", 5, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntMeterGet", func_EntMeterGet},
    {"EntPicInputSetTrigger", 5, 3, {VAR_INT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntPicInputSetTrigger", func_EntPicInputSetTrigger},
    {"DialogSetStyleMow", 7, 1, {VAR_INT}, VAR_NONE, kGotBadId, "DialogSetStyleMow", nullptr},
    {"DialogSetStyleLoad", 7, 1, {VAR_INT}, VAR_NONE, kGotBadId, "DialogSetStyleLoad", nullptr},
    {"CreateEntMower", 7, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", nullptr},
    {"EntMowerSetPower", 7, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntMowerSetPower", nullptr},
    {"EntMowerSetHealth", 7, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntMowerSetPower", nullptr},
    {"EntMowerSetSpeed", 7, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntMowerSetSpeed", nullptr},
    {"MoneySet", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", nullptr},
    {"MoneyGet", 7, 0, {}, VAR_INT, kNoId, "", nullptr},
    {"LaunchKestruneSite", 7, 0, {}, VAR_NONE, kNoId, "", nullptr},
    {"MoneyMod", 7, 1, {VAR_INT}, VAR_INT, kNoId, "", nullptr},
    {"ReputationSet", 7, 1, {VAR_FLOAT}, VAR_NONE, kNoId, "", nullptr},
    {"ReputationGet", 7, 0, {}, VAR_FLOAT, kNoId, "", nullptr},
    {"ReputationMod", 7, 1, {VAR_FLOAT}, VAR_FLOAT, kNoId, "", nullptr},
    {"SaveGame", 7, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"LoadGame", 7, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"GetSaveDescription", 7, 1, {VAR_WCHAR}, VAR_WCHAR, kNoId, "", nullptr},
    {"SetMowedTile", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", nullptr},
    {"SetMowerClippings", 7, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", nullptr},
    {"MowSetDrunk", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", nullptr},
    {"MowSetHeightBlowUp", 7, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kNoId, "", nullptr},
    {"EntPicBrandVersion", 7, 1, {VAR_INT}, VAR_NONE, kFirstParm, "EntPicBrandVersion", nullptr},
    {"GetVersionFloat", 7, 0, {}, VAR_FLOAT, kNoId, "", nullptr},
    {"GetModCount", 7, 0, {}, VAR_INT, kNoId, "", nullptr},
    {"GetModName", 7, 1, {VAR_INT}, VAR_WCHAR, kNoId, "", nullptr},
    {"ModRun", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", nullptr},
};

std::string UpperAscii(const char* name) {
    std::string s(name ? name : "");
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

const ScriptFunctionInfo* ScriptFunctionIndex() { return kIndex; }

size_t ScriptFunctionIndexSize() { return sizeof kIndex / sizeof kIndex[0]; }

const ScriptFunctionInfo* FindScriptFunctionInfo(const char* name) {
    static const std::unordered_map<std::string, const ScriptFunctionInfo*> by_name = [] {
        std::unordered_map<std::string, const ScriptFunctionInfo*> map;
        for (const auto& info : kIndex) map.emplace(UpperAscii(info.name), &info);
        return map;
    }();
    auto it = by_name.find(UpperAscii(name));
    return it == by_name.end() ? nullptr : it->second;
}
