/*
 * Implements the address waits with WaitOnAddress and WakeByAddressAll: a waiter blocks only while
 * the word still holds the value it last saw, and a wake releases every thread blocked on that
 * word.
 */
#include "screen/address_wait.h"

#include <windows.h>

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "WaitOnAddress compares the atomic's bytes");

void wait_for_change(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&word), &seen, sizeof seen, INFINITE);
}

void wake_all_waiters(std::atomic<std::uint32_t>& word) {
    WakeByAddressAll(&word);
}

void sleep_while_unchanged(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::chrono::nanoseconds limit) {
    // Rounded up, so a limit of 1.2 ms waits 2 ms and a short positive limit never becomes a zero
    // wait.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
    WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&word), &seen, sizeof seen,
                  static_cast<DWORD>(ms));
}

void wake_sleepers(std::atomic<std::uint32_t>& word) {
    WakeByAddressAll(&word);
}
