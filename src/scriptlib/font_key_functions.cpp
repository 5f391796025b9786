/*
 * Script handlers for the font system and the keyboard. Each reads its string arguments through
 * NarrowParm and forwards them to the global font or input object. When that object is missing,
 * the font handlers log an error and the key handlers return silently. WaitForKey blocks the
 * calling script and creates a CThingInput in the thing list to end the wait.
 */
#include "scriptlib/font_key_functions.h"

#include <string>

#include "scene/thing_list.h"
#include "scriptlib/blocking_call.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/log.h"
#include "ui/thing_font.h"
#include "ui/thing_input.h"

namespace {

// Fast fonts added by scripts are bold.
constexpr int32_t kBoldFastFont = 1;

}  // namespace

void func_FontSet(CScriptPassVars* pv) {
    CThingFont* fonts = g_app.p_thing_font;
    if (!fonts) {
        LogError("FontSet> Can't change font, font system not initted at all yet.");
        return;
    }
    const std::string face = NarrowParm(pv->var[1]);
    const std::string file = NarrowParm(pv->var[2]);
    // Argument 0 is the font slot, 1 the face name, 2 the file, and 3 is passed through as the
    // last argument.
    fonts->ChangeFont(pv->var[0].GetInt(), face.c_str(), file.c_str(), pv->var[3].GetInt());
}

void func_AddFastFont(CScriptPassVars* pv) {
    CThingFont* fonts = g_app.p_thing_font;
    if (!fonts) {
        LogError("AddFastFont> Can't add font, font system not initted at all yet.");
        return;
    }
    const std::string face = NarrowParm(pv->var[0]);
    const std::string file = NarrowParm(pv->var[1]);
    // Returns whatever AddFastFont returns, after the face, file and size arguments and the bold
    // flag.
    SetIntResult(pv, fonts->AddFastFont(face.c_str(), file.c_str(), pv->var[2].GetInt(), kBoldFastFont));
}

void func_WaitForKey(CScriptPassVars* pv) {
    ScriptWaitToken wait;
    // The wait result is already set by BlockCallingScript when the thing-list check is made, so a
    // missing list leaves the wait with no CThingInput to end it.
    if (!BlockCallingScript(pv, "WaitForKey", &wait) || !g_app.p_thing_list) return;
    auto* key_wait = new CThingInput();
    // A return of -1 means the list did not take the thing, so it is deleted here rather than
    // leaked.
    if (g_app.p_thing_list->AddThing(key_wait) == -1) {
        delete key_wait;
        return;
    }
    // The wait is handed over only after the thing is in the list. Argument 0 is passed along with
    // the token.
    key_wait->SetWait(wait, pv->var[0].GetInt());
}

void func_VKeyToString(CScriptPassVars* pv) {
    CInput* input = g_app.p_input;
    if (!input) return;
    const std::string vk_name = NarrowParm(pv->var[0]);
    // Zero-filled, so the buffer is still a terminated string if GetVKKeyString writes nothing
    // into it.
    char key[kKeyNameSize] = {};
    input->GetVKKeyString(key, vk_name.c_str(), sizeof key);
    SetNarrowTextResult(pv, key);
}

void func_VKeySet(CScriptPassVars* pv) {
    CInput* input = g_app.p_input;
    if (!input) return;
    const std::string vk_name = NarrowParm(pv->var[0]);
    const std::string key = NarrowParm(pv->var[1]);
    input->SetVKBinding(vk_name.c_str(), key.c_str());
}

void func_BindKeyToScript(CScriptPassVars* pv) {
    CInput* input = g_app.p_input;
    if (!input) return;
    const std::string key = NarrowParm(pv->var[0]);
    const std::string file = NarrowParm(pv->var[1]);
    input->BindKeyToScript(key.c_str(), file.c_str(), pv->var[2].GetInt());
}
