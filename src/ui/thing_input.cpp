#include "ui/thing_input.h"

#include "shell/app_context.h"
#include "shell/input.h"
#include "shell/key_names.h"
#include "ui/ui_text.h"

void CThingInput::SetWait(int32_t script_index, int32_t argument) {
    i_script = script_index;
    i_argument = argument;
    b_armed = 1;
}

void CThingInput::Think() {
    if (i_pause_level < g_app.i_pause_level || !b_armed || !g_app.p_input) return;
    char name[kKeyNameSize] = {};
    if (!g_app.p_input->AnyKeyName(name, sizeof name)) return;
    StoreLastString(name);
    WakeScript(i_script);
    b_kill = 1;
    b_armed = 0;
}
