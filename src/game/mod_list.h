#pragma once
// The mod directories: the sub-directories of "mod\", numbered from 1 in name order.
#include <string>
#include <vector>

std::vector<std::string> ListModDirectories();
// The "mod_name" of the n-th mod's "mod_info.txt", or the description's default when n names
// no mod or its file is missing or has no such line.
std::string GetModNameOf(int n);
