// The beep of 1000 Hz for 250 ms on Windows, sounded on a thread of its own: Beep() returns only
// when the tone has ended, and the program must not wait for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace screen {

class Beeper {
public:
    ~Beeper() { stop(); }
    // Sounds one more beep after those still waiting, up to a few; never waits.
    void ask();
    // Waits for the beep sounding now, drops those still waiting, and ends the thread.
    void stop();

private:
    void run();

    std::atomic<std::uint32_t> asked_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace screen
