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

// The guide's example mods: each run of "c mod" blocks, a file of one mod each whose first line
// names its path from the game's directory ("// mod\onkill\script\init.c"), with the text
// block after it, of what comes of it. What is wrong with the form of one is in its faults.
struct GuideModExample {
    size_t line = 0;
    std::string folder;
    // Each file by its path from the game's directory, with '/' ("mod/onkill/script/init.c").
    std::vector<std::pair<std::string, std::string>> files;
    std::string shown;
    std::vector<std::string> faults;
};

std::vector<GuideModExample> GuideModExamples(const std::string& guide);
