#pragma once
// The scriptrun tool run as a developer runs it: started in a directory, its output read.
#include <string>

#include "support/temp_dir.h"

struct ToolRun {
    std::string out;  // what it printed (standard output only)
    int status = -1;  // as pclose gives it
};

// Whether the tool's executable exists.
bool ScriptRunBuilt(const std::string& tool);
// Runs "tool ARGS" in the directory.
ToolRun RunScriptRun(const std::string& tool, const TempDir& dir, const std::string& args);
