#pragma once
// The variable file (a script's variables as a save file stores them after the player record).
#include <cstdio>

// Whether the rest of an open file is a variable file the loader would take, asked without
// logging or changing anything; the file is read to its end.
bool HoldsVariableFile(FILE* file);
