#pragma once
// A scene's frames on request, for bench_versus, which runs the game's and the peer's scene in
// two such processes and asks them for blocks of frames in turn, so that whatever load the
// machine has weighs on both alike. Header-only and C++17, since the peer builds as C++17.
//
// The protocol, over two pipes: the line "scene\n" sets the scene up anew (and warms it up),
// answered with "ready\n"; each line "<frames>\n" then runs that many frames, answered with the
// line "<seconds>\n" of wall time they took. End of input ends the server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace bench {

// The arguments that ask for a server: `--serve <scene> <command fd> <result fd>`.
struct ServeRequest {
    std::string scene;  // "frame" or "particles"
    int command_fd = -1, result_fd = -1;
};

inline bool ParseServeRequest(int argc, char** argv, ServeRequest* out) {
    if (argc != 5 || std::strcmp(argv[1], "--serve") != 0) return false;
    out->scene = argv[2];
    out->command_fd = std::atoi(argv[3]);
    out->result_fd = std::atoi(argv[4]);
    return out->command_fd > 2 && out->result_fd > 2;
}

inline bool WriteLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    return write(fd, text.data(), text.size()) == ssize_t(text.size());
}

// One line without its '\n'; false at end of input.
inline bool ReadLine(int fd, std::string* line) {
    line->clear();
    char c = 0;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        *line += c;
    }
    return false;
}

// Serves a scene until the commands end. `make_scene()` sets the scene up anew, as its benchmark
// does for each repetition, and returns what draws one whole frame of it (shown); the previous
// scene is gone before the next is made. `hold(true)` is called before each wait for a command
// and `hold(false)` after it, so that a scene whose animation follows the wall clock can stop
// its clock while the other one draws.
template <typename MakeScene, typename Hold>
int ServeFrames(const ServeRequest& request, MakeScene&& make_scene, Hold&& hold) {
    decltype(make_scene()) frame;
    std::string line;
    for (;;) {
        hold(true);
        const bool more = ReadLine(request.command_fd, &line);
        hold(false);
        if (!more) break;
        if (line == "scene") {
            frame = nullptr;
            frame = make_scene();
            if (!frame || !WriteLine(request.result_fd, "ready")) return 1;
            continue;
        }
        if (!frame) return 1;
        const int frames = std::atoi(line.c_str());
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < frames; ++k) frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char text[64];
        std::snprintf(text, sizeof text, "%.9f", seconds);
        if (!WriteLine(request.result_fd, text)) return 1;
    }
    return 0;
}

// A scene benchmark's main: the server of its scene when asked for one, else its benchmarks.
template <typename Serve>
int ServeOrBenchmark(int argc, char** argv, Serve&& serve) {
    ServeRequest request;
    if (ParseServeRequest(argc, argv, &request)) return serve(request);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
