#include "ui/thing_input.h"

#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/key_names.h"
#include "ui/ui_text.h"

void CThingInput::SetWait(const ScriptWaitToken& wait, int32_t argument) {
    script_wait = wait;
    i_argument = argument;
    b_armed = 1;
}

void CThingInput::Think() {
    if (i_pause_level < g_app.i_pause_level || !b_armed || !g_app.p_input) return;
    if (!KeepScriptWait(&script_wait)) {
        // Its script went or waits for something else: no key is wanted any more.
        b_kill = 1;
        b_armed = 0;
        return;
    }
    char name[kKeyNameSize] = {};
    if (!g_app.p_input->AnyKeyName(name, sizeof name)) return;
    StoreLastString(name);
    WakeScriptWait(&script_wait);
    b_kill = 1;
    b_armed = 0;
}
