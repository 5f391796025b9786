/*
 * Holds the table of every script-callable function and answers lookups into it by name. Each row
 * gives the script name, a number from 1 to 7, an argument count that matches the number of
 * argument types listed, the types themselves, the result type, an id-check kind, a name string
 * and the handler. The first ten rows carry a null handler. ScriptFunctionIndex and
 * ScriptFunctionIndexSize hand out the table as it stands, in row order. FindScriptFunctionInfo
 * builds a case-insensitive map over the same rows on its first call.
 */
#include "scriptlib/function_index.h"

#include <string>
#include <unordered_map>

#include "game/mow_functions.h"
#include "script/script_var.h"
#include "scriptlib/app_file_functions.h"
#include "scriptlib/appearance_functions.h"
#include "scriptlib/camera_functions.h"
#include "scriptlib/creation_functions.h"
#include "scriptlib/dialog_functions.h"
#include "scriptlib/font_key_functions.h"
#include "scriptlib/item_script_functions.h"
#include "scriptlib/particle_functions.h"
#include "scriptlib/physics_functions.h"
#include "scriptlib/picture_functions.h"
#include "scriptlib/sound_functions.h"
#include "scriptlib/thing_functions.h"
#include "scriptlib/transform_functions.h"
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
    {"EntSetPosition", 2, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kIntInvalid, "EntSetPosition", func_EntSetPosition},
    {"EntSetTargetPosition", 2, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kIntInvalid, "EntSetTargetPosition", func_EntSetTargetPosition},
    {"EntGetPosition", 2, 1, {VAR_INT}, VAR_VECTOR3, kIntInvalid, "EntGetPosition", func_EntGetPosition},
    {"EntSetDirection", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetDirection", func_EntSetDirection},
    {"EntGetDirection", 2, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntGetDirection", func_EntGetDirection},
    {"EntSetTilt", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTilt", func_EntSetTilt},
    {"EntSetTargetTilt", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTargetTilt", func_EntSetTargetTilt},
    {"EntSetTargetDirection", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTargetDirection", func_EntSetTargetDirection},
    {"EntKill", 2, 1, {VAR_INT}, VAR_NONE, kIntInScript, "EntKill", func_EntKill},
    {"EntSetUniformScale", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntSetUniformScale", func_EntSetUniformScale},
    {"EntSetScale", 2, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kIntInvalid, "EntSetScale", func_EntSetScale},
    {"EntGetScale", 2, 1, {VAR_INT}, VAR_VECTOR3, kIntInvalid, "EntGetScale", func_EntGetScale},
    {"EntSetGroundFriction", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntSetGroundFriction", func_EntSetGroundFriction},
    {"EntSetBounce", 2, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntSetBounce", func_EntSetBounce},
    {"EntSetPhysics", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntSetPhysics", func_EntSetPhysics},
    {"FileExists", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_FileExists},
    {"GetRandomPointInSubZone", 2, 1, {VAR_WCHAR}, VAR_VECTOR3, kNoId, "", func_GetRandomPointInSubZone},
    {"GetRandomPointInZone", 2, 1, {VAR_INT}, VAR_VECTOR3, kNoId, "", func_GetRandomPointInZone},
    {"SetOnHit", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "SetOnHit", func_SetOnHit},
    {"CreateParticle", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateParticle},
    {"Sound3DPlay", 2, 3, {VAR_VECTOR3, VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_Sound3DPlay},
    {"SoundEntPlay", 2, 2, {VAR_INT, VAR_WCHAR}, VAR_INT, kIntInvalid, "SoundEntPlay", func_SoundEntPlay},
    {"EntSetNoDraw", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntSetNoDraw", func_EntSetNoDraw},
    {"EntGetNoDraw", 2, 1, {VAR_INT}, VAR_INT, kIntInvalid, "EntGetNoDraw", func_EntGetNoDraw},
    {"EntGetExist", 2, 1, {VAR_INT}, VAR_INT, kIntInvalid, "EntGetExist", func_EntGetExist},
    {"ParticleSetPause", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "ParticleSetPause", func_ParticleSetPause},
    {"SoundPlay", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_SoundPlay},
    {"SoundPlayInstance", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_SoundPlayInstance},
    {"SoundPlayH", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kNoId, "", func_SoundPlayH},
    {"SoundStayAlive", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kNoId, "", func_SoundStayAlive},
    {"SetOnTouch", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "SetOnHit", func_SetOnTouch},
    {"EntSetFollow", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetFollow", func_EntSetFollow},
    {"ParticleSetFrameFollow", 2, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "ParticleSetFrameFollow", func_ParticleSetFrameFollow},
    {"EntGetByName", 2, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_EntGetByName},
    {"EntFace", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntFace", func_EntFace},
    {"EntFaceAway", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntFaceAway", func_EntFaceAway},
    {"EntDistance", 3, 2, {VAR_INT, VAR_INT}, VAR_FLOAT, kFirstParm, "EntDistance", func_EntDistance},
    {"EntSetRadiusMod", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetRadiusMod", func_EntSetRadiusMod},
    {"GetGroundHeight", 3, 2, {VAR_FLOAT, VAR_FLOAT}, VAR_FLOAT, kNoId, "", func_GetGroundHeight},
    {"EntSetResAdjust", 3, 4, {VAR_INT, VAR_INT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetResAdjust", func_EntSetResAdjust},
    {"EntSetFastText", 3, 3, {VAR_INT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntSetFastText", func_EntSetFastText},
    {"EntSetPicTimer", 3, 5, {VAR_INT, VAR_FLOAT, VAR_FLOAT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetPicTimer", func_EntSetPicTimer},
    {"WaitForPicTimer", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_WAIT, kFirstParm, "DialogWaitForOk", func_WaitForPicTimer},
    {"CameraSetFollow", 3, 1, {VAR_INT}, VAR_NONE, kFirstParm, "CameraSetFollow", func_CameraSetFollow},
    {"CameraSetLerp", 3, 1, {VAR_FLOAT}, VAR_NONE, kNoId, "", func_CameraSetLerp},
    {"CameraSetDirLerp", 3, 1, {VAR_FLOAT}, VAR_NONE, kNoId, "", func_CameraSetDirLerp},
    {"EntKillAllItems", 3, 0, {}, VAR_NONE, kNoId, "", func_EntKillAllItems},
    {"EntGetPicTime", 3, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntSetPicTimer", func_EntGetPicTime},
    {"EntSetPicTime", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetPicTimer", func_EntSetPicTime},
    {"EntKillByName", 3, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_EntKillByName},
    {"EntForceMod", 3, 4, {VAR_INT, VAR_FLOAT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntForceMod", func_EntForceMod},
    {"EntForceGet", 3, 1, {VAR_INT}, VAR_VECTOR3, kFirstParm, "EntForceGet", func_EntForceGet},
    {"EntForceSet", 3, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kFirstParm, "EntForceGet", func_EntForceSet},
    {"EntVelocityGet", 3, 1, {VAR_INT}, VAR_FLOAT, kFirstParm, "EntVelocityGet", func_EntVelocityGet},
    {"EntRunFunction", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntRunFunction", func_EntRunFunction},
    {"CreateScriptFunction", 3, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateScriptFunction},
    {"IsPositionValid", 3, 3, {VAR_VECTOR3, VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_IsPositionValid},
    {"AddFastFont", 3, 3, {VAR_WCHAR, VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_AddFastFont},
    {"EntSetPicTextColor", 3, 5, {VAR_INT, VAR_INT, VAR_INT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetPicTextColor", func_EntSetPicTextColor},
    {"EntWeatherLoad", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntWeatherLoadr", func_EntWeatherLoad},
    {"EntSetColor", 3, 5, {VAR_INT, VAR_INT, VAR_INT, VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetColor", func_EntSetColor},
    {"EntSetSmartFade", 3, 3, {VAR_INT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetSmartFade", func_EntSetSmartFade},
    {"EntSetAnimTexture", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntMD2SetTexture", func_EntSetAnimTexture},
    {"EntSetSpeed", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetSpeed", func_EntSetSpeed},
    {"EntSetCollisionType", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetCollisionType", func_EntSetCollisionType},
    {"EntSetSpecial", 3, 3, {VAR_INT, VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetSpecial", func_EntSetSpecial},
    {"EntSetMaxSpeed", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetMaxSpeed", func_EntSetMaxSpeed},
    {"EntSetTurnSpeed", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetTurnSpeed", func_EntSetTurnSpeed},
    {"EntSetAnimByName", 3, 3, {VAR_INT, VAR_WCHAR, VAR_INT}, VAR_NONE, kFirstParm, "EntSetAnimByName", func_EntSetAnimByName},
    {"EntSetModel", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntSetModel", func_EntSetModel},
    {"EntRotateBaseFrameYX", 3, 3, {VAR_INT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntRotateBaseFrame", func_EntRotateBaseFrameYX},
    {"EntSetAnimSpeedMod", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetAnimSpeedMod", func_EntSetAnimSpeedMod},
    {"EntSetDrawOffset", 3, 2, {VAR_INT, VAR_VECTOR3}, VAR_NONE, kFirstParm, "EntSetDrawOffset(", func_EntSetDrawOffset},
    {"EntSetSkid", 3, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "func_EntSetSkid", func_EntSetSkid},
    {"GetHost", 3, 0, {}, VAR_INT, kNoId, "", func_GetHost},
    {"EntSetName", 3, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "func_EntSetName", func_EntSetName},
    {"EntGetName", 3, 1, {VAR_INT}, VAR_WCHAR, kFirstParm, "func_GntSetName", func_EntGetName},
    {"EntSetWallBounce", 3, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "func_EntSetWallBounce", func_EntSetWallBounce},
    {"EntSetBounceSound", 3, 4, {VAR_INT, VAR_WCHAR, VAR_FLOAT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetBounceSound", func_EntSetBounceSound},
    {"EntGetRandomByName", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_EntGetRandomByName},
    {"PreloadGraphic", 4, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_PreloadGraphic},
    {"CreateEntityFromTemplate", 4, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntityFromTemplate},
    {"CreateEntPic", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntPic},
    {"CreateEntPicMeter", 4, 3, {VAR_WCHAR, VAR_INT, VAR_FLOAT}, VAR_INT, kNoId, "", func_CreateEntPicMeter},
    {"EntPicSetTrigger", 4, 5, {VAR_INT, VAR_INT, VAR_FLOAT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntPicSetTrigger", func_EntPicSetTrigger},
    {"EntSetSprite", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntSetSprite", func_EntSetSprite},
    {"EntSetXY", 4, 3, {VAR_INT, VAR_FLOAT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntSetXY", func_EntSetXY},
    {"EntSetLayer", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetLayer", func_EntSetLayer},
    {"CreateDialog", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateDialog},
    {"DialogClear", 4, 1, {VAR_INT}, VAR_NONE, kFirstParm, "DialogClear", func_DialogClear},
    {"DialogAdd", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogAdd", func_DialogAdd},
    {"DialogSet", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogSet", func_DialogSet},
    {"DialogChoiceSetCurrent", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "DialogChoiceSetCurrent", func_DialogChoiceSetCurrent},
    {"FontSet", 4, 4, {VAR_INT, VAR_WCHAR, VAR_WCHAR, VAR_INT}, VAR_NONE, kNoId, "", func_FontSet},
    {"DialogWaitForOk", 4, 1, {VAR_INT}, VAR_WAIT, kFirstParm, "DialogWaitForOk", func_DialogWaitForOk},
    {"CreateDialogChoice", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateDialogChoice},
    {"CreateConversation", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateConversation},
    {"ConversationGetDialog", 4, 1, {VAR_INT}, VAR_INT, kFirstParm, "ConversationGetDialog", func_ConversationGetDialog},
    {"ConversationGetChoice", 4, 1, {VAR_INT}, VAR_INT, kFirstParm, "ConversationGetChoice", func_ConversationGetChoice},
    {"DialogChoiceAdd", 4, 3, {VAR_INT, VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "DialogChoiceAdd", func_DialogChoiceAdd},
    {"ConversationSetPic", 4, 2, {VAR_INT, VAR_WCHAR}, VAR_NONE, kFirstParm, "ConversationSetPic", func_ConversationSetPic},
    {"DialogChoiceWait", 4, 1, {VAR_INT}, VAR_WAIT, kFirstParm, "DialogChoiceWait", func_DialogChoiceWait},
    {"DialogChoiceClear", 4, 1, {VAR_INT}, VAR_NONE, kFirstParm, "DialogChoiceClear", func_DialogChoiceClear},
    {"CreateEntScript", 4, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntScript},
    {"CreateLightning", 4, 3, {VAR_WCHAR, VAR_VECTOR3, VAR_VECTOR3}, VAR_INT, kNoId, "", func_CreateLightning},
    {"EnteLightningSetFollow", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntLightningSetFollow", func_EnteLightningSetFollow},
    {"CreateEntWeather", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntWeather},
    {"EntWeatherFlash", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntWeatherFlash", func_EntWeatherFlash},
    {"EntWeatherFade", 4, 4, {VAR_INT, VAR_WCHAR, VAR_INT, VAR_FLOAT}, VAR_NONE, kIntInvalid, "EntWeatherFade", func_EntWeatherFade},
    {"PostQuitMessage", 4, 0, {}, VAR_NONE, kNoId, "", func_PostQuitMessage},
    {"SoundMusicPlay", 4, 2, {VAR_WCHAR, VAR_INT}, VAR_INT, kNoId, "", func_SoundMusicPlay},
    {"SetPauseLevel", 4, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_SetPauseLevel},
    {"GetPauseLevel", 4, 0, {}, VAR_INT, kNoId, "", func_GetPauseLevel},
    {"EntSetPauseLevel", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetPauseLevel", func_EntSetPauseLevel},
    {"EntGetPauseLevel", 4, 1, {VAR_INT}, VAR_INT, kFirstParm, "EntGetPauseLevel", func_EntGetPauseLevel},
    {"CreateEntMouse", 4, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntMouse},
    {"EntSetIgnoreKill", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntSetIgnoreKill", func_EntSetIgnoreKill},
    {"CreateEntButton", 4, 4, {VAR_WCHAR, VAR_WCHAR, VAR_WCHAR, VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntButton},
    {"ZoneLoad", 4, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_ZoneLoad},
    {"ParticleKillTimer", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "ParticleKillTimer", func_ParticleKillTimer},
    {"EntKillAllPics", 4, 0, {}, VAR_NONE, kNoId, "", func_EntKillAllPics},
    {"EntReplaceTexture", 4, 4, {VAR_INT, VAR_WCHAR, VAR_WCHAR, VAR_WCHAR}, VAR_NONE, kFirstParm, "EntReplaceTexture", func_EntReplaceTexture},
    {"BindKeyToScript", 4, 3, {VAR_WCHAR, VAR_WCHAR, VAR_INT}, VAR_NONE, kNoId, "", func_BindKeyToScript},
    {"EntSetShadow", 4, 2, {VAR_INT, VAR_INT}, VAR_NONE, kIntInvalid, "EntSetShadow", func_EntSetShadow},
    {"SoundMusicStop", 4, 0, {}, VAR_NONE, kNoId, "", func_SoundMusicStop},
    {"SoundClearCache", 4, 0, {}, VAR_NONE, kNoId, "", func_SoundClearCache},
    {"SoundKill", 4, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_SoundKill},
    {"DialogSetStyleDefault", 4, 1, {VAR_INT}, VAR_NONE, kGotBadId, "DialogSetStyleDefault", func_DialogSetStyleDefault},
    {"ShowMessage", 4, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_ShowMessage},
    {"CreatePicInput", 5, 4, {VAR_WCHAR, VAR_WCHAR, VAR_INT, VAR_INT}, VAR_INT, kNoId, "", func_CreatePicInput},
    {"VKeyToString", 5, 1, {VAR_WCHAR}, VAR_WCHAR, kNoId, "", func_VKeyToString},
    {"ResetFrameTimer", 5, 0, {}, VAR_NONE, kNoId, "", func_ResetFrameTimer},
    {"EntKillAll", 5, 0, {}, VAR_NONE, kNoId, "", func_EntKillAll},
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
    {"DialogSetStyleMow", 7, 1, {VAR_INT}, VAR_NONE, kGotBadId, "DialogSetStyleMow", func_DialogSetStyleMow},
    {"DialogSetStyleLoad", 7, 1, {VAR_INT}, VAR_NONE, kGotBadId, "DialogSetStyleLoad", func_DialogSetStyleLoad},
    {"CreateEntMower", 7, 1, {VAR_WCHAR}, VAR_INT, kNoId, "", func_CreateEntMower},
    {"EntMowerSetPower", 7, 2, {VAR_INT, VAR_INT}, VAR_NONE, kFirstParm, "EntMowerSetPower", func_EntMowerSetPower},
    {"EntMowerSetHealth", 7, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntMowerSetPower", func_EntMowerSetHealth},
    {"EntMowerSetSpeed", 7, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kFirstParm, "EntMowerSetSpeed", func_EntMowerSetSpeed},
    {"MoneySet", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_MoneySet},
    {"MoneyGet", 7, 0, {}, VAR_INT, kNoId, "", func_MoneyGet},
    {"LaunchKestruneSite", 7, 0, {}, VAR_NONE, kNoId, "", func_LaunchKestruneSite},
    {"MoneyMod", 7, 1, {VAR_INT}, VAR_INT, kNoId, "", func_MoneyMod},
    {"ReputationSet", 7, 1, {VAR_FLOAT}, VAR_NONE, kNoId, "", func_ReputationSet},
    {"ReputationGet", 7, 0, {}, VAR_FLOAT, kNoId, "", func_ReputationGet},
    {"ReputationMod", 7, 1, {VAR_FLOAT}, VAR_FLOAT, kNoId, "", func_ReputationMod},
    {"SaveGame", 7, 2, {VAR_WCHAR, VAR_WCHAR}, VAR_NONE, kNoId, "", func_SaveGame},
    {"LoadGame", 7, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_LoadGame},
    {"GetSaveDescription", 7, 1, {VAR_WCHAR}, VAR_WCHAR, kNoId, "", func_GetSaveDescription},
    {"SetMowedTile", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_MowNothing},
    {"SetMowerClippings", 7, 1, {VAR_WCHAR}, VAR_NONE, kNoId, "", func_MowNothing},
    {"MowSetDrunk", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_MowNothing},
    {"MowSetHeightBlowUp", 7, 2, {VAR_INT, VAR_FLOAT}, VAR_NONE, kNoId, "", func_MowSetHeightBlowUp},
    {"EntPicBrandVersion", 7, 1, {VAR_INT}, VAR_NONE, kFirstParm, "EntPicBrandVersion", func_EntPicBrandVersion},
    {"GetVersionFloat", 7, 0, {}, VAR_FLOAT, kNoId, "", func_GetVersionFloat},
    {"GetModCount", 7, 0, {}, VAR_INT, kNoId, "", func_GetModCount},
    {"GetModName", 7, 1, {VAR_INT}, VAR_WCHAR, kNoId, "", func_GetModName},
    {"ModRun", 7, 1, {VAR_INT}, VAR_NONE, kNoId, "", func_ModRun},
};

// Upper-cases the ASCII letters a to z only. Every other byte, including the bytes of non-ASCII
// characters, passes through unchanged, so name matching ignores case for plain Latin letters and
// nothing else. Both the map keys and the looked-up name go through this one function, which keeps
// the two sides in step. For example "entSetXY" becomes "ENTSETXY" and so matches the row named
// "EntSetXY".
std::string UpperAscii(const char* name) {
    // A null name becomes the empty string, avoiding constructing std::string from a null pointer.
    // No row has an empty name, so a null lookup finds nothing.
    std::string s(name ? name : "");
    // Subtracting 'a' and adding 'A' relies on the letters being contiguous in ASCII. For 'e'
    // (101): 101 - 97 + 65 = 69, which is 'E'.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // A new string is returned, and the caller's text is left as it was.
    return s;
}

}  // namespace

// The table has no end marker, so a walk over it must be bounded by ScriptFunctionIndexSize. Rows
// with id kind kNoId carry an empty name string and every other row a non-empty one. Five rows
// return VAR_WAIT: Wait, WaitForPicTimer, DialogWaitForOk, DialogChoiceWait and WaitForKey. Three
// rows share func_MowNothing as their handler.
const ScriptFunctionInfo* ScriptFunctionIndex() { return kIndex; }

// The count comes from the array's own size at compile time, so it follows rows being added or
// removed with no separate number to keep in step.
size_t ScriptFunctionIndexSize() { return sizeof kIndex / sizeof kIndex[0]; }

// Returns the row whose name equals the given one, ignoring ASCII case, or null when no row does,
// including for a null name.
const ScriptFunctionInfo* FindScriptFunctionInfo(const char* name) {
    // A function-local static, so the map is built once, on the first call. The language
    // guarantees that this initialisation runs exactly once even when first calls overlap. Later
    // calls only upper-case the query and hash it. The map holds pointers into kIndex, which has
    // static storage, so they stay valid for the whole run.
    static const std::unordered_map<std::string, const ScriptFunctionInfo*> by_name = [] {
        std::unordered_map<std::string, const ScriptFunctionInfo*> map;
        // emplace leaves an existing key alone. If two rows ever had names equal apart from case,
        // the earlier row would win and the later one could not be reached by name, though it
        // would still appear in the index walk.
        for (const auto& info : kIndex) map.emplace(UpperAscii(info.name), &info);
        // The lambda is called at once, and its result initialises the static map.
        return map;
    }();
    // The query is upper-cased the same way as the keys. So "dialogwaitforok", "DIALOGWAITFOROK"
    // and "DialogWaitForOk" all find the same row. A temporary string is built on every lookup.
    auto it = by_name.find(UpperAscii(name));
    // Null means the name is unknown, and callers must check for it before reading the row.
    return it == by_name.end() ? nullptr : it->second;
}
