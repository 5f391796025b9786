/*
 * Starts the game as a forked child with its environment and signals set up for a test, waits for
 * it against a deadline, and reads its peak memory from /proc. StartGameProcessFrom builds argv
 * and parses the env changes in the parent, so after fork the child only sets variables, resets
 * signals, redirects output and calls execv. When execv fails, the child ends with status 127.
 * WaitForExit reaps the child once it reports it ended.
 */
#include "support/game_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

pid_t StartGameProcess(const std::vector<std::string>& args, const std::string& audio_file) {
    return StartGameProcessFrom(PELLOVAR_GAME_EXE, args, audio_file);
}

pid_t StartGameProcessFrom(const std::string& exe, const std::vector<std::string>& args,
                           const std::string& audio_file, const std::vector<std::string>& env,
                           int output_fd, const std::vector<int>& ignored_signals) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Split before the fork: the child only calls setenv and unsetenv.
    std::vector<std::pair<std::string, std::string>> changes;
    // Each entry is split at its first '='; "NAME" alone gets an empty value, and the child tells
    // it apart from "NAME=" by looking at env again, so "A=" sets A to empty while "A" removes it.
    for (const std::string& change : env) {
        const size_t equals = change.find('=');
        changes.emplace_back(change.substr(0, equals), equals == std::string::npos ? "" : change.substr(equals + 1));
    }
    // The parent gets the child's pid, or -1 when fork fails.
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("PELLOVAR_MESSAGEBOX", "log", 1);
        setenv("PELLOVAR_NO_BROWSER", "1", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
        // Applied after the four fixed variables, so a test's env can override or remove any of
        // them.
        for (size_t k = 0; k < changes.size(); ++k) {
            if (env[k].find('=') == std::string::npos)
                unsetenv(changes[k].first.c_str());
            else
                setenv(changes[k].first.c_str(), changes[k].second.c_str(), 1);
        }
        // As a terminal starts it: ignored signals would stay ignored across exec, whatever the
        // test runner ignores.
        for (const int number : {SIGPIPE, SIGHUP, SIGINT, SIGTERM}) signal(number, SIG_DFL);
        for (const int number : ignored_signals) signal(number, SIG_IGN);
        if (output_fd >= 0) {
            dup2(output_fd, STDOUT_FILENO);
            dup2(output_fd, STDERR_FILENO);
            // The original descriptor is closed only when it is above 2, so a caller passing 1 or
            // 2 keeps it.
            if (output_fd > STDERR_FILENO) close(output_fd);
        }
        execv(exe.c_str(), argv.data());
        // _exit ends the child without running the atexit handlers or stdio flushes copied from
        // the parent.
        _exit(127);
    }
    return pid;
}

bool WaitForExit(pid_t pid, int seconds, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Success reaps the child. With `seconds` of 0 the loop never runs and the result is false
        // without a check.
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}
