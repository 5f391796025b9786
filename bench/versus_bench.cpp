// The game's frame and particle scenes against the same scenes in the peer engine, in one run:
// bench_scene and bench_peer each set up the scene as their own benchmark does (serving it, see
// frame_server.h), then draw blocks of frames in turn, the first of each pair alternating, so
// that whatever load the machine has weighs on both alike. Each repetition draws 600 frames in
// each engine at 800 x 600 from a scene set up anew, as BM_ZoneFrame_* and BM_ZoneParticles_*
// do; the repetitions of a scene share its two server processes, as theirs share one process,
// after one untimed repetition.
//
// The time is the game's per frame; `ratio` is the game's time over the peer's for the same
// number of frames, `peer_ms` the peer's time per frame.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_server.h"

namespace {

const char* const kGame = PELLOVAR_BENCH_SCENE;
const char* const kPeer = PELLOVAR_BENCH_PEER;
constexpr int kBlocks = 12;
constexpr int kFramesPerBlock = 50;

// A scene served by another process, over two pipes.
class SceneServer {
public:
    SceneServer(const char* program, const char* scene) {
        // A server that dies must fail the benchmark, not end it with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        // Close-on-exec, so that the second server does not hold the first one's input open.
        int commands[2], results[2];
        if (pipe2(commands, O_CLOEXEC) != 0) return;
        if (pipe2(results, O_CLOEXEC) != 0) {
            CloseBoth(commands);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            fcntl(commands[0], F_SETFD, 0);
            fcntl(results[1], F_SETFD, 0);
            // The table on stdout is ours: whatever the server prints goes to stderr.
            dup2(2, 1);
            const std::string in = std::to_string(commands[0]), out = std::to_string(results[1]);
            execl(program, program, "--serve", scene, in.c_str(), out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(commands[0]);
        close(results[1]);
        commands_ = commands[1];
        results_ = results[0];
        alive_ = pid_ > 0;
    }
    ~SceneServer() {
        // End of input ends a server; one that failed is killed.
        if (commands_ >= 0) close(commands_);
        if (results_ >= 0) close(results_);
        if (pid_ <= 0) return;
        if (!alive_) kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    SceneServer(const SceneServer&) = delete;
    SceneServer& operator=(const SceneServer&) = delete;

    // Sets the scene up anew (false when the server failed).
    bool NewScene() {
        std::string line;
        alive_ = alive_ && bench::WriteLine(commands_, "scene") && bench::ReadLine(results_, &line) && line == "ready";
        return alive_;
    }
    // The wall time of `frames` frames, or a negative number when the server failed.
    double Draw(int frames) {
        std::string line;
        if (!alive_ || !bench::WriteLine(commands_, std::to_string(frames)) || !bench::ReadLine(results_, &line)) {
            alive_ = false;
            return -1;
        }
        return std::atof(line.c_str());
    }

private:
    static void CloseBoth(int fds[2]) {
        close(fds[0]);
        close(fds[1]);
    }
    pid_t pid_ = -1;
    int commands_ = -1, results_ = -1;
    bool alive_ = false;
};

// The two servers of a scene, started once for all its repetitions.
struct ScenePair {
    explicit ScenePair(const char* scene) : game(kGame, scene), peer(kPeer, scene) {
        // The peer draws the first scene of its process several times slower than later ones
        // (the time goes to copies inside the GL driver, from its draws out of client memory),
        // which its own benchmark shows as a first repetition far off the others. Both draw one
        // repetition untimed first, so that every timed one is of a scene as it goes on.
        if (!game.NewScene() || !peer.NewScene()) return;
        for (int k = 0; k < kBlocks; ++k) {
            game.Draw(kFramesPerBlock);
            peer.Draw(kFramesPerBlock);
        }
    }
    SceneServer game, peer;
};

void RunVersus(benchmark::State& state, ScenePair& pair) {
    SceneServer& game = pair.game;
    SceneServer& peer = pair.peer;
    // Each repetition sets both scenes up anew, as their own benchmarks do: one after the other,
    // so that neither set-up (the peer's fills its particles for two seconds of the clock)
    // shares the machine with the other.
    if (!game.NewScene() || !peer.NewScene()) {
        state.SkipWithError("a scene server did not set its scene up (run under xvfb-run)");
        return;
    }
    double game_seconds = 0, peer_seconds = 0;
    int block = 0;
    for (auto _ : state) {
        const bool game_first = block++ % 2 == 0;
        const double first = (game_first ? game : peer).Draw(kFramesPerBlock);
        const double second = (game_first ? peer : game).Draw(kFramesPerBlock);
        if (first < 0 || second < 0) {
            state.SkipWithError("a scene server stopped");
            return;
        }
        const double game_block = game_first ? first : second;
        state.SetIterationTime(game_block / kFramesPerBlock);
        game_seconds += game_block;
        peer_seconds += game_first ? second : first;
    }
    state.counters["ratio"] = peer_seconds > 0 ? game_seconds / peer_seconds : 0;
    state.counters["peer_ms"] = peer_seconds * 1000 / (double(kBlocks) * kFramesPerBlock);
}

void BM_ZoneFrame_Versus(benchmark::State& state) {
    static ScenePair pair("frame");
    RunVersus(state, pair);
}
BENCHMARK(BM_ZoneFrame_Versus)->Iterations(kBlocks)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ZoneParticles_Versus(benchmark::State& state) {
    static ScenePair pair("particles");
    RunVersus(state, pair);
}
BENCHMARK(BM_ZoneParticles_Versus)->Iterations(kBlocks)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
