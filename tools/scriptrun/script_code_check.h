#pragma once
// What scriptrun --check says of a script from what the engine's reader made of it: the ops of
// its functions, with the types of the variables and of the functions they name. These are the
// faults the text of a line does not show: a wait where it is lost, a loop that cannot see the
// game change, a value of a type its variable refuses, and a $name$ that names no variable.
#include <vector>

#include "script_check.h"

class CScript;

// The script as parsed (its own variables and functions); script 0 holds the globals and the
// engine's functions. The warnings in the order of their lines.
std::vector<ScriptWarning> CheckScriptCode(const CScript& script, const CScript& global);
