// The mod maker's guide (docs/modding.md) kept true to the game: its tables of script
// functions list every function the game registers, engine and game alike, with the argument
// and result types it is registered with, and name no other; every call written in the guide
// is of a registered function or of a function its scripts define; every example script, run
// by scriptrun as the guide tells a mod maker to run it, prints what the guide shows; and its
// table of the game's item classes is the game's own. (Its example mods are played in the game
// by tests/play.)
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/script_var.h"
#include "scriptlib/function_index.h"
#include "support/guide_commands.h"
#include "support/log_capture.h"
#include "support/scriptrun_tool.h"
#include "support/temp_dir.h"
#include "support/utf16_file.h"
#include "world/item_manager.h"

namespace {

const std::string kGuide = std::string(PELLOVAR_DOCS_DIR) + "/modding.md";

std::vector<std::string> GuideLines() {
    std::ifstream in(kGuide);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A row of a function table: | `Name` | int id, float x | none | what it does |
struct FunctionRow {
    std::string name;
    std::vector<std::string> argument_types;
    std::string result;
    size_t line = 0;
};

// The rows of the tables under the "Script functions" heading.
std::vector<FunctionRow> FunctionRows(const std::vector<std::string>& lines) {
    std::vector<FunctionRow> rows;
    bool inside = false;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.rfind("## ", 0) == 0) inside = line == "## Script functions";
        if (!inside || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream in(line.substr(1));
        for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Trim(cell));
        if (cells.size() < 4) {
            ADD_FAILURE() << "line " << k + 1 << " is not a row of four cells: " << line;
            continue;
        }
        FunctionRow row;
        row.name = cells[0].substr(1, cells[0].size() - 2);
        row.line = k + 1;
        if (cells[1] != "none") {
            std::istringstream arguments(cells[1]);
            for (std::string argument; std::getline(arguments, argument, ',');) {
                const std::string word = Trim(argument);
                row.argument_types.push_back(word.substr(0, word.find(' ')));
            }
        }
        row.result = cells[2];
        rows.push_back(row);
    }
    return rows;
}

// The word the guide writes for a value type.
std::string TypeWord(int type) {
    switch (type) {
    case VAR_NONE: return "none";
    case VAR_INT: return "int";
    case VAR_FLOAT: return "float";
    case VAR_WCHAR: return "string";
    case VAR_WAIT: return "wait";
    case VAR_VECTOR3: return "vector3";
    default: return "?";
    }
}

// The inline code spans of the prose (outside fenced blocks).
std::vector<std::string> InlineCode(const std::vector<std::string>& lines) {
    std::vector<std::string> spans;
    bool fenced = false;
    for (const std::string& line : lines) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced) continue;
        for (size_t at = line.find('`'); at != std::string::npos;) {
            const size_t end = line.find('`', at + 1);
            if (end == std::string::npos) break;
            spans.push_back(line.substr(at + 1, end - at - 1));
            at = line.find('`', end + 1);
        }
    }
    return spans;
}

TEST(ModdingGuide, ListsEveryScriptFunctionWithTheTypesItIsRegisteredWith) {
    const std::vector<FunctionRow> rows = FunctionRows(GuideLines());
    ASSERT_FALSE(rows.empty()) << kGuide << " has no function tables under \"## Script functions\"";
    std::map<std::string, FunctionRow> by_name;
    for (const FunctionRow& row : rows) {
        const ScriptFunctionInfo* info = FindScriptFunctionInfo(row.name.c_str());
        if (!info || row.name != info->name) {
            ADD_FAILURE() << "line " << row.line << ": the game has no function " << row.name;
            continue;
        }
        EXPECT_TRUE(by_name.emplace(row.name, row).second) << "line " << row.line << ": " << row.name << " again";
    }
    const ScriptFunctionInfo* index = ScriptFunctionIndex();
    for (size_t k = 0; k < ScriptFunctionIndexSize(); ++k) {
        const ScriptFunctionInfo& info = index[k];
        const auto found = by_name.find(info.name);
        if (found == by_name.end()) {
            ADD_FAILURE() << info.name << " is not in the guide";
            continue;
        }
        const FunctionRow& row = found->second;
        std::vector<std::string> registered;
        for (int p = 0; p < info.parm_count; ++p) registered.push_back(TypeWord(info.parms[p]));
        EXPECT_EQ(row.argument_types, registered) << "line " << row.line << ": the arguments of " << info.name;
        EXPECT_EQ(row.result, TypeWord(info.result)) << "line " << row.line << ": the result of " << info.name;
    }
}

TEST(ModdingGuide, CallsOnlyFunctionsThatExist) {
    const std::vector<std::string> lines = GuideLines();
    std::vector<std::string> code;
    std::set<std::string> defined;
    static const std::regex header("(?:^|\\n)\\s*void\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(", std::regex::icase);
    for (const GuideBlock& block : GuideBlocks(kGuide)) {
        // The scripts scriptrun runs and the files of the mods the game runs.
        if (block.info != "c" && block.info != "c mod") continue;
        code.push_back(block.text);
        for (auto it = std::sregex_iterator(block.text.begin(), block.text.end(), header); it != std::sregex_iterator(); ++it)
            defined.insert(Upper((*it)[1]));
    }
    for (const std::string& span : InlineCode(lines)) code.push_back(span);
    static const std::regex call("([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
    size_t calls = 0;
    for (const std::string& text : code) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            // A header names the function it defines; it calls nothing.
            const std::string before = Trim(it->prefix().str());
            const bool header_name = before.size() >= 4 && Upper(before.substr(before.size() - 4)) == "VOID";
            if (Upper(name) == "IF" || header_name) continue;
            ++calls;
            EXPECT_TRUE(FindScriptFunctionInfo(name.c_str()) || defined.count(Upper(name)))
                << "the guide calls " << name << ", which is neither registered nor defined by its scripts";
        }
    }
    EXPECT_GT(calls, 50u);
}

// Each script (a "c" block) is followed by the block of what scriptrun prints for it, saved as
// example.c and run as the guide says: "scriptrun example.c".
TEST(ModdingGuide, EveryExampleScriptPrintsWhatTheGuideShows) {
    const std::string tool = PELLOVAR_SCRIPTRUN;
    ASSERT_TRUE(ScriptRunBuilt(tool)) << tool << " is missing (test_docs builds it)";
    const std::vector<GuideBlock> blocks = GuideBlocks(kGuide);
    size_t examples = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (blocks[k].info != "c") continue;
        SCOPED_TRACE("the example at line " + std::to_string(blocks[k].line));
        ASSERT_TRUE(k + 1 < blocks.size() && blocks[k + 1].info == "text") << "no output shown after it";
        TempDir dir;
        dir.Write("example.c", Utf16File(blocks[k].text));
        const ToolRun run = RunScriptRun(tool, dir, "example.c");
        // An example that shows an error shows the run that fails.
        const bool shows_error = blocks[k + 1].text.rfind("ERR: ", 0) == 0 || blocks[k + 1].text.find("\nERR: ") != std::string::npos;
        EXPECT_EQ(run.status, shows_error ? 256 : 0);
        EXPECT_EQ(run.out, blocks[k + 1].text);
        ++examples;
    }
    EXPECT_GE(examples, 8u);
}

// The guide's example mods pass the checker the guide tells a maker to run, their start script
// first.
TEST(ModdingGuide, EveryExampleModPassesTheChecker) {
    const std::string tool = PELLOVAR_SCRIPTRUN;
    ASSERT_TRUE(ScriptRunBuilt(tool)) << tool << " is missing (test_docs builds it)";
    const std::vector<GuideModExample> examples = GuideModExamples(kGuide);
    EXPECT_GE(examples.size(), 6u);
    for (const GuideModExample& example : examples) {
        SCOPED_TRACE("the example mod at line " + std::to_string(example.line));
        EXPECT_EQ(example.faults, std::vector<std::string>{});
        TempDir dir;
        std::string files;
        for (const auto& [path, text] : example.files) {
            dir.Write(path, Utf16File(text));
            files += " " + path;
        }
        const ToolRun run = RunScriptRun(tool, dir, "--check" + files);
        std::string said;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("MSG: ", 0) != 0) said += line + "\n";
        EXPECT_EQ(said, "");
        EXPECT_EQ(run.status, 0);
    }
}

// The classes of the game's item category, as the game reads them from its data: the guide's
// one table of them under "Item categories" names each by its index, in the same order, and
// names no other.
TEST(ModdingGuide, ListsTheClassesOfTheGamesItemCategory) {
    LogCapture log;
    CItemManager store;
    const uint32_t id = store.LoadCategoryFile((std::string(PELLOVAR_CONTENT_DIR) + "/data/garden.ent").c_str());
    ASSERT_NE(id, 0u) << "the game's data\\garden.ent did not load";
    ASSERT_EQ(id, CItemManager::NameToId("Garden"));
    std::vector<std::string> game;
    for (const auto& item_class : store.GetCategory(id)->classes) game.push_back(item_class->st_name);
    ASSERT_GE(game.size(), 10u);

    std::vector<std::string> guide;
    bool inside = false;
    static const std::regex row("^\\| ([0-9]+) \\| `([A-Za-z]+)` \\|");
    for (const std::string& line : GuideLines()) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) inside = line == "### Item categories";
        std::smatch match;
        if (!inside || !std::regex_search(line, match, row)) continue;
        EXPECT_EQ(std::stoul(match[1]), guide.size()) << line;
        guide.push_back(match[2]);
    }
    EXPECT_EQ(guide, game);
}

// Every tool the guide names by its place in the build (build/tools/...) is built by tools/play,
// the README's first command: the link of each is among what ninja runs for the targets it
// builds.
TEST(ModdingGuide, ToolsPlayBuildsEveryToolTheGuideNames) {
    std::set<std::string> named;
    static const std::regex tool_path("build/(tools/[A-Za-z0-9_/]*[A-Za-z0-9_])(?![A-Za-z0-9_/])");
    for (const std::string& line : GuideLines())
        for (auto it = std::sregex_iterator(line.begin(), line.end(), tool_path); it != std::sregex_iterator(); ++it)
            named.insert((*it)[1]);
    EXPECT_GE(named.size(), 5u);

    std::ifstream play(std::string(PELLOVAR_SOURCE_DIR) + "/tools/play");
    std::string targets;
    for (std::string line; std::getline(play, line);) {
        const size_t at = line.find("--target ");
        if (line.rfind("cmake --build build", 0) == 0 && at != std::string::npos) targets = line.substr(at + 9);
    }
    ASSERT_NE(targets, "") << "tools/play builds no --target";
    const std::string command = "ninja -C '" + std::string(PELLOVAR_BUILD_DIR) + "' -t commands " + targets;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string commands;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) commands += buf;
    ASSERT_EQ(pclose(pipe), 0) << command;
    for (const std::string& tool : named)
        EXPECT_NE(commands.find("-o " + tool + " "), std::string::npos) << "tools/play does not build " << tool;
}

}  // namespace
