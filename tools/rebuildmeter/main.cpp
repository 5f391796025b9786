// The game as its entry starts it, windowed, driven through device rebuilds while its resident
// memory is read: the intro is answered with Enter so the first lawn's zone loads, then every
// cycle opens the "Select Device" dialog (the F2 command) and works it with keys sent through
// the X server's XTest keyboard, as a player would, with frames drawn between cycles.
//
//   pellovar_rebuildmeter SCENARIO CYCLES [FRAMES]
//
// SCENARIO: "fullscreen" (OK on a full-screen mode, then Alt+Enter back into the window),
// "windowed" (OK on the window again, with the dialog's view stood in for: see OkOnTheWindow),
// "cancel" (the dialog opened and closed with Escape) or "frames" (no dialog, only the frames:
// what the game grows by itself). FRAMES are drawn after each cycle (default 60; the full-screen
// cycle draws them in full screen too). After the warm-up and after cycles 1, 5, 20, 50, 100, ...
// up to CYCLES one line per reading goes to stdout: "cycle,kind,kb", the kinds being VmRSS, the
// main heap's bytes in use, its size and its blocks mapped apart (mallinfo2: the main arena and
// the mapped blocks, not the threads' arenas), and where the resident memory lies (as
// tools/soak's SOAK_SMAPS).
// It lives beside the game and its data, which it finds through its own directory.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "game/game_main.h"
#include "game/my_d3d_application.h"
#include "platform/events.h"
#include "platform/probe.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/device_dialog_model.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "support/x_keyboard.h"
#include "world/map.h"

namespace {

// X keysyms of the keys sent.
constexpr unsigned long kXkReturn = 0xff0d, kXkEscape = 0xff1b, kXkUp = 0xff52, kXkDown = 0xff54,
                        kXkAltL = 0xffe9, kXkF = 'f';

// One press of the dialog's script: the key, with Alt held around it or not.
struct Press {
    unsigned long keysym;
    bool alt;
};

// A game that counts its device creations and, while the dialog is open (its backdrop draws the
// game each dialog frame), sends the next press of a script every few frames.
class MeteredGame : public CMyD3DApplication {
public:
    explicit MeteredGame(XTestKeyboard& keys) : keys_(keys) {}

    int32_t OnDeviceCreated() override {
        ++devices_created;
        return CMyD3DApplication::OnDeviceCreated();
    }
    int32_t Render() override {
        if (in_dialog_) Script();
        else if (b_ready) ++frames_drawn;
        return CMyD3DApplication::Render();
    }

    // Opens the dialog as F2 does and works it with the presses; false when it would not close.
    bool Dialog(std::vector<Press> presses) {
        script_ = std::move(presses);
        next_ = 0;
        dialog_frames_ = 0;
        in_dialog_ = true;
        HandleWindowMessage({platform::kWmCommand, kCmdConfigDisplay, 0});
        in_dialog_ = false;
        keys_.ReleaseAll();
        return next_ >= script_.size() && !QuitRequested() && !Closed();
    }

    // The F2 command with a dialog that ends with OK on the window again. A display of one mode,
    // one device and no multisampling (Xvfb's) gives the dialog no windowed change to make, so
    // this stands in for the view: from its OK on, the path is the dialog's.
    bool OkOnTheWindow() {
        SetDeviceDialogRunner([](CDeviceDialogModel&, uint32_t*) { return true; });
        HandleWindowMessage({platform::kWmCommand, kCmdConfigDisplay, 0});
        SetDeviceDialogRunner(nullptr);
        return !QuitRequested() && !Closed();
    }

    int devices_created = 0;
    long frames_drawn = 0;

private:
    static constexpr int kFramesPerPress = 4;
    static constexpr int kGiveUpFrames = 2000;

    void Script() {
        ++dialog_frames_;
        if (dialog_frames_ % kFramesPerPress != 0) return;
        if (next_ < script_.size()) {
            Tap(script_[next_++]);
        } else if (dialog_frames_ > kGiveUpFrames) {
            // The dialog did not take the script: close it, and the caller reports the failure.
            Tap({kXkEscape, false});
            script_.push_back({kXkEscape, false});
        }
    }
    void Tap(const Press& press) {
        if (press.alt) keys_.Hold(kXkAltL, true);
        keys_.Hold(press.keysym, true);
        keys_.Hold(press.keysym, false);
        if (press.alt) keys_.Hold(kXkAltL, false);
    }

    XTestKeyboard& keys_;
    std::vector<Press> script_;
    size_t next_ = 0;
    int dialog_frames_ = 0;
    bool in_dialog_ = false;
};

// The shell's message loop for `frames` frames drawn; false when the game ended meanwhile.
bool DrawFrames(MeteredGame& game, long frames) {
    using namespace platform;
    const long until = game.frames_drawn + frames;
    while (game.frames_drawn < until) {
        if (game.QuitRequested() || game.Closed()) return false;
        WindowMessage message;
        if (EventPump::Peek(&message)) {
            if (message.message == kWmQuit) return false;
            EventPump::Translate(message);
            game.HandleWindowMessage(message);
        } else if (game.b_active && game.b_ready) {
            if (game.RenderNextFrame() < 0) return false;
        } else {
            usleep(1000);
        }
    }
    return true;
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return -1;
}

// Resident kB per kind of mapping, by tools/soak's rules: the heap, thread arenas (a writable
// anonymous map on a 64 MB boundary), anonymous code, other anonymous maps, each file by name.
std::map<std::string, long> SmapsKinds() {
    std::map<std::string, long> kinds;
    std::ifstream smaps("/proc/self/smaps");
    std::string line, kind;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range;
        const size_t dash = range.find('-');
        if (dash != std::string::npos && dash > 0 && range.find(':') == std::string::npos) {
            fields >> perms >> offset >> device >> inode;
            std::getline(fields, path);
            path.erase(0, path.find_first_not_of(' '));
            const std::string start = range.substr(0, dash);
            if (path == "[heap]" || path == "[stack]" || path == "[vdso]" || path == "[vvar]") kind = path;
            else if (!path.empty() && path[0] == '/') kind = "file " + path.substr(path.rfind('/') + 1);
            else if (perms.find('x') != std::string::npos) kind = "anon code";
            else if (perms.compare(0, 2, "rw") == 0 && start.size() > 7 && start.substr(start.size() - 6) == "000000" &&
                     std::strchr("048c", start[start.size() - 7]))
                kind = "anon arena";
            else kind = "anon other";
        } else if (range == "Rss:") {
            long kb = 0;
            fields >> kb;
            kinds[kind] += kb;
        }
    }
    return kinds;
}

void Report(const char* cycle) {
    std::printf("%s,VmRSS,%ld\n", cycle, StatusKb("VmRSS"));
    const struct mallinfo2 heap = mallinfo2();
    std::printf("%s,heap in use,%zu\n", cycle, (heap.uordblks + heap.hblkhd) / 1024);
    std::printf("%s,heap size,%zu\n", cycle, (heap.arena + heap.hblkhd) / 1024);
    // The part of the heap's size that is blocks of their own (mapped apart, "anon other").
    std::printf("%s,heap mapped,%zu\n", cycle, heap.hblkhd / 1024);
    for (const auto& [kind, kb] : SmapsKinds())
        if (kb > 0) std::printf("%s,%s,%ld\n", cycle, kind.c_str(), kb);
    std::fflush(stdout);
}

// Steps through the mode list from the working mode to `target` (the list takes Up and Down
// once Alt+F has chosen full screen).
void StepsTo(std::vector<Press>* presses, int from, int target) {
    for (int i = from; i < target; ++i) presses->push_back({kXkDown, false});
    for (int i = from; i > target; --i) presses->push_back({kXkUp, false});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pellovar_rebuildmeter fullscreen|windowed|cancel|frames CYCLES [FRAMES]\n");
        return 2;
    }
    const std::string scenario = argv[1];
    const int cycles = std::atoi(argv[2]);
    const long frames = argc > 3 ? std::atol(argv[3]) : 60;
    if ((scenario != "fullscreen" && scenario != "windowed" && scenario != "cancel" && scenario != "frames") ||
        cycles < 1 || frames < 1) {
        std::fprintf(stderr, "pellovar_rebuildmeter: bad arguments\n");
        return 2;
    }
    const char* x_display = std::getenv("DISPLAY");
    XTestKeyboard keys(x_display ? x_display : "");
    if (!keys.Ok()) {
        std::fprintf(stderr, "pellovar_rebuildmeter: no XTest keyboard on the display\n");
        return 3;
    }

    MeteredGame game(keys);
    g_app.p_input = &g_input;
    BindEntryKeys(g_input);
    ChdirToExeDir();
    if (platform::ProbeDirectXVersion() < platform::kDirectXVersionRequired) return 3;
    if (CreateGame(game, "-WINDOWED") < 0) return 4;

    // The intro waits for Enter; the first lawn's zone and its mower come after it.
    if (!DrawFrames(game, 30)) return 5;
    keys.Hold(kXkReturn, true);
    for (int i = 0; i < 600 && !(g_map.TilesAcross() > 1 && g_thing_list.FindByName("Player")); ++i)
        if (!DrawFrames(game, 1)) return 5;
    keys.Hold(kXkReturn, false);
    if (!(g_map.TilesAcross() > 1 && g_thing_list.FindByName("Player"))) {
        std::fprintf(stderr, "pellovar_rebuildmeter: the zone did not load\n");
        return 6;
    }
    // Whatever loads on the first frames of the lawn, and one cycle's first-time work, before
    // the readings start.
    if (!DrawFrames(game, 300)) return 5;
    Report("0");

    // The modes of the device the dialog starts on, to pick a full-screen one: 1024x768 when the
    // display has it, else the largest.
    const DeviceTypeEntry& device = game.adapters[game.i_adapter].devices[game.adapters[game.i_adapter].i_current_device];
    int target = 0;
    for (size_t i = 0; i < device.modes.size(); ++i) {
        const DisplayModeEntry& mode = device.modes[i];
        if (mode.i_width * mode.i_height > device.modes[size_t(target)].i_width * device.modes[size_t(target)].i_height)
            target = int(i);
        if (mode.i_width == 1024 && mode.i_height == 768 && mode.format == device.modes[size_t(target)].format) {
            target = int(i);
            break;
        }
    }
    int next_report = 1;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const int created = game.devices_created;
        bool ok = true;
        if (scenario == "fullscreen") {
            const DeviceTypeEntry& now = game.adapters[game.i_adapter].devices[game.adapters[game.i_adapter].i_current_device];
            std::vector<Press> presses{{kXkF, true}};
            StepsTo(&presses, int(now.i_current_mode), target);
            presses.push_back({kXkReturn, false});
            ok = game.Dialog(presses) && game.devices_created == created + 1 && !game.b_windowed;
            ok = ok && DrawFrames(game, frames);
            game.HandleWindowMessage({platform::kWmCommand, kCmdToggleFullscreen, 0});
            ok = ok && game.b_windowed;
        } else if (scenario == "windowed") {
            ok = game.OkOnTheWindow() && game.devices_created == created + 1 && game.b_windowed;
        } else if (scenario == "cancel") {
            ok = game.Dialog({{kXkEscape, false}}) && game.devices_created == created;
        }
        if (!ok) {
            std::fprintf(stderr, "pellovar_rebuildmeter: cycle %d did not go as scripted (%d devices made, %s)\n",
                         cycle, game.devices_created - created, game.b_windowed ? "windowed" : "full screen");
            return 8;
        }
        if (!DrawFrames(game, frames)) return 5;
        if (cycle == next_report || cycle == cycles) {
            Report(std::to_string(cycle).c_str());
            next_report = next_report == 1 ? 5 : next_report == 5 ? 20 : next_report == 20 ? 50 : next_report * 2;
        }
    }
    std::fprintf(stderr, "pellovar_rebuildmeter: %d cycles, %d devices made, %ld frames drawn\n", cycles,
                 game.devices_created, game.frames_drawn);
    // The game's own teardown (it saves its settings into the copy of the game it runs from).
    game.Close();
    FreeFrameTimes();
    return 0;
}
