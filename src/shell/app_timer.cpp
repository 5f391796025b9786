/*
 * Keeps one process-wide stopwatch over the platform's tick counter. AppTimer reads the counter on
 * each call and turns tick differences into seconds with the cached frequency. Reset sets the
 * origin. Stop freezes the moment that the app-time and elapsed-time queries see, and Start moves
 * the origin forward by the paused span. AppTimerForget returns the state to its defaults, so the
 * next call reads the frequency again.
 */
#include "shell/app_timer.h"

#include "platform/clock.h"

namespace {

// Times are counter ticks; the frequency is read once, on first use, as the shell always did.
struct TimerState {
    bool initialised = false;
    int64_t frequency = 1;
    int64_t base = 0;
    int64_t stop = 0;
    int64_t last_elapsed = 0;
    bool stopped = false;
};

TimerState g_timer;

}  // namespace

void AppTimerForget() { g_timer = TimerState{}; }

float AppTimer(int command) {
    platform::Clock& clock = platform::CurrentClock();
    if (!g_timer.initialised) {
        g_timer.initialised = true;
        // A non-positive frequency becomes 1, so the divisions below never divide by zero.
        g_timer.frequency = clock.CounterFrequency() > 0 ? clock.CounterFrequency() : 1;
    }
    int64_t now = clock.CounterTicks();
    // While stopped, every command except Start and absolute time sees the stop tick, so app and
    // elapsed time do not advance. Start needs the real counter to measure the pause.
    if (g_timer.stop != 0 && command != kTimerStart && command != kTimerGetAbsoluteTime) now = g_timer.stop;
    const double frequency = double(g_timer.frequency);

    switch (command) {
        case kTimerReset:
            g_timer.base = now;
            g_timer.last_elapsed = now;
            g_timer.stop = 0;
            g_timer.stopped = false;
            return 0.0f;
        case kTimerStart:
            // For example, stopped at tick 1000 and started at 1600: the base moves 600 ticks
            // later, so app time resumes at its value at the stop.
            if (g_timer.stopped) g_timer.base += now - g_timer.stop;
            g_timer.stop = 0;
            g_timer.last_elapsed = now;
            g_timer.stopped = false;
            return 0.0f;
        case kTimerStop:
            g_timer.stop = now;
            g_timer.last_elapsed = now;
            g_timer.stopped = true;
            return 0.0f;
        case kTimerAdvance:
            // Moves the frozen moment a tenth of a second later, in ticks: at a frequency of 1000
            // that is 100 ticks.
            g_timer.stop += g_timer.frequency / 10;
            return 0.0f;
        case kTimerGetAbsoluteTime:
            return float(double(now) / frequency);
        case kTimerGetAppTime:
            return float(double(now - g_timer.base) / frequency);
        case kTimerGetElapsedTime: {
            // Measured since the last Reset, Start, Stop or elapsed query, and reading it consumes
            // it: two queries in a row without new ticks give 0 the second time.
            const double elapsed = double(now - g_timer.last_elapsed) / frequency;
            g_timer.last_elapsed = now;
            return float(elapsed);
        }
        default:
            return -1.0f;
    }
}
