#include "scriptlib/font_key_functions.h"

#include <string>

#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/input.h"

void func_VKeyToString(CScriptPassVars* pv) {
    CInput* input = g_app.p_input;
    if (!input) return;
    const std::string vk_name = NarrowParm(pv->var[0]);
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
