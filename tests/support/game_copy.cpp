#include "support/game_copy.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/game_process.h"
#include "support/utf16_file.h"

namespace fs = std::filesystem;

namespace {

// A file of the game in the copy: a hard link where the file system allows one, else a copy.
bool LinkOrCopy(const fs::path& from, const fs::path& to, std::error_code& ec) {
    if (link(from.c_str(), to.c_str()) == 0) return true;
    return fs::copy_file(from, to, ec);
}

// A folder of the game's data, made anew with every file linked: the game reads nothing through
// a symbolic link that leads out of its directory.
bool MirrorFolder(const fs::path& from, const fs::path& to, std::error_code& ec) {
    if (!fs::create_directories(to, ec) && ec) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        const bool ok = entry.is_directory() ? MirrorFolder(entry.path(), target, ec) : LinkOrCopy(entry.path(), target, ec);
        if (!ok) return false;
    }
    return !ec;
}

}  // namespace

GameCopy::GameCopy(const std::string& subdir) : subdir_(subdir), game_dir_(dir_.path() + subdir) {
    if (!subdir_.empty() && subdir_.back() != '/') subdir_ += '/', game_dir_ += '/';
    const fs::path exe = PELLOVAR_GAME_EXE;
    const fs::path game = exe.parent_path();
    const fs::path dir = Dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A hard link keeps the executable's path (which the game takes its directory from) without
    // copying it; another file system needs the copy.
    if (!LinkOrCopy(exe, Exe(), ec)) {
        error_ = "cannot link or copy " + exe.string() + ": " + ec.message();
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(game, ec)) {
        if (!entry.is_directory()) continue;
        if (!MirrorFolder(entry.path(), dir / entry.path().filename(), ec)) {
            error_ = "cannot link " + entry.path().string() + ": " + ec.message();
            return;
        }
    }
}

void GameCopy::WriteScript(const std::string& path, const std::string& text) const {
    std::error_code ec;
    fs::remove(Dir() + path, ec);  // a link to the game's own script is replaced, not written through
    dir_.Write(subdir_ + path, Utf16File(text));
}

GameCopy::~GameCopy() {
    if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
}

size_t GameCopy::Count(const std::string& name, const std::string& text) const {
    const std::string content = Read(name);
    size_t count = 0;
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) ++count;
    return count;
}

bool GameCopy::Ended(int* status) const {
    siginfo_t info{};
    // WNOWAIT leaves the ended game to be reaped by WaitForExit or the destructor.
    if (pid_ <= 0 || waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_)
        return false;
    *status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return true;
}

bool GameCopy::WaitFor(const std::string& name, const std::string& text, int seconds, size_t count) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool ended = false;
    while (Count(name, text) < count) {
        // A game that has ended writes nothing more: waiting on would only hide why.
        if (ended || std::chrono::steady_clock::now() > end) {
            std::fprintf(stderr, "waited in vain for \"%s\" in %s: %s\nerrors.txt:\n%s\n", text.c_str(), name.c_str(),
                         ended ? ("the game ended with status " + std::to_string(status)).c_str()
                               : "the game is still running",
                         Read("errors.txt").c_str());
            return false;
        }
        ended = Ended(&status);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool GameCopy::Start(const std::vector<std::string>& args, const std::vector<std::string>& env, int output_fd,
                     const std::vector<int>& ignored_signals) {
    pid_ = StartGameProcessFrom(Exe(), args, dir_.File("audio.raw"), env, output_fd, ignored_signals);
    return pid_ > 0;
}

bool GameCopy::WaitForExit(int seconds, int* status) {
    if (pid_ <= 0 || !::WaitForExit(pid_, seconds, status)) return false;
    pid_ = -1;
    return true;
}
