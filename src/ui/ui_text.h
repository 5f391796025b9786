#pragma once
// Small text helpers the interface shares: number-to-text conversions that stay defined for any
// value a script sets, and the script-0 variable that dialogs leave their answer in.
#include <cstdint>

// The value cut toward zero, limited to the int range (NaN gives 0).
int32_t TruncateToInt(double value);

// Stores the narrow (Windows-1252) text in the script-0 variable "G_ST_LAST_STRING"; false
// (logged) when there is no script engine or no such variable.
bool StoreLastString(const char* text);

// Stores the value in the script-0 int variable "G_I_LAST_CHOICE"; false (logged) when there is
// no script engine or no such variable.
bool StoreLastChoice(int32_t value);

// Resumes the script with the index when a wait of it is pending at this moment. An index of -1
// names no script; an index that no longer names one is logged and wakes nothing.
bool WakeScript(int32_t script_index);
