/*
 * Script handlers for text boxes, choice lists, conversations and the message banner. They find
 * their target through one of three lookups. The class lookup accepts any CTextBox.
 * FindPlainTextBox refuses choice lists. FindFadingBox also requires the thing's type tag to be a
 * text box or choice list. The two wait handlers get a token from BlockCallingScript and hand it
 * to the box or list, which ends the calling script's wait later.
 */
#include "scriptlib/dialog_functions.h"

#include <string>

#include "scene/thing_list.h"
#include "scriptlib/blocking_call.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "ui/conversation.h"
#include "ui/message.h"
#include "ui/text_box.h"
#include "ui/text_box_style.h"
#include "ui/text_choice.h"

namespace {

// The text functions are for plain text boxes: a choice list keeps its choices, not a text, and
// its first-line field counts choices.
CTextBox* FindPlainTextBox(CScriptPassVars* pv, const char* function_name) {
    // Looks the id up directly instead of through FindThingForCall, so both a missing thing and a
    // choice list are reported through LogBadIdForCall.
    CThing* thing = FindThingById(pv->var[0].GetInt());
    auto* box = dynamic_cast<CTextBox*>(thing);
    // A choice list passes the CTextBox cast, so it needs this second check to be turned away.
    if (!box || dynamic_cast<CTextChoice*>(thing)) {
        LogBadIdForCall(pv, function_name);
        return nullptr;
    }
    return box;
}

// Fades are for text boxes and choice lists; anything else is named by the message.
CTextBox* FindFadingBox(CScriptPassVars* pv, const char* function_name) {
    CThing* thing = FindThingForCall(pv, function_name);
    // An id that finds no thing returns here, without the fade message below.
    if (!thing) return nullptr;
    auto* box = dynamic_cast<CTextBox*>(thing);
    // The dynamic type and the i_type tag must both agree. A CTextBox whose tag is some other kind
    // is refused as well.
    const bool fades = thing->i_type == kThingTextBox || thing->i_type == kThingChoiceList;
    if (!box || !fades) {
        LogError("Don't know how to fade with this kind of object.  Support not implemented yet.");
        return nullptr;
    }
    return box;
}

}  // namespace

void func_DialogSetStyleDefault(CScriptPassVars* pv) {
    if (auto* box = FindThingOfClassForCall<CTextBox>(pv, "DialogSetStyleDefault"))
        ApplyTextBoxStyle(box, kDialogStyleDefault);
}

void func_DialogSetFont(CScriptPassVars* pv) {
    // Shown at the box's next change: nothing is redrawn now.
    if (auto* box = FindThingOfClassForCall<CTextBox>(pv, "DialogSetFont")) box->SetFont(pv->var[1].GetInt());
}

void func_DialogSetBG(CScriptPassVars* pv) {
    auto* box = FindThingOfClassForCall<CTextBox>(pv, "DialogSetBG");
    if (!box) return;
    // The temporary string from NarrowParm lives until the end of this statement, so the pointer
    // stays valid for the whole call.
    box->SetBackground(NarrowParm(pv->var[1]).c_str());
}

void func_DialogClear(CScriptPassVars* pv) {
    if (auto* box = FindPlainTextBox(pv, "DialogClear")) box->Clear();
}

void func_DialogAdd(CScriptPassVars* pv) {
    if (auto* box = FindPlainTextBox(pv, "DialogAdd")) box->AddTextW(pv->var[1].GetText());
}

void func_DialogSet(CScriptPassVars* pv) {
    if (auto* box = FindPlainTextBox(pv, "DialogSet")) box->SetText(pv->var[1].GetText());
}

void func_DialogWaitForOk(CScriptPassVars* pv) {
    // Uses the class lookup, so a choice list that is a CTextBox is accepted here, unlike in the
    // text functions above.
    auto* box = FindThingOfClassForCall<CTextBox>(pv, "DialogWaitForOk");
    if (!box) return;
    ScriptWaitToken wait;
    // The box gets a token only when BlockCallingScript succeeds; otherwise it is not called at
    // all.
    if (BlockCallingScript(pv, "DialogWaitForOk", &wait)) box->WaitForOk(wait);
}

void func_EntSetFadeUp(CScriptPassVars* pv) {
    if (auto* box = FindFadingBox(pv, "EntSetFadeUp")) box->FadeUp(pv->var[1].GetFloat());
}

void func_EntSetFadeDown(CScriptPassVars* pv) {
    if (auto* box = FindFadingBox(pv, "EntSetFadeDown")) box->FadeDown(pv->var[1].GetFloat());
}

void func_DialogChoiceAdd(CScriptPassVars* pv) {
    auto* choice = FindThingOfClassForCall<CTextChoice>(pv, "DialogChoiceAdd");
    if (choice) choice->AddChoice(pv->var[1].GetInt(), pv->var[2].GetText());
}

void func_DialogChoiceClear(CScriptPassVars* pv) {
    if (auto* choice = FindThingOfClassForCall<CTextChoice>(pv, "DialogChoiceClear")) choice->Clear();
}

void func_DialogChoiceSetCurrent(CScriptPassVars* pv) {
    auto* choice = FindThingOfClassForCall<CTextChoice>(pv, "DialogChoiceSetCurrent");
    if (choice) choice->SetCurrent(pv->var[1].GetInt());
}

void func_DialogChoiceWait(CScriptPassVars* pv) {
    auto* choice = FindThingOfClassForCall<CTextChoice>(pv, "DialogChoiceWait");
    if (!choice) return;
    ScriptWaitToken wait;
    if (BlockCallingScript(pv, "DialogChoiceWait", &wait)) choice->Wait(wait);
}

void func_ConversationGetDialog(CScriptPassVars* pv) {
    auto* conversation = FindThingOfClassForCall<CConversation>(pv, "ConversationGetDialog");
    // With a bad id no result is set, and the script gets whatever the call left as the default.
    if (conversation) SetIntResult(pv, conversation->GetDialog());
}

void func_ConversationGetChoice(CScriptPassVars* pv) {
    auto* conversation = FindThingOfClassForCall<CConversation>(pv, "ConversationGetChoice");
    if (conversation) SetIntResult(pv, conversation->GetChoice());
}

void func_ConversationSetPic(CScriptPassVars* pv) {
    auto* conversation = FindThingOfClassForCall<CConversation>(pv, "ConversationSetPic");
    if (conversation) conversation->SetPic(NarrowParm(pv->var[1]).c_str());
}

void func_ShowMessage(CScriptPassVars* pv) {
    CThingList* list = g_app.p_thing_list;
    // A script may have given the banner's name to another thing: only the banner shows text.
    auto* banner = list ? dynamic_cast<CMessage*>(list->FindByName("CMESSAGE")) : nullptr;
    if (!banner) {
        LogError("CMessage handler not initted.  This needs to be done in the program, not the script.");
        return;
    }
    banner->SetMessageByText(pv->var[0].GetText());
}
