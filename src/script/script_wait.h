#pragma once
// A wait of a script as the thing that is to end it holds it: a text box waiting for OK, a choice
// list, a picture's timer, a key wait. A waker ends only the wait it was handed, once. Serials
// are handed out by the engine and never reused, so a token matches neither a later wait of its
// script nor any wait of a script that later takes the slot of a killed one.
#include <cstdint>

class CScriptEngine;

struct ScriptWaitToken {
    int32_t i_script = -1;  // slot of the script, -1 for none
    uint64_t u_serial = 0;  // serial of the wait in that script

    bool IsSet() const { return i_script >= 0; }
};

// The wait that the script's next wait will be. A blocking function hands it to its waker before
// the interpreter sets the wait, right after the function returns. Unset for no such script.
ScriptWaitToken NextWaitOf(const CScriptEngine& engine, int32_t script);
// The wait pending in the script now; unset when it waits for nothing.
ScriptWaitToken PendingWaitOf(const CScriptEngine& engine, int32_t script);
// Whether that very wait is still pending in its script.
bool IsWaitPending(const CScriptEngine& engine, const ScriptWaitToken& wait);
// Ends the wait now when it is still pending: its script resumes at once. The token is forgotten
// in any case, before the script runs, which may hand the same waker a new wait.
bool WakeWait(CScriptEngine& engine, ScriptWaitToken* wait);
