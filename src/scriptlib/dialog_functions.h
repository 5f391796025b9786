#pragma once
// Script functions of the dialogs: the default look, fonts, backgrounds and text of text boxes,
// the waits for OK and for a choice, fades, choice lists, conversations and the message banner.
#include "script/script_pass_vars.h"

void func_DialogSetStyleDefault(CScriptPassVars* pv);
void func_DialogSetFont(CScriptPassVars* pv);
void func_DialogSetBG(CScriptPassVars* pv);
void func_DialogClear(CScriptPassVars* pv);
void func_DialogAdd(CScriptPassVars* pv);
void func_DialogSet(CScriptPassVars* pv);
void func_DialogWaitForOk(CScriptPassVars* pv);
void func_EntSetFadeUp(CScriptPassVars* pv);
void func_EntSetFadeDown(CScriptPassVars* pv);
void func_DialogChoiceAdd(CScriptPassVars* pv);
void func_DialogChoiceClear(CScriptPassVars* pv);
void func_DialogChoiceSetCurrent(CScriptPassVars* pv);
void func_DialogChoiceWait(CScriptPassVars* pv);
void func_ConversationGetDialog(CScriptPassVars* pv);
void func_ConversationGetChoice(CScriptPassVars* pv);
void func_ConversationSetPic(CScriptPassVars* pv);
void func_ShowMessage(CScriptPassVars* pv);
