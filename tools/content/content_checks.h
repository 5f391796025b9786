#pragma once
// What the content tool checks a description's references against: the game's item categories
// and textures list (read from their readable sources) and the files a mod may name (looked
// for in the folder the tool runs in, the mod maker's copy of the game's layout, and then in
// the game's directory).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/content_text.h"

struct GameData {
    struct Category {
        std::string name;
        int32_t class_count = 0;
    };
    // By the id the game finds a category by (the hash of its name).
    std::map<uint32_t, Category> categories;
    std::map<int32_t, std::string> textures;  // id to file
    std::string game_dir;                     // ends with '/'
    // The readable sources of the game's script archive (data\resource.dat): a script of the
    // archive is found there as PATH.txt.
    std::string archive_dir;                  // ends with '/'
};

// The whole file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string* out);

// Reads content_dir/data/*.ent.txt and content_dir/data/textures.txt; false with the reason.
bool LoadGameData(const std::string& content_dir, const std::string& game_dir, GameData* out, std::string* error);

// "line N: reason" for the first reference the game would not find; empty when it finds all.
std::string CheckReferences(const ContentReferences& references, const GameData& data);
