#pragma once
// Small helpers the interface shares: number-to-text conversions that stay defined for any value
// a script sets, the script-0 variables that dialogs leave their answer in, and the script waits
// that widgets end.
#include <cstddef>
#include <cstdint>

#include "script/script_wait.h"

// The value cut toward zero, limited to the int range (NaN gives 0).
int32_t TruncateToInt(double value);

// Stores the narrow (Windows-1252) text in the script-0 variable "G_ST_LAST_STRING"; false
// (logged) when there is no script engine or no such variable.
bool StoreLastString(const char* text);

// Stores the value in the script-0 int variable "G_I_LAST_CHOICE"; false (logged) when there is
// no script engine or no such variable.
bool StoreLastChoice(int32_t value);

// Whether the wait a widget was handed is still pending; one that is over (its script resumed,
// went, or waits for something else now) is forgotten.
bool KeepScriptWait(ScriptWaitToken* wait);
// Resumes the script when the wait is still the one pending in it; the widget forgets the wait
// either way, so it wakes its script once.
bool WakeScriptWait(ScriptWaitToken* wait);

// The bound on the text one text box or choice list holds (a conversation is one of each), in
// UTF-16 units. A dialog is a few hundred characters and a choice list a dozen choices; this
// leaves room for thousands of pages, or a hundred thousand short choices, while a script adding
// text in a loop stops at 16 MiB a widget instead of taking all memory.
class CUiTextBound {
public:
    static constexpr size_t kMaxUnits = size_t(8) << 20;
    // How many of `wanted` more units fit beside the `held` ones (all or fewer); meeting the
    // bound writes one line until the widget is emptied (Reset).
    size_t Fit(size_t held, size_t wanted, const char* what);
    void Reset() { b_met = false; }

private:
    bool b_met = false;
};
