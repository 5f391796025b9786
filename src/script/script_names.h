#pragma once
// The name tables of a script's functions and variables: a weak hash of the upper-case name to
// the index, with the full names of the names whose hash is shared.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/helpers.h"
#include "shell/log.h"

// Enters a new name in a hash map; a hash that two names share is marked -1 and those names
// are found by their full names from then on (the hash is weak: short names often share it).
template <typename T>
void ScriptEnterName(std::unordered_map<uint32_t, int32_t>& map, std::unordered_map<std::string, int32_t>& by_name,
                     const std::vector<std::unique_ptr<T>>& items, const char* name, int index, const char* what) {
    const uint32_t hash = uint32_t(HashString(name));
    auto it = map.find(hash);
    if (it == map.end()) {
        map.emplace(hash, index);
        return;
    }
    if (it->second != -1) {
        LogMsg("%s %s already hashed. (hashed parsing for this won't be available) (%lu)", what, name,
               static_cast<unsigned long>(hash));
        by_name.emplace(items[size_t(it->second)]->st_name, it->second);
        it->second = -1;
    }
    by_name.emplace(name, index);  // keeps the first index of a name entered twice
}

template <typename T>
int ScriptFindName(const std::unordered_map<uint32_t, int32_t>& map,
                   const std::unordered_map<std::string, int32_t>& by_name, const std::vector<std::unique_ptr<T>>& items,
                   const char* name) {
    auto it = map.find(uint32_t(HashString(name)));
    if (it == map.end()) return -1;  // every name is entered, so an unknown hash is no name of ours
    if (it->second >= 0) {
        // A hit is confirmed by the name: another name with the same hash is not this one.
        return std::strcmp(items[size_t(it->second)]->st_name, name) == 0 ? it->second : -1;
    }
    auto named = by_name.find(name);
    return named == by_name.end() ? -1 : named->second;
}
