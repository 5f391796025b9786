/*
 * Holds interface helpers that work on any input: numeric truncation, storing dialog answers in
 * global script 0's variables, and checking or waking the script waits that widgets hold. The wait
 * helpers reset the token whenever the wait is over, so a widget never wakes a script twice.
 */
#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "script/script_engine.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "shell/uni_string.h"

int32_t TruncateToInt(double value) {
    // NaN would make the clamp and conversion undefined, so it is caught first. For other values,
    // 3e9 clamps to 2147483647 and -2.7 truncates to -2.
    if (std::isnan(value)) return 0;
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

bool StoreLastString(const char* text) {
    CScript* global = g_app.p_script_engine ? g_app.p_script_engine->FindScript(0) : nullptr;
    CScriptVar* var = global ? global->GetVar(global->FindVar("G_ST_LAST_STRING")) : nullptr;
    if (!var) {
        LogError("Can't store the text %s, G_ST_LAST_STRING doesn't exist.", text ? text : "");
        return false;
    }
    // The narrow text is widened before storing, because the variable holds UTF-16 text.
    const std::u16string wide = Uni::AnsiToWide(text ? text : "");
    var->SetText(wide.c_str(), wide.size());
    return true;
}

bool StoreLastChoice(int32_t value) {
    CScript* global = g_app.p_script_engine ? g_app.p_script_engine->FindScript(0) : nullptr;
    CScriptVar* var = global ? global->GetVar(global->FindVar("G_I_LAST_CHOICE")) : nullptr;
    if (!var) {
        LogError("Can't store the choice %d, G_I_LAST_CHOICE doesn't exist.", value);
        return false;
    }
    var->SetInt(value);
    return true;
}

bool KeepScriptWait(ScriptWaitToken* wait) {
    if (g_app.p_script_engine && IsWaitPending(*g_app.p_script_engine, *wait)) return true;
    *wait = ScriptWaitToken();
    return false;
}

bool WakeScriptWait(ScriptWaitToken* wait) {
    if (!g_app.p_script_engine) {
        *wait = ScriptWaitToken();
        return false;
    }
    return WakeWait(*g_app.p_script_engine, wait);
}

size_t CUiTextBound::Fit(size_t held, size_t wanted, const char* what) {
    // The room is worked out without underflow even if held already passes the bound. With held =
    // kMaxUnits - 10 and wanted = 25, the room is 10, so 10 units are returned and the line is
    // logged on the first such call only.
    const size_t room = held < kMaxUnits ? kMaxUnits - held : 0;
    if (wanted <= room) return wanted;
    if (!b_met)
        LogError("A %s holds %zu characters, the most it may; the text added beyond is dropped until it is cleared.",
                 what, kMaxUnits);
    b_met = true;
    return room;
}
