#include "support/x11_window.h"

#include <cstdio>
#include <sstream>

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

unsigned long FindXWindow(const std::string& title, bool only_visible) {
    const std::string visible = only_visible ? " --onlyvisible" : "";
    std::istringstream ids(RunCommand("xdotool search" + visible + " --name '^" + title + "$' 2>/dev/null"));
    unsigned long window = 0;
    ids >> window;
    return window;
}
