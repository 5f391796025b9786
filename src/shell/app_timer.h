#pragma once
// The application timer, the only time source of the frame loop: seconds from the platform's
// high-resolution counter, with stop and start so paused time is not counted.
#include <cstdint>

enum AppTimerCommand : int {
    kTimerReset = 0,
    kTimerStart = 1,
    kTimerStop = 2,
    kTimerAdvance = 3,
    kTimerGetAbsoluteTime = 4,
    kTimerGetAppTime = 5,
    kTimerGetElapsedTime = 6,
};

// Returns 0 for the commands, seconds for the queries, -1 for an unknown command.
float AppTimer(int command);

// Forgets all timer state (tests that install a clock of their own start from here).
void AppTimerForget();
