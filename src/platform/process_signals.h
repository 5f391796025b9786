#pragma once
// The signals a player's system sends the game:
// - SIGTERM, SIGINT and SIGHUP end the game. While something waits for the player (the message
//   loop, a message box) they are a quit request it reads, so the game ends its own way and
//   saves its settings. At any other moment of the start (the GL driver loading, the window
//   being made, a library stuck on a full address space) nothing would read a request, so they
//   end the process at once, as a program without a handler ends. A SIGHUP or SIGINT that was
//   ignored when the game started (nohup, a background job) stays ignored.
// - SIGPIPE: output into a pipe nobody reads any more (the game's log piped into a program that
//   stopped) is no reason to end; the write fails and the game goes on.
// - SIGXFSZ: a write past the file-size limit (ulimit -f) fails as on a full disk, and the
//   writer's own handling of that (a line, the half-written file removed) follows.
// SDL is told to leave the signals alone: its handler only notes a quit for its event queue.
namespace platform {

void InstallProcessSignals();

// From the start of the message loop on, the quit signals are always a request: the loop reads
// them between frames until the process ends.
void AnswerQuitSignalsFromNowOn();

// While one lives (a message box waiting for its answer), the quit signals are a request.
class QuitSignalsAnswered {
public:
    QuitSignalsAnswered();
    ~QuitSignalsAnswered();
    QuitSignalsAnswered(const QuitSignalsAnswered&) = delete;
    QuitSignalsAnswered& operator=(const QuitSignalsAnswered&) = delete;
};

// Whether a quit signal came as a request; true once for each, then false until the next.
bool TakeQuitSignal();

}  // namespace platform
