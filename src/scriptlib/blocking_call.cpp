#include "scriptlib/blocking_call.h"

#include "scriptlib/registration.h"
#include "shell/log.h"

bool BlockCallingScript(CScriptPassVars* pv, const char* function_name, int32_t* script) {
    *script = BlockUntilEvent(pv);
    if (*script >= 0) return true;
    LogError("%s waits only as a statement of its own; in an assignment nothing would wake the script.",
             function_name);
    return false;
}
