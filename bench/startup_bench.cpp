// Start-up to the first drawn frame with the demo content: every repetition starts the game's
// own start (bench_startup_game, beside the game and its data) as a new process and times it
// from the fork to the byte it sends once its first frame is presented.
//
// Beside each start of the game, in the same run, the floor (bench_startup_floor: a window, a GL
// context, one textured quad, one swap) is started the same way, so whatever load the machine
// has weighs on both alike; `ratio` is the game's median over the floor's, and the label gives
// both medians.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kGame = PELLOVAR_GAME_DIR "/bench_startup_game";
const char* const kFloor = PELLOVAR_FLOOR_DIR "/bench_startup_floor";

// Seconds from the fork to the program's byte, or a negative number when the start failed. The
// program gets the pipe's descriptor as its first argument, then `extra` when given.
double TimeOneStart(const char* program, const char* extra) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(program, program, fd.c_str(), extra, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    pollfd wait_for{fds[0], POLLIN, 0};
    char byte = 0;
    const bool told = poll(&wait_for, 1, 60000) == 1 && read(fds[0], &byte, 1) == 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fds[0]);
    if (!told) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!told) std::fprintf(stderr, "bench_startup: %s did not reach its first frame (status %d)\n", program, status);
    return told ? seconds : -1;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The time is the game's; the counters give the medians of both and their ratio.
void BM_Startup_Pellovar(benchmark::State& state) {
    std::vector<double> game, floor;
    for (auto _ : state) {
        const double game_seconds = TimeOneStart(kGame, "-windowed");
        const double floor_seconds = TimeOneStart(kFloor, nullptr);
        if (game_seconds < 0 || floor_seconds < 0) {
            state.SkipWithError("a start did not reach its first frame (run under xvfb-run)");
            return;
        }
        state.SetIterationTime(game_seconds);
        game.push_back(game_seconds);
        floor.push_back(floor_seconds);
    }
    const double game_ms = Median(game) * 1000, floor_ms = Median(floor) * 1000;
    state.counters["ratio"] = floor_ms > 0 ? game_ms / floor_ms : 0;
    char label[96];
    std::snprintf(label, sizeof label, "game %.0f ms, floor %.0f ms (medians)", game_ms, floor_ms);
    state.SetLabel(label);
}
BENCHMARK(BM_Startup_Pellovar)->Iterations(7)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
