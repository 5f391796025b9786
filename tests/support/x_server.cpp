#include "support/x_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

PrivateXServer::PrivateXServer(const std::string& screen, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"Xvfb", "-displayfd", "", "-screen", "0", screen, "-nolisten", "tcp"};
    args.insert(args.end(), options.begin(), options.end());
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // The server goes with the test process, also when that is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // No -noreset: the server resets when its last client leaves, as X servers do.
        args[2] = std::to_string(fds[1]);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    pollfd wait{fds[0], POLLIN, 0};
    while (poll(&wait, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

std::string ProcessVideoDisplay() {
    // Both live as long as SDL video, which keeps its display for the rest of the process.
    static std::unique_ptr<PrivateXServer> server;
    static std::string video_display;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        server = std::make_unique<PrivateXServer>();
        video_display = server->Started() ? server->Display() : std::string();
    } else if (video_display.empty()) {
        const char* display = std::getenv("DISPLAY");
        video_display = display ? display : "";
    }
    return video_display;
}
