#include "support/game_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

pid_t StartGameProcess(const std::vector<std::string>& args, const std::string& audio_file) {
    return StartGameProcessFrom(PELLOVAR_GAME_EXE, args, audio_file);
}

pid_t StartGameProcessFrom(const std::string& exe, const std::vector<std::string>& args,
                           const std::string& audio_file) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("PELLOVAR_MESSAGEBOX", "log", 1);
        setenv("PELLOVAR_NO_BROWSER", "1", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

bool WaitForExit(pid_t pid, int seconds, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
