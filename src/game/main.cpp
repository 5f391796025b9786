// The game's entry: joins the arguments into the command line the game reads.
#include <string>

#include "game/game_main.h"
#include "game/out_of_memory.h"

int main(int argc, char** argv) {
    InstallOutOfMemoryHandler();
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    return GameMain(command_line.c_str());
}
