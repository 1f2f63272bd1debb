// Asks Linux to let the calling thread run as soon as it wakes, beside programs that keep every
// core busy: a thread that runs briefly on each wake-up asks for a short slice, which the
// scheduler (EEVDF, Linux 6.12 on) lets preempt longer ones. No privilege is needed; where the
// kernel does not know the request, nothing changes.
#pragma once

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace screen {

// For a backend's thread: a pass takes about 0.1 ms, keys far less.
inline constexpr auto pass_thread_slice = std::chrono::microseconds(500);

// The first version of the kernel's struct sched_attr, whose header clashes with <sched.h>.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

inline void request_short_slice(std::chrono::nanoseconds slice) {
    SchedulingAttributes attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return;
    if (attr.policy != SCHED_OTHER) return;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = static_cast<std::uint64_t>(slice.count());
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

}  // namespace screen
