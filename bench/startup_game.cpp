// The game's start as its entry runs it (src/game/main.cpp), up to its first frame drawn with
// the game ready and presented; then one byte on the pipe the benchmark named tells it the
// time, and the program ends without its teardown. It lives beside the game and its data,
// since the game finds its files through the executable's directory.
//
//   bench_startup_game <pipe fd> [game arguments...]
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "game/game_info.h"
#include "game/my_d3d_application.h"
#include "platform/events.h"
#include "platform/probe.h"
#include "platform/text_engine.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/input.h"
#include "shell/key_binding.h"
#include "shell/settings.h"

namespace {

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// With PELLOVAR_STARTUP_PHASES set, the milliseconds each part of the start took go to stderr
// (where the start's time goes; the benchmark's figure is the whole), beside the milliseconds of
// CPU the main thread spent in it: the rest was spent waiting (for the X server, for the
// renderer's threads).
class PhaseClock {
public:
    PhaseClock() : on_(std::getenv("PELLOVAR_STARTUP_PHASES") != nullptr) {}
    template <class F>
    auto Time(const char* phase, F&& work) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = ThreadCpuMilliseconds();
        auto result = work();
        if (on_)
            std::fprintf(stderr, "phase %-22s %7.1f ms, cpu %7.1f ms\n", phase,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                         ThreadCpuMilliseconds() - cpu_start);
        return result;
    }

    // Each step of CreateGlobalObjects, from the end of the step before.
    void StepDone(const char* step) {
        const auto now = std::chrono::steady_clock::now();
        if (on_ && step_start_)
            std::fprintf(stderr, "  step %-24s %7.1f ms\n", step,
                         std::chrono::duration<double, std::milli>(now - *step_start_).count());
        step_start_ = now;
    }
    void StartSteps() { step_start_ = std::chrono::steady_clock::now(); }

    // From the fork (PELLOVAR_STARTUP_SINCE, the benchmark's monotonic nanoseconds) to main:
    // loading and linking the program and its libraries.
    void Exec() const {
        const char* since = std::getenv("PELLOVAR_STARTUP_SINCE");
        if (!on_ || !since) return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double ms = (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - std::strtod(since, nullptr)) / 1e6;
        std::fprintf(stderr, "phase %-22s %7.1f ms\n", "exec", ms);
    }

private:
    bool on_;
    std::optional<std::chrono::steady_clock::time_point> step_start_;
};
PhaseClock g_phases;

class FirstFrameApplication : public CMyD3DApplication {
public:
    int32_t CreateGlobalObjects() override {
        on_start_step = [](const char* step) { g_phases.StepDone(step); };
        g_phases.StartSteps();
        return g_phases.Time("CreateGlobalObjects", [&] { return CMyD3DApplication::CreateGlobalObjects(); });
    }
    int32_t OnDeviceCreated() override {
        return g_phases.Time("OnDeviceCreated", [&] { return CMyD3DApplication::OnDeviceCreated(); });
    }
    int32_t OnDeviceRestored() override {
        return g_phases.Time("OnDeviceRestored", [&] { return CMyD3DApplication::OnDeviceRestored(); });
    }
    int32_t StepFrame() override { return g_phases.Time("StepFrame", [&] { return CMyD3DApplication::StepFrame(); }); }
    // The loading screen a paint draws before the game is ready does not count.
    int32_t Render() override {
        const int32_t hr = g_phases.Time("Render", [&] { return CMyD3DApplication::Render(); });
        if (b_ready) b_drawn = true;
        return hr;
    }
    intptr_t HandleWindowMessage(const platform::WindowMessage& message) override {
        return g_phases.Time(message.message == platform::kWmPaint ? "paint message" : "other message",
                             [&] { return CMyD3DApplication::HandleWindowMessage(message); });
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
        } else if (app.b_ready && g_phases.Time("frame", [&] { return app.RenderNextFrame(); }) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    g_phases.Exec();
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
    if (g_phases.Time("probe", [] { return platform::ProbeDirectXVersion(); }) < platform::kDirectXVersionRequired)
        return 3;
    platform::BeginReadingFontConfiguration();
    g_settings.Load("defaults.dat");
    AllocateFrameTimes();
    g_game_info.ParseCommandLine(command_line.c_str());
    app.SetPreferredMode(true, 800, 600, platform::Format::X8R8G8B8);
    if (g_phases.Time("Create", [&] { return app.Create(); }) < 0) return 4;
    app.b_show_cursor_fullscreen = 0;
    app.b_clip_cursor_fullscreen = 0;
    if (!g_game_info.b_windowed) app.SwitchFullscreen();
    if (!g_phases.Time("to the first frame", [&] { return RunToFirstFrame(app); })) return 5;
    const char done = 1;
    const bool told = write(pipe_fd, &done, 1) == 1;
    // The settings file stays as it was: the benchmark must not change the game's next start.
    _exit(told ? 0 : 6);
}
