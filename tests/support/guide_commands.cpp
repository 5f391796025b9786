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

std::vector<GuideBlock> GuideBlocks(const std::string& guide) {
    std::ifstream in(guide);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<GuideBlock> blocks;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind("```", 0) != 0) continue;
        GuideBlock block{lines[k].substr(3), "", k + 1};
        for (++k; k < lines.size() && lines[k].rfind("```", 0) != 0; ++k) block.text += lines[k] + "\n";
        blocks.push_back(block);
    }
    return blocks;
}
