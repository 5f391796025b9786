#pragma once
// What a guide prints for its reader to run: the shell commands of its ```sh blocks under one
// "## " heading, as a reader copies them into a terminal, and its fenced blocks with their info
// words ("c" for a script scriptrun runs, "c mod" for a file of a mod, "text" for what comes
// out).
#include <cstddef>
#include <string>
#include <vector>

std::vector<std::string> GuideShellLines(const std::string& guide, const std::string& heading);

struct GuideBlock {
    std::string info;
    std::string text;
    // The line of its opening fence, from 1.
    size_t line = 0;
};

std::vector<GuideBlock> GuideBlocks(const std::string& guide);
