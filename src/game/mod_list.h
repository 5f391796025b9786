#pragma once
// The mod directories: the entries of "mod\" that match "*." (directories whose names have no
// dot; a link is none of them), numbered from 1 in name order.
#include <string>
#include <vector>

std::vector<std::string> ListModDirectories();
// The "mod_name" of the n-th mod of a listing, or the description's default when n names no
// mod or its "mod_info.txt" is missing or has no such line.
std::string ModNameOf(const std::vector<std::string>& mods, int n);
