// The system timer made to tick every millisecond while a Windows backend is open: by default it
// ticks every 15.6 ms, and a timed wait (the 2 ms wait for the program to act on keys, the
// console's wait for input) ends only on a tick.
#pragma once

#include <timeapi.h>
#include <windows.h>

namespace screen {

class FineSystemTimer {
public:
    FineSystemTimer() : held_(timeBeginPeriod(1) == TIMERR_NOERROR) {}
    ~FineSystemTimer() {
        if (held_) timeEndPeriod(1);
    }
    FineSystemTimer(const FineSystemTimer&) = delete;
    FineSystemTimer& operator=(const FineSystemTimer&) = delete;

private:
    bool held_;
};

}  // namespace screen
