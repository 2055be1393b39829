// Time seam: the programs read a wrapping 32-bit millisecond clock and sleep
// only through Clock, so tests and simulations can run without real time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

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

// The earlier of two due moments (milliseconds from now); nothing is never due.
inline std::optional<std::uint32_t> sooner(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// The longest an event loop sleeps in the kernel with nothing due: timed
// work that no due-time query reports (a log's summary of folded lines, a
// status screen) runs at most this late, and an idle program wakes about
// once a second.
inline constexpr std::uint32_t kLongestWaitMs = 1000;

// How long an event loop may sleep after a pass, waiting for input: not at
// all when the pass moved anything (what it set going is for the next pass
// to carry on), else until the next due moment, at most `longest`.
inline int loopWaitMs(bool moved, std::optional<std::uint32_t> due, std::uint32_t longest = kLongestWaitMs) {
    if (moved) return 0;
    return static_cast<int>(due ? std::min(*due, longest) : longest);
}

// The real clock: a monotonic millisecond count and a real sleep.
class SystemClock final : public Clock {
public:
    std::uint32_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;
};

// The time of another clock, with sleeps that take none: for a program whose
// event loop waits instead, in the kernel, for input or for the next due
// moment, so that a pause asked for by the logic holds up nothing else.
class LoopClock final : public Clock {
public:
    explicit LoopClock(Clock& base) : base_(base) {}
    std::uint32_t nowMs() override { return base_.nowMs(); }
    void sleepMs(std::uint32_t) override {}

private:
    Clock& base_;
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
