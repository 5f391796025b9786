// Start-up to the first drawn frame with the demo content: every repetition starts the game's
// own start (bench_startup_game, beside the game and its data) as a new process and times it
// from the fork to the byte it sends once its first frame is presented.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const char* const kStarter = PELLOVAR_GAME_DIR "/bench_startup_game";

// Seconds to the first frame, or a negative number when the start failed.
double TimeOneStart() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(kStarter, kStarter, fd.c_str(), "-windowed", static_cast<char*>(nullptr));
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
    if (!told) std::fprintf(stderr, "bench_startup: the game's start failed (status %d)\n", status);
    return told ? seconds : -1;
}

void BM_Startup_Pellovar(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = TimeOneStart();
        if (seconds < 0) {
            state.SkipWithError("the game did not reach its first frame (run under xvfb-run)");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Startup_Pellovar)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
