// Start-up to the first drawn frame with the demo content: every repetition starts the game's
// own start (bench_startup_game, beside the game and its data) as a new process and times it
// from the fork to the byte it sends once its first frame is presented.
//
// Beside each start of the game, in the same run, the floor (bench_startup_floor: a window, a GL
// context, one textured quad, one swap) is started the same way, so whatever load the machine
// has weighs on both alike; `ratio` is the game's median over the floor's, and the label gives
// both medians.
//
// Four cases: SDL's own choice of audio driver (on a machine without a sound device it probes
// each sound server in turn) and the dummy driver, each with Mesa's shader cache warm and empty
// (a directory of its own, empty at each start, for the game and the floor alike: a player's
// very first start, or the first after a driver update). The game reports its phases
// (PELLOVAR_STARTUP_PHASES), and each phase's share of the game's median start is a counter:
// exec (to main: loading and linking), probe (SDL video, the hidden window and its GL context,
// the floor's own work), create (the loading text, the global objects and the device), step (the
// first frame's logic: the start script and the zone), render (its drawing, where the renderer
// compiles what it draws with) and the rest (settings, messages, the present).
//
//   bench_startup [--game=DIR] [benchmark flags]   (DIR: another build's bench_startup_game
//                                                  and data, to time builds in turn)
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string g_game = PELLOVAR_GAME_DIR "/bench_startup_game";
const char* const kFloor = PELLOVAR_FLOOR_DIR "/bench_startup_floor";

enum class Audio { SdlDefault, Dummy };
enum class Cache { Warm, Empty };

// How one start is made: its audio driver and its shader cache.
struct StartSetting {
    Audio audio;
    Cache cache;
    std::string cache_dir;  // the empty cache's directory, made anew for each start
};

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// In the child, before exec.
void ApplySetting(const StartSetting& setting, bool phases, int64_t forked_at) {
    if (setting.audio == Audio::Dummy) setenv("SDL_AUDIODRIVER", "dummy", 1);
    else unsetenv("SDL_AUDIODRIVER");
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    if (setting.cache == Cache::Empty) setenv("MESA_SHADER_CACHE_DIR", setting.cache_dir.c_str(), 1);
    if (phases) {
        setenv("PELLOVAR_STARTUP_PHASES", "1", 1);
        setenv("PELLOVAR_STARTUP_SINCE", std::to_string(forked_at).c_str(), 1);
    }
}

struct StartResult {
    double seconds = -1;  // negative when the start failed
    std::string phases;   // what the game wrote on stderr
};

// From the fork to the program's byte. The program gets the pipe's descriptor as its first
// argument, then `extra` when given; with `phases`, its stderr is kept for its phase lines.
StartResult TimeOneStart(const char* program, const char* extra, StartSetting setting, bool phases) {
    StartResult result;
    if (setting.cache == Cache::Empty) {
        std::error_code ec;
        std::filesystem::remove_all(setting.cache_dir, ec);
        std::filesystem::create_directories(setting.cache_dir, ec);
    }
    int fds[2], err[2] = {-1, -1};
    if (pipe(fds) != 0) return result;
    if (phases && pipe(err) != 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    const int64_t started = MonotonicNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (phases) {
            close(err[0]);
            dup2(err[1], 2);
            close(err[1]);
        }
        ApplySetting(setting, phases, started);
        const std::string fd = std::to_string(fds[1]);
        execl(program, program, fd.c_str(), extra, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (phases) close(err[1]);
    if (pid < 0) {
        close(fds[0]);
        if (phases) close(err[0]);
        return result;
    }
    // The byte, while stderr is drained so that the game never waits on a full pipe.
    bool told = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!told && std::chrono::steady_clock::now() < deadline) {
        pollfd wait_for[2] = {{fds[0], POLLIN, 0}, {phases ? err[0] : -1, POLLIN, 0}};
        if (poll(wait_for, 2, 1000) < 0) break;
        if (wait_for[1].revents & (POLLIN | POLLHUP)) {
            char text[4096];
            const ssize_t n = read(err[0], text, sizeof text);
            if (n > 0) result.phases.append(text, size_t(n));
            else wait_for[1].fd = -1;
        }
        if (wait_for[0].revents & (POLLIN | POLLHUP)) {
            char byte = 0;
            told = read(fds[0], &byte, 1) == 1;
            if (!told) break;
        }
    }
    const double seconds = double(MonotonicNanoseconds() - started) / 1e9;
    close(fds[0]);
    if (!told) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (phases) {
        char text[4096];
        ssize_t n;
        while ((n = read(err[0], text, sizeof text)) > 0) result.phases.append(text, size_t(n));
        close(err[0]);
    }
    if (!told) std::fprintf(stderr, "bench_startup: %s did not reach its first frame (status %d)\n", program, status);
    if (told) result.seconds = seconds;
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The phases of one start, in milliseconds, from the game's "phase NAME  X ms" lines: those
// of the frames to the first drawn summed.
std::map<std::string, double> ParsePhases(const std::string& text) {
    std::map<std::string, double> ms;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("phase ", 0) != 0) continue;
        const size_t unit = line.find(" ms");
        if (unit == std::string::npos) continue;
        const size_t number = line.find_last_of(' ', unit - 1);
        const std::string name = line.substr(6, line.find_last_not_of(' ', number) - 5);
        ms[name] += std::strtod(line.c_str() + number + 1, nullptr);
    }
    return ms;
}

// The game's time is the benchmark's; the counters give both medians' ratio and each phase's
// share of the game's median.
void BM_Startup(benchmark::State& state, Audio audio, Cache cache) {
    StartSetting setting{audio, cache, (std::filesystem::temp_directory_path() / ("pellovar-bench-cache-" + std::to_string(getpid()))).string()};
    std::vector<double> game, floor;
    std::map<std::string, std::vector<double>> phases;
    for (auto _ : state) {
        const StartResult game_start = TimeOneStart(g_game.c_str(), "-windowed", setting, true);
        const StartResult floor_start = TimeOneStart(kFloor, nullptr, setting, false);
        if (game_start.seconds < 0 || floor_start.seconds < 0) {
            state.SkipWithError("a start did not reach its first frame (run under xvfb-run)");
            return;
        }
        state.SetIterationTime(game_start.seconds);
        game.push_back(game_start.seconds);
        floor.push_back(floor_start.seconds);
        std::map<std::string, double> ms = ParsePhases(game_start.phases);
        const double total = game_start.seconds * 1000;
        const double step = ms["StepFrame"], render = ms["Render"];
        const double named = ms["exec"] + ms["probe"] + ms["Create"] + step + render;
        phases["exec"].push_back(ms["exec"]);
        phases["probe"].push_back(ms["probe"]);
        phases["create"].push_back(ms["Create"]);
        phases["step"].push_back(step);
        phases["render"].push_back(render);
        phases["rest"].push_back(std::max(0.0, total - named));
    }
    if (cache == Cache::Empty) {
        std::error_code ec;
        std::filesystem::remove_all(setting.cache_dir, ec);
    }
    const double game_ms = Median(game) * 1000, floor_ms = Median(floor) * 1000;
    state.counters["ratio"] = floor_ms > 0 ? game_ms / floor_ms : 0;
    for (const char* name : {"exec", "probe", "create", "step", "render", "rest"}) {
        const double share = game_ms > 0 ? Median(phases[name]) / game_ms : 0;
        state.counters[std::string(name) + "%"] = share * 100;
    }
    char label[96];
    std::snprintf(label, sizeof label, "game %.0f ms, floor %.0f ms (medians)", game_ms, floor_ms);
    state.SetLabel(label);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Startup, warm/sdl_audio, Audio::SdlDefault, Cache::Warm)
    ->Iterations(7)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Startup, warm/dummy_audio, Audio::Dummy, Cache::Warm)
    ->Iterations(7)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Startup, empty_cache/sdl_audio, Audio::SdlDefault, Cache::Empty)
    ->Iterations(7)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Startup, empty_cache/dummy_audio, Audio::Dummy, Cache::Empty)
    ->Iterations(7)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    // --game=DIR is ours; the rest are Google Benchmark's.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--game=", 7) == 0) g_game = std::string(argv[i] + 7) + "/bench_startup_game";
        else args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
