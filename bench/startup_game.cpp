// The game's start as its entry runs it (src/game/main.cpp), up to its first frame drawn with
// the game ready and presented; then one byte on the pipe the benchmark named tells it the
// time, and the program ends without its teardown. It lives beside the game and its data,
// since the game finds its files through the executable's directory.
//
//   bench_startup_game <pipe fd> [game arguments...]
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/game_info.h"
#include "game/my_d3d_application.h"
#include "platform/events.h"
#include "platform/probe.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "shell/settings.h"

namespace {

class FirstFrameApplication : public CMyD3DApplication {
public:
    // The loading screen a paint draws before the game is ready does not count.
    int32_t Render() override {
        const int32_t hr = CMyD3DApplication::Render();
        if (b_ready) b_drawn = true;
        return hr;
    }
    bool b_drawn = false;
};

// The message loop of the shell (CD3DApplication::Run) until the first frame has been shown.
bool RunToFirstFrame(FirstFrameApplication& app) {
    using namespace platform;
    while (!app.b_drawn) {
        if (app.QuitRequested() || app.Closed()) return false;
        WindowMessage message;
        const bool got = app.b_active ? EventPump::Peek(&message) : EventPump::Wait(&message);
        if (got) {
            if (message.message == kWmQuit) return false;
            EventPump::Translate(message);
            app.HandleWindowMessage(message);
        } else if (!app.b_active) {
            return false;
        } else if (app.b_ready && app.RenderNextFrame() < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int pipe_fd = std::atoi(argv[1]);
    std::string command_line;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) command_line += ' ';
        command_line += argv[i];
    }

    FirstFrameApplication app;
    g_app.p_input = &g_input;
    BindEntryKeys(g_input);
    ChdirToExeDir();
    if (platform::ProbeDirectXVersion() < platform::kDirectXVersionRequired) return 3;
    g_settings.Load("defaults.dat");
    AllocateFrameTimes();
    g_game_info.ParseCommandLine(command_line.c_str());
    app.SetPreferredMode(true, 800, 600, platform::Format::X8R8G8B8);
    if (app.Create() < 0) return 4;
    app.b_show_cursor_fullscreen = 0;
    app.b_clip_cursor_fullscreen = 0;
    if (!g_game_info.b_windowed) app.SwitchFullscreen();
    if (!RunToFirstFrame(app)) return 5;
    const char done = 1;
    const bool told = write(pipe_fd, &done, 1) == 1;
    // The settings file stays as it was: the benchmark must not change the game's next start.
    _exit(told ? 0 : 6);
}
