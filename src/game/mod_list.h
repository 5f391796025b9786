#pragma once
// The mod directories: the entries of "mod\" that match "*." (directories whose names have no
// dot; a link is none of them), numbered from 1 in name order.
#include <string>
#include <vector>

std::vector<std::string> ListModDirectories();

// The listing a menu numbers its mods by: GetModCount reads it afresh, and the GetModName calls
// that follow name the mods of that listing without reading the folder again (a menu asks for
// every name in turn, and a listing of thousands of folders is read and sorted each time).
class CModListing {
public:
    const std::vector<std::string>& ReadAfresh();
    // The listing last read; read now when none has been.
    const std::vector<std::string>& Current();

private:
    std::vector<std::string> v_mods;
    bool b_read = false;
};
// The "mod_name" of the n-th mod of a listing, or the description's default when n names no
// mod or its "mod_info.txt" is missing or has no such line.
std::string ModNameOf(const std::vector<std::string>& mods, int n);
// A mod's start script, "mod\<dir>\script\init.c": laid out like the game's own.
std::string ModStartScript(const std::string& dir);
// The name of the scripted item that runs a started mod's start script.
inline constexpr const char* kModStartItem = "ModStart";
