#pragma once
// A millisecond interval timer over the tick count that reports ready once per interval; an
// unset interval (-1) is always ready. Periods do not accumulate: a late poll starts the next
// period from that poll.
#include <cstdint>

class CTimer {
public:
    CTimer();

    void Reset();
    void SetInterval(int32_t ms);
    bool IsReady();

    int32_t i_last;
    int32_t i_created;
    int32_t i_interval = -1;
};
