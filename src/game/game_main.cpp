// The game from its command line to the end of its message loop: probes the platform, reads the
// command line, opens the window and runs the message loop.
#include "game/game_main.h"

#include <string>

#include "game/game_info.h"
#include "game/my_d3d_application.h"
#include "platform/address_space.h"
#include "platform/display_loss.h"
#include "platform/message_box.h"
#include "platform/probe.h"
#include "platform/process_signals.h"
#include "platform/text_engine.h"
#include "platform/url.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "shell/log.h"
#include "shell/settings.h"

namespace {

// Where the message box below sends the player when the system cannot run the game.
constexpr const char* kPlatformHelpAddress = "www.libsdl.org/";

// The process ends inside Xlib, past the release of the global objects that saves the settings
// on every other way out.
void EndWithoutDisplay(const char* display_name) {
    LogError("The display %s went away; the game ends.", display_name);
    g_settings.Save("defaults.dat");
}

// Before anything starts a thread or maps a library: what follows would crash or hang in the GL
// driver where the address space runs out.
bool AddressSpaceSuffices() {
    const platform::AddressSpaceFit fit = platform::FitHeapToAddressSpace();
    if (fit.Enough()) return true;
    LogError("The game needs %llu MB of address space here, and its limit (ulimit -v) is %llu MB; it cannot start.",
             static_cast<unsigned long long>(fit.need_bytes >> 20), static_cast<unsigned long long>(fit.limit_bytes >> 20));
    return false;
}

}  // namespace

int GameMain(const char* command_line) {
    platform::InstallProcessSignals();
    if (!AddressSpaceSuffices()) return 1;
    platform::SetDisplayLostHandler(EndWithoutDisplay);
    CMyD3DApplication app;
    g_app.p_input = &g_input;
    BindEntryKeys(g_input);
    ChdirToExeDir();
    ConfineToExeDir();

    if (platform::ProbeDirectXVersion() < platform::kDirectXVersionRequired) {
        const platform::MessageBoxAnswer answer = platform::ShowMessageBox(
            "DirectX version from the 70's detected",
            "Small problem.  You need to install version 8.1b or newer of DirectX to run this game.\n\n"
            "Would you like to open Microsoft's Directx download page now?",
            platform::MessageBoxButtons::OkCancel, platform::MessageBoxIcon::Warning);
        if (answer == platform::MessageBoxAnswer::Ok) {
            WriteInternetShortcut(kPlatformHelpAddress);
            const int result = platform::OpenUrl(std::string("http://") + kPlatformHelpAddress);
            ShowShellExecuteError(nullptr, result, "temp.url", kPlatformHelpAddress);
        }
        // The game did not start, whatever the player answered: a failure to whoever ran it.
        return 1;
    }
    // The loading text's font needs fontconfig's configuration, read while the window is made
    // and shown. Not during the probe: a second thread then slows the GL driver's loading by
    // more than it saves.
    platform::BeginReadingFontConfiguration();

    if (CreateGame(app, command_line) < 0) {
        // The error box has been shown and asked to quit; the loop releases what was created.
        app.Run();
        FreeFrameTimes();
        return 1;
    }
    if (!g_game_info.b_windowed) app.SwitchFullscreen();
    return app.Run();
}

int CreateGame(CMyD3DApplication& app, const char* command_line) {
    g_settings.Load("defaults.dat");
    AllocateFrameTimes();
    g_game_info.ParseCommandLine(command_line);
    app.SetPreferredMode(true, 800, 600, platform::Format::X8R8G8B8);
    const int created = app.Create();
    if (created < 0) return created;
    app.b_show_cursor_fullscreen = 0;
    app.b_clip_cursor_fullscreen = 0;
    return created;
}
