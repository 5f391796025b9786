#include "support/guide_commands.h"

#include <fstream>

std::vector<std::string> GuideShellLines(const std::string& guide, const std::string& heading) {
    std::ifstream in(guide);
    std::vector<std::string> lines;
    bool inside = false, fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (!fenced && line.rfind("## ", 0) == 0) inside = line == heading;
        if (!inside) continue;
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced && line == "```sh";
            continue;
        }
        if (fenced) lines.push_back(line);
    }
    return lines;
}
