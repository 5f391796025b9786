/*
 * Runs the tool through the shell from the temporary directory and collects its standard output.
 */
#include "support/scriptrun_tool.h"

#include <cstdio>

bool ScriptRunBuilt(const std::string& tool) {
    FILE* f = std::fopen(tool.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

ToolRun RunScriptRun(const std::string& tool, const TempDir& dir, const std::string& args) {
    ToolRun run;
    // Standard error is discarded, and run.status stays -1 when the shell cannot be started.
    const std::string command = "cd " + dir.path() + " && " + tool + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) run.out += buf;
    run.status = pclose(pipe);
    return run;
}
