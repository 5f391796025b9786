/*
 * Script functions that find a picture, text box, meter or text field by the call's id and forward
 * the arguments to its setters, sometimes in a different order than the script passes them. String
 * arguments are narrowed into a local std::string that stays alive for the whole call.
 * WaitForPicTimer blocks the calling script until the picture's timer reaches a given value.
 */
#include "scriptlib/picture_functions.h"

#include <string>

#include "scriptlib/blocking_call.h"
#include "scriptlib/registration.h"
#include "ui/pic.h"
#include "ui/pic_input.h"
#include "ui/pic_meter.h"
#include "ui/text_box.h"

namespace {

// Keeps only the low 8 bits and moves them into place. For example, 300 (0x12C) keeps 0x2C, and
// with shift 16 that becomes 0x2C0000.
uint32_t ColourComponent(int32_t value, int shift) { return (uint32_t(value) & 0xFFu) << shift; }

}  // namespace

void func_EntPicSetTrigger(CScriptPassVars* pv) {
    auto* pic = FindThingOfClassForCall<CPic>(pv, "EntPicSetTrigger");
    if (!pic) return;
    // The function name is the fourth argument, and the first three go to SetTrigger in order.
    const std::string function = NarrowParm(pv->var[4]);
    pic->SetTrigger(pv->var[1].GetInt(), pv->var[2].GetFloat(), pv->var[3].GetInt(), function.c_str());
}

void func_EntSetLayer(CScriptPassVars* pv) {
    CThing* thing = FindThingForCall(pv, "EntSetLayer");
    if (!thing) return;
    const int32_t layer = pv->var[1].GetInt();
    // Text boxes, choice lists and pictures have their own layers. Any other type, and a
    // picture-typed thing that is not a CPic, falls through to SetSortLevel.
    switch (thing->i_type) {
    case kThingTextBox:
    case kThingChoiceList:
        // A conversation shares the text box's type but is no box: it has no layers to set.
        if (auto* box = dynamic_cast<CTextBox*>(thing))
            box->SetLayer(layer);
        else
            LogBadIdForCall(pv, "EntSetLayer");
        return;
    case kThingPicture:
        if (auto* pic = dynamic_cast<CPic*>(thing)) {
            pic->SetLayer(layer);
            return;
        }
        break;
    default: break;
    }
    thing->SetSortLevel(layer);
}

void func_EntSetFastText(CScriptPassVars* pv) {
    auto* pic = FindThingOfClassForCall<CPic>(pv, "EntSetFastText");
    if (!pic) return;
    const std::string text = NarrowParm(pv->var[2]);
    pic->SetText(pv->var[1].GetInt(), text.c_str());
}

void func_EntSetPicTimer(CScriptPassVars* pv) {
    auto* pic = FindThingOfClassForCall<CPic>(pv, "EntSetPicTimer");
    if (!pic) return;
    // The script's fourth argument goes first to SetTimer, and the other three follow in order.
    pic->SetTimer(pv->var[4].GetInt(), pv->var[1].GetFloat(), pv->var[2].GetFloat(), pv->var[3].GetInt());
}

void func_WaitForPicTimer(CScriptPassVars* pv) {
    auto* pic = FindThingOfClassForCall<CPic>(pv, "WaitForPicTimer");
    if (!pic) return;
    const float value = pv->var[1].GetFloat();
    ScriptWaitToken wait;
    // The picture gets the token only when the script was actually blocked. Otherwise the call
    // returns without any wait.
    if (BlockCallingScript(pv, "WaitForPicTimer", &wait)) pic->WaitForTimer(wait, value);
}

void func_EntGetPicTime(CScriptPassVars* pv) {
    if (auto* pic = FindThingOfClassForCall<CPic>(pv, "EntGetPicTime")) SetFloatResult(pv, pic->GetPicTime());
}

void func_EntSetPicTime(CScriptPassVars* pv) {
    if (auto* pic = FindThingOfClassForCall<CPic>(pv, "EntSetPicTime")) pic->SetPicTime(pv->var[1].GetFloat());
}

void func_EntSetPicTextColor(CScriptPassVars* pv) {
    auto* pic = FindThingOfClassForCall<CPic>(pv, "EntSetPicTextColor");
    if (!pic) return;
    // The fourth argument fills the top byte, followed by arguments one to three. So the arguments
    // (255, 128, 0, 255) pack to 0xFFFF8000.
    pic->u_text_color = ColourComponent(pv->var[4].GetInt(), 24) | ColourComponent(pv->var[1].GetInt(), 16) |
                        ColourComponent(pv->var[2].GetInt(), 8) | ColourComponent(pv->var[3].GetInt(), 0);
}

void func_EntMeterMod(CScriptPassVars* pv) {
    if (auto* meter = FindThingOfClassForCall<CPicMeter>(pv, "EntMeterMod")) meter->ModValue(pv->var[1].GetFloat());
}

void func_EntMeterSet(CScriptPassVars* pv) {
    // Only the target: the bar moves to it over the following frames.
    if (auto* meter = FindThingOfClassForCall<CPicMeter>(pv, "EntMeterSet")) meter->f_target = pv->var[1].GetFloat();
}

void func_EntMeterGet(CScriptPassVars* pv) {
    // Returns the target, so a get right after EntMeterSet sees the new value even while the bar
    // is still moving.
    if (auto* meter = FindThingOfClassForCall<CPicMeter>(pv, "EntMeterGet")) SetFloatResult(pv, meter->f_target);
}

void func_EntPicInputSetTrigger(CScriptPassVars* pv) {
    auto* input = FindThingOfClassForCall<CPicInput>(pv, "EntPicInputSetTrigger");
    if (!input) return;
    const std::string function = NarrowParm(pv->var[2]);
    // The mode is fixed at kTriggerAtOrAbove with value 0. The script's number goes in the third
    // slot, like the third argument of EntPicSetTrigger.
    input->SetTrigger(kTriggerAtOrAbove, 0.0f, pv->var[1].GetInt(), function.c_str());
}
