/*
 * Reads a Markdown guide line by line into what its tests check: the lines of ```sh blocks under
 * one exact "## " heading, every fenced block with its info string and opening line, and runs of
 * "c mod" blocks grouped into example mods. GuideModExamples builds on GuideBlocks and records
 * each problem of form as a fault string instead of stopping. A guide that cannot be opened yields
 * empty results.
 */
#include "support/guide_commands.h"

#include <fstream>

std::vector<std::string> GuideShellLines(const std::string& guide, const std::string& heading) {
    std::ifstream in(guide);
    std::vector<std::string> lines;
    bool inside = false, fenced = false;
    for (std::string line; std::getline(in, line);) {
        // Headings count only outside an sh fence, and the whole line must equal `heading`; any
        // other "## " line ends the section.
        if (!fenced && line.rfind("## ", 0) == 0) inside = line == heading;
        if (!inside) continue;
        if (line.rfind("```", 0) == 0) {
            // Every fence line toggles, but an opening fence other than exactly ```sh leaves
            // fenced false, so the lines of ```c blocks are not collected.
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
        // info is what follows the backticks, "c mod" for ```c mod. An unclosed fence takes the
        // rest of the file as its text.
        GuideBlock block{lines[k].substr(3), "", k + 1};
        for (++k; k < lines.size() && lines[k].rfind("```", 0) != 0; ++k) block.text += lines[k] + "\n";
        blocks.push_back(block);
    }
    return blocks;
}

std::vector<GuideModExample> GuideModExamples(const std::string& guide) {
    const std::vector<GuideBlock> blocks = GuideBlocks(guide);
    std::vector<GuideModExample> examples;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (blocks[k].info != "c mod") continue;
        GuideModExample example;
        example.line = blocks[k].line;
        // The inner loop leaves k on the first block after the run, which the text check below
        // reads; the outer ++k then steps past it.
        for (; k < blocks.size() && blocks[k].info == "c mod"; ++k) {
            const std::string head = blocks[k].text.substr(0, blocks[k].text.find('\n'));
            if (head.rfind("// mod\\", 0) != 0) {
                example.faults.push_back("line " + std::to_string(blocks[k].line) +
                                         ": a mod's file names its path first (// mod\\...)");
                continue;
            }
            // Dropping "// " leaves "mod\onkill\script\init.c", which becomes
            // "mod/onkill/script/init.c"; the folder is the text from offset 4 to the next '/',
            // here "onkill".
            std::string path = head.substr(3);
            for (char& c : path) c = c == '\\' ? '/' : c;
            const std::string folder = path.substr(4, path.find('/', 4) - 4);
            if (!example.folder.empty() && folder != example.folder)
                example.faults.push_back("line " + std::to_string(blocks[k].line) + ": the files of one example are of one mod");
            example.folder = folder;
            example.files.emplace_back(path, blocks[k].text);
        }
        // The text block must come right after the run; any other block there is a fault.
        if (k < blocks.size() && blocks[k].info == "text")
            example.shown = blocks[k].text;
        else
            example.faults.push_back("line " + std::to_string(example.line) + ": no text block of what comes of it after it");
        examples.push_back(example);
    }
    return examples;
}
