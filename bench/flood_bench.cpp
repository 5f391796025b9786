// The worst frame of the real game while Alt+Enter is pressed over and over on a display that
// refuses full screen (Xvfb has no window manager to make a window full screen), beside a frame
// of the bundled season's first lawn as the mower drives on it. Each repetition starts the
// game's own loop (bench_flood_game, beside the game and its data) as a new process; the
// counters give its longest frame, the seconds until the opening dialog had its answer (the
// flood), its peak resident memory and the lines it wrote (every log line goes to stderr too).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

const char* const kGame = PELLOVAR_GAME_DIR "/bench_flood_game";
constexpr int kGiveUpSeconds = 600;

struct Run {
    bool ok = false;
    std::map<std::string, double> figures;
    long lines = 0;
    double peak_rss_mib = 0;
};

// Starts the program on the case and reads its figures (stdout) and its lines (stderr).
Run RunCase(const char* which) {
    Run run;
    int out[2], err[2];
    if (pipe(out) != 0) return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        execl(kGame, kGame, which, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string output;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_pipes = 2;
    while (open_pipes > 0 && std::chrono::steady_clock::now() < end) {
        if (poll(fds, 2, 1000) <= 0) continue;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
            char chunk[8192];
            const ssize_t n = read(fd.fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(fd.fd);
                fd.fd = -1;
                --open_pipes;
                continue;
            }
            if (fd.fd == out[0]) output.append(chunk, size_t(n));
            else
                for (ssize_t i = 0; i < n; ++i) run.lines += chunk[i] == '\n';
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    if (open_pipes > 0) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peak_rss_mib = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) std::fprintf(stderr, "bench_flood: %s %s ended with status %d\n", kGame, which, status);
    std::istringstream lines(output);
    std::string name;
    double value = 0;
    while (lines >> name >> value) run.figures[name] = value;
    return run;
}

void Report(benchmark::State& state, const char* which) {
    Run run;
    for (auto _ : state) {
        run = RunCase(which);
        if (!run.ok) {
            state.SkipWithError("the game did not get through the case (run under xvfb-run)");
            return;
        }
        state.SetIterationTime(run.figures["longest_frame_ms"] / 1000.0);
    }
    for (const auto& [name, value] : run.figures) state.counters[name] = value;
    state.counters["peak_rss_MiB"] = run.peak_rss_mib;
    state.counters["lines"] = double(run.lines);
}

void BM_SeasonFrame(benchmark::State& state) { Report(state, "season"); }
void BM_AltEnterFlood(benchmark::State& state) { Report(state, "altenter"); }

}  // namespace

BENCHMARK(BM_SeasonFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AltEnterFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
