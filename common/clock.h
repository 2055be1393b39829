// Time seam: the programs read a wrapping 32-bit millisecond clock and sleep
// only through Clock, so tests and simulations can run without real time.
#pragma once

#include <cstdint>

namespace tolvane {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that may wrap; compare with elapsedMs().
    virtual std::uint32_t nowMs() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;
};

// Milliseconds from `since` to `now` on the wrapping clock.
inline std::uint32_t elapsedMs(std::uint32_t since, std::uint32_t now) { return now - since; }

// The real clock: a monotonic millisecond count and a real sleep.
class SystemClock final : public Clock {
public:
    std::uint32_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;
};

// A clock that moves only when told to; sleeping advances it at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t nowMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override { now_ += ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_;
};

}  // namespace tolvane
