#pragma once
// A game directory of a test's own: the built game's executable and data hard-linked (or copied)
// into a temporary directory, or into a folder of a name of the test's below it, where the test puts scripts of its own beside (or in place of) the game's and where
// the game writes its logs and settings. The game finds everything beside its executable, so the
// copy runs as the game does, without touching the built game's directory. The copy runs as a
// process of its own, which goes with the object.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

// How long a test gives the game to write a line its heavy steps lead to, or to end once asked,
// before it calls the game stuck. A test goes on as soon as the line comes; these only bound a
// game that never gets there. On a loaded machine a sanitizer build's step full of script
// work takes seconds, so they are generous.
constexpr int kHeavyStepsSeconds = 300;
constexpr int kEndAfterHeavyStepsSeconds = 120;

class GameCopy {
public:
    // `subdir` ("a/b/", may be empty): where below the temporary directory the game goes.
    explicit GameCopy(const std::string& subdir = "");
    ~GameCopy();
    GameCopy(const GameCopy&) = delete;
    GameCopy& operator=(const GameCopy&) = delete;

    // False when the game's files could not be linked or copied (the reason is in Error()).
    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return game_dir_; }
    // The private temporary directory the game's folders were made in (with a trailing '/').
    const std::string& Root() const { return dir_.path(); }
    std::string Exe() const { return game_dir_ + "pellovar"; }
    // A script as the game reads it (UTF-16), at a path under the game directory ("script/x.c").
    void WriteScript(const std::string& path, const std::string& text) const;
    // A file the game wrote ("errors.txt"); empty when there is none.
    std::string Read(const std::string& name) const { return dir_.Read(subdir_ + name); }
    // How often the text is in a file the game wrote.
    size_t Count(const std::string& name, const std::string& text) const;
    // Waits up to `seconds` for the text to be in the file `count` times; false when it is not,
    // as soon as the game has ended without writing it, and then says on stderr why it gave up.
    bool WaitFor(const std::string& name, const std::string& text, int seconds, size_t count = 1) const;

    // Starts the game (see StartGameProcessFrom); false when it could not be started.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               int output_fd = -1, const std::vector<int>& ignored_signals = {});
    pid_t Pid() const { return pid_; }
    // Waits up to `seconds` for the game to end, with its exit status; false while it runs.
    bool WaitForExit(int seconds, int* status);

private:
    // True with the exit status (128 + signal when killed) once the game has ended.
    bool Ended(int* status) const;

    TempDir dir_;
    std::string subdir_;
    std::string game_dir_;
    std::string error_;
    pid_t pid_ = -1;
};
