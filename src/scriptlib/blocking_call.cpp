#include "scriptlib/blocking_call.h"

#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "shell/app_context.h"
#include "shell/log.h"

bool BlockCallingScript(CScriptPassVars* pv, const char* function_name, ScriptWaitToken* wait) {
    SetWaitResult(pv, WAIT_FOREVER_MS);
    // The interpreter sets the wait of the calling script as soon as this call returns.
    if (g_app.p_script_engine) *wait = NextWaitOf(*g_app.p_script_engine, pv->i_script);
    if (wait->IsSet()) return true;
    LogError("%s waits only as a statement of its own; in an assignment nothing would wake the script.",
             function_name);
    return false;
}
