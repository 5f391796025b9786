#include "platform/process_signals.h"

#include <signal.h>

namespace platform {
namespace {

// Whatever SIGTERM does at the moment (SDL's quit request once video runs, the default end
// before) is what the hang-up does.
void OnHangUp(int) { raise(SIGTERM); }

}  // namespace

void InstallProcessSignals() {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction current = {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction hang_up = {};
    hang_up.sa_handler = OnHangUp;
    sigemptyset(&hang_up.sa_mask);
    hang_up.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &hang_up, nullptr);
}

}  // namespace platform
