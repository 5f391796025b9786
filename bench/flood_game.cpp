// The game as its entry starts it, windowed, through its own message loop, with the frames it
// draws timed (the time from one frame's drawing to the next: what the loop did between them
// counts), and keys pressed through the X server's XTest keyboard as a player presses them.
// It lives beside the game and its data, which it finds through its own directory; bench_flood
// runs it and reads what it prints.
//
//   bench_flood_game season|altenter
//
// season: the start menu's new game and the opening dialog answered with Enter, the first lawn loaded, then 600 frames of the
// mower driven forward on it; the longest of those frames.
// altenter: while the opening dialog waits, 61 presses of Alt+Enter at once (as a held key's
// repeats pile up behind a slow frame) and then Enter; the longest frame from the presses until
// the dialog has taken its answer and the game is back in its window (the display refused full
// screen), and the seconds that took.
//
// Prints "longest_frame_ms X", "frames N" and, for altenter, "answered_after_s X", then ends
// without its teardown (the game's settings stay as they were).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_info.h"
#include "game/game_main.h"
#include "game/my_d3d_application.h"
#include "platform/probe.h"
#include "scene/thing_list.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "support/x_keyboard.h"
#include "world/map.h"

namespace {

constexpr unsigned long kXkReturn = 0xff0d, kXkUp = 0xff52, kXkAltL = 0xffe9;
constexpr int kPresses = 61;
constexpr int kSeasonFrames = 600;
// Frames drawn on the lawn before the season's frames are timed: what loads on its first frames.
constexpr int kWarmUpFrames = 100;
// A case that has not ended after this many frames reports that it failed.
constexpr long kGiveUpFrames = 20000;

using Clock = std::chrono::steady_clock;

class TimedGame : public CMyD3DApplication {
public:
    TimedGame(XTestKeyboard& keys, bool flood) : keys_(keys), flood_(flood) {}

    int32_t Render() override {
        const auto now = Clock::now();
        if (timing_) {
            longest_ms_ = std::max(longest_ms_, std::chrono::duration<double, std::milli>(now - last_).count());
            ++timed_frames_;
        }
        if (b_ready && ++frames_ > kGiveUpFrames) End(false);
        if (b_ready) Drive(now);
        // From here: the keys this program sent are not the game's time.
        last_ = Clock::now();
        return CMyD3DApplication::Render();
    }

private:
    enum class Phase { ToOpening, Answering, ToLawn, WarmingUp, Driving };

    void Drive(Clock::time_point now) {
        switch (phase_) {
            case Phase::ToOpening:
                // Where mods are installed the start menu comes first: its first choice, a new
                // game, is Enter.
                if (!menu_answered_ && g_thing_list.FindByName("Start")) {
                    Tap(kXkReturn);
                    menu_answered_ = true;
                }
                // The opening dialog has been shown for a few frames and waits for Enter.
                if (!g_thing_list.FindByName("Intro") || ++opening_frames_ < 30) return;
                // Each a press of its own at a time of its own (SDL takes a press at the very
                // moment of the same key's release for a repeat), all before the next frame.
                if (flood_) {
                    keys_.Hold(kXkAltL, true);
                    for (int press = 0; press < kPresses; ++press) Tap(kXkReturn);
                    keys_.Hold(kXkAltL, false);
                }
                Tap(kXkReturn);
                pressed_ = Clock::now();
                timing_ = flood_;
                phase_ = Phase::Answering;
                return;
            case Phase::Answering:
                // The flood's end: the dialog answered and the game back in its window.
                if (g_thing_list.FindByName("Intro") || (flood_ && !b_windowed)) return;
                if (flood_) {
                    answered_after_s_ = std::chrono::duration<double>(now - pressed_).count();
                    End(true);
                }
                phase_ = Phase::ToLawn;
                return;
            case Phase::ToLawn:
                if (g_map.TilesAcross() > 1 && g_thing_list.FindByName("Player")) phase_ = Phase::WarmingUp;
                return;
            case Phase::WarmingUp:
                if (++warm_up_frames_ < kWarmUpFrames) return;
                keys_.Hold(kXkUp, true);
                keys_.Sync();
                timing_ = true;
                phase_ = Phase::Driving;
                return;
            case Phase::Driving:
                if (timed_frames_ >= kSeasonFrames) End(true);
                return;
        }
    }

    void Tap(unsigned long keysym) {
        keys_.Hold(keysym, true);
        keys_.Hold(keysym, false);
        keys_.Sync();
        usleep(2000);
    }

    [[noreturn]] void End(bool done) {
        keys_.ReleaseAll();
        if (done) {
            std::printf("longest_frame_ms %.3f\nframes %ld\n", longest_ms_, timed_frames_);
            if (flood_) std::printf("answered_after_s %.3f\n", answered_after_s_);
        }
        std::fflush(stdout);
        _exit(done ? 0 : 7);
    }

    XTestKeyboard& keys_;
    const bool flood_;
    Phase phase_ = Phase::ToOpening;
    Clock::time_point last_ = Clock::now();
    Clock::time_point pressed_;
    bool timing_ = false;
    double longest_ms_ = 0;
    double answered_after_s_ = 0;
    long timed_frames_ = 0;
    long frames_ = 0;
    int opening_frames_ = 0;
    bool menu_answered_ = false;
    int warm_up_frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "season") != 0 && std::strcmp(argv[1], "altenter") != 0)) {
        std::fprintf(stderr, "usage: bench_flood_game season|altenter\n");
        return 2;
    }
    const char* x_display = std::getenv("DISPLAY");
    XTestKeyboard keys(x_display ? x_display : "");
    if (!keys.Ok()) {
        std::fprintf(stderr, "bench_flood_game: no XTest keyboard on the display\n");
        return 3;
    }
    TimedGame game(keys, std::strcmp(argv[1], "altenter") == 0);
    g_app.p_input = &g_input;
    BindEntryKeys(g_input);
    ChdirToExeDir();
    if (platform::ProbeDirectXVersion() < platform::kDirectXVersionRequired) return 3;
    if (CreateGame(game, "-WINDOWED") < 0) return 4;
    game.Run();
    // The loop ended before the case did (the game quit).
    return 5;
}
