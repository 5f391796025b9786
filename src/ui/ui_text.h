#pragma once
// Small helpers the interface shares: number-to-text conversions that stay defined for any value
// a script sets, the script-0 variables that dialogs leave their answer in, and the script waits
// that widgets end.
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
