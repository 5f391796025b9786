#include "play_session.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/game_info.h"
#include "game/game_main.h"
#include "game/game_module.h"
#include "game/player_data.h"
#include "platform/paths.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/input.h"

PlaySession::PlaySession()
    : keep_working_dir_(std::filesystem::current_path().string()), game_dir_(platform::ExecutableDir()) {
    if (!server_.Started()) return;
    env_.Set("DISPLAY", server_.Display().c_str());
    env_.Set("LIBGL_ALWAYS_SOFTWARE", "1");
    env_.Set("PELLOVAR_MESSAGEBOX", "log");
    env_.Set("PELLOVAR_NO_BROWSER", "1");
    // The dummy driver counts as no sound device, which the error log would report.
    env_.Set("SDL_AUDIODRIVER", "disk");
    env_.Set("SDL_DISKAUDIOFILE", scratch_.File("audio.raw").c_str());
    keys_ = std::make_unique<XTestKeyboard>(server_.Display());
}

std::string PlaySession::Problem() const {
    if (!std::filesystem::exists(game_dir_ + "data/zones/lawn.zon")) return "the game's data is not beside " + game_dir_;
    if (!keys_ || !keys_->Ok()) return "the X server offers no XTest keyboard";
    return "";
}

std::string PlaySession::Read(const std::string& name) const {
    std::ifstream in(game_dir_ + name, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

void PlaySession::Remove(const std::string& name) const { std::remove((game_dir_ + name).c_str()); }

int PlaySession::Play(const std::vector<std::string>& plan, PlayRecord* record) {
    return Run(new LawnPilot(*keys_, plan, record));
}

int PlaySession::Run(CThing* watcher, const char* command_line) {
    // Nothing of an earlier start is left in memory.
    ResetMainModule();
    *g_game_info.p_player_data = CPlayerData();
    // A new process starts unpaused, with the input's own bindings only: an earlier play may
    // have ended paused, in a choice list, and its scripts' key bindings name scripts of an
    // engine that is gone.
    g_app.i_pause_level = 0;
    g_input.ClearBindings();
    g_input.SetDefaultBindings();
    if (g_thing_list.AddThing(watcher) == -1) return -1;
    return GameMain(command_line);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}
