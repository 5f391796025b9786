#include "platform/process_signals.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Read and written in the handler, on whatever thread the signal comes to: lock-free atomics.
std::atomic<int> g_answering{0};
std::atomic<bool> g_answering_for_good{false};
std::atomic<bool> g_quit_signalled{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnQuitSignal(int signal_number) {
    if (g_answering_for_good.load() || g_answering.load() > 0) {
        g_quit_signalled.store(true);
        return;
    }
    // Nothing waits to read a request: the signal's own end, as if the game had no handler.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void HandleIfNotIgnored(int signal_number) {
    struct sigaction current = {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction quit = {};
    quit.sa_handler = OnQuitSignal;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = SA_RESTART;
    sigaction(signal_number, &quit, nullptr);
}

}  // namespace

void InstallProcessSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) HandleIfNotIgnored(signal_number);
}

void AnswerQuitSignalsFromNowOn() { g_answering_for_good.store(true); }

QuitSignalsAnswered::QuitSignalsAnswered() { g_answering.fetch_add(1); }

QuitSignalsAnswered::~QuitSignalsAnswered() { g_answering.fetch_sub(1); }

bool TakeQuitSignal() { return g_quit_signalled.exchange(false); }

}  // namespace platform
