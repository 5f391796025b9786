#pragma once
// The shell commands a guide prints: the lines of its ```sh blocks under one "## " heading, as a
// reader copies them into a terminal.
#include <string>
#include <vector>

std::vector<std::string> GuideShellLines(const std::string& guide, const std::string& heading);
