#pragma once
// What scriptrun --check says of a script's lines beyond the parser's own errors: each
// construct the language ignores, or reads otherwise than a reader used to C would, with the
// line it stands on. The script reader takes one statement a line and reads a line the way
// its rules say, however it looks; these are the places where that differs from the look.
#include <string>
#include <vector>

struct ScriptWarning {
    int line = 0;  // from 1
    std::string text;
};

// The lines as the script reader gets them (tabs already blanks).
std::vector<ScriptWarning> CheckScriptLines(const std::vector<std::u16string>& lines);
