/*
 * The real clock: steady_clock's milliseconds cut to 32 bits, so the count wraps about every 49.7
 * days, and a real thread sleep.
 */
#include "clock.h"

#include <chrono>
#include <thread>

namespace tolvane {

std::uint32_t SystemClock::nowMs() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void SystemClock::sleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tolvane
