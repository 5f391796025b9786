/*
 * Loads the game's item categories and texture ids from text sources under a content folder, then
 * checks a description's references against them and against files on disk. LoadGameData must fill
 * a GameData before CheckReferences uses it. The GameData holds the category map keyed by id, the
 * texture map, and the two directory prefixes that file lookups prepend. CheckReferences stops at
 * the first reference that fails, so a description with several faults reports only the earliest
 * one in list order.
 */
#include "content_checks.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/file_helpers.h"
#include "shell/helpers.h"

namespace {

// Joins all loaded category names in map order, which is ascending id rather than alphabetical.
// Gives "none" when no category loaded; it is used only to list the choices in an error.
std::string CategoryNames(const GameData& data) {
    std::string names;
    for (const auto& entry : data.categories) names += (names.empty() ? "" : ", ") + entry.second.name;
    return names.empty() ? "none" : names;
}

std::string Place(const ContentReference& r) { return "line " + std::to_string(r.line) + ": "; }

// Whether the game's script archive holds the script: its source is there as PATH.txt.
bool InArchive(std::string name, const GameData& data) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return FileExistsOnDisk((data.archive_dir + name + ".txt").c_str());
}

std::string Note(const ContentReference& r) { return r.note.empty() ? "" : " (" + r.note + ")"; }

}  // namespace

bool ReadTextFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

bool LoadGameData(const std::string& content_dir, const std::string& game_dir, GameData* out, std::string* error) {
    namespace fs = std::filesystem;
    GameData data;
    // The slash is added only when it is missing, so "game" and "game/" both give "game/". An
    // empty game_dir stays empty, which leaves lookups relative to the working folder.
    data.game_dir = game_dir.empty() || game_dir.back() == '/' ? game_dir : game_dir + "/";
    data.archive_dir = (fs::path(content_dir) / "archive").string() + "/";
    const fs::path dir = fs::path(content_dir) / "data";
    std::error_code failed;
    // With an error_code, a missing data folder ends the loop at once instead of throwing; the
    // failure is reported after the loop through failed.
    for (const auto& entry : fs::directory_iterator(dir, failed)) {
        const std::string name = entry.path().filename().string();
        // The size check keeps compare from running on names shorter than the ".ent.txt" suffix.
        if (name.size() < 8 || name.compare(name.size() - 8, 8, ".ent.txt") != 0) continue;
        std::string text, why;
        ItemCategory category;
        if (!ReadTextFile(entry.path().string(), &text) || !ParseCategoryText(text, &category, &why)) {
            *error = entry.path().string() + ": the game's category does not read: " + why;
            return false;
        }
        // A later file with the same class id overwrites an earlier one, and directory order is
        // unspecified.
        data.categories[category.i_class_id] = {category.st_name, category.i_class_count};
    }
    std::string list;
    if (failed || !ReadTextFile((dir / "textures.txt").string(), &list)) {
        *error = "can't read the game's data in " + dir.string();
        return false;
    }
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        // Dropping the CR lets files with CRLF endings parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // For "set_texture|12|grass.dds", bar is 11 and second is 14, giving id 12 and file
        // "grass.dds". With no bar at all, npos + 1 wraps to 0, second stays npos, and the line is
        // skipped.
        const size_t bar = line.find('|'), second = line.find('|', bar + 1);
        if (line.compare(0, bar, "set_texture") != 0 || second == std::string::npos) continue;
        // atoi gives 0 for a non-numeric id, and a repeated id keeps the last file.
        data.textures[std::atoi(line.substr(bar + 1, second - bar - 1).c_str())] = line.substr(second + 1);
    }
    *out = std::move(data);
    return true;
}

std::string CheckReferences(const ContentReferences& references, const GameData& data) {
    for (const ContentReference& r : references) {
        switch (r.kind) {
        case ContentReference::Kind::Category: {
            // Categories are stored by id, so the name is hashed and cut to 32 bits to find its
            // entry.
            const auto it = data.categories.find(uint32_t(HashStringWeighted(r.name.c_str())));
            if (it == data.categories.end())
                return Place(r) + "no item category '" + r.name + "' in the game's data (it has " + CategoryNames(data) +
                       ")";
            // Classes run from 0 to class_count - 1: a count of 4 accepts 0 to 3 and rejects 4 or
            // -1, and a count of 0 rejects every value.
            if (r.value < 0 || r.value >= it->second.class_count)
                return Place(r) + "category " + it->second.name + " has classes 0 to " +
                       std::to_string(it->second.class_count - 1) + ", not " + std::to_string(r.value);
            break;
        }
        case ContentReference::Kind::TextureId:
            if (!data.textures.count(r.value))
                return Place(r) + r.what + " " + std::to_string(r.value) + " is not in data\\textures.txt" + Note(r);
            break;
        case ContentReference::Kind::File:
        case ContentReference::Kind::Script:
            // A file is found if the name resolves as given, under game_dir, or, for scripts only,
            // among the archive sources.
            if (!FileExistsOnDisk(r.name.c_str()) && !FileExistsOnDisk((data.game_dir + r.name).c_str()) &&
                !(r.kind == ContentReference::Kind::Script && InArchive(r.name, data)))
                return Place(r) + "no " + r.what + " " + r.name + " here or in the game's directory " + data.game_dir +
                       (r.kind == ContentReference::Kind::Script ? " or its script archive" : "");
            break;
        }
    }
    return "";
}
