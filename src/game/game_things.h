#pragma once
// The things the game itself makes on its first step and keeps by id: the message banner and
// the item of the start script, which shows the start menu. A script may kill either (EntKill
// takes any thing); the game makes them again when a mod that did so ends.
#include <cstdint>
#include <string>
#include <vector>

// Each adds its thing to the application's list and keeps its id in g_game_info; -1 (and
// nothing kept) when the list takes no more.
int32_t MakeBanner();
int32_t MakeStartItem();

// The game's things that are gone (or going) made again; what was made, as the line that says
// so names it ("the banner", "the start script"). The start script is made again without the
// game's key bindings, which it makes again itself.
std::vector<std::string> MakeGoneGameThings();
