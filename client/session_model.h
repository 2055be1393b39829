// What keeps the person at the table when the network does not, without a
// toolkit: the rejoin ticket kept with the window's settings (the server and
// the seat's secret), and the plan of tries to reach the server again after
// a dropped connection, with the countdown the window shows. Time is given
// in milliseconds by the caller, so tests drive it with a manual clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "net_address.h"
#include "protocol.h"

namespace tolvane::client {

// The server a seat is held at and the token that takes it back. Kept in
// the settings as one line, "host:port" and the token in hexadecimal, so
// that a client started again within the time goes back to its seat.
struct RejoinTicket {
    ServerAddress server;
    RejoinToken token{};

    std::string text() const;
    // Nothing for a line that is not one ticket (a bad address, a token of
    // the wrong length or not hexadecimal).
    static std::optional<RejoinTicket> fromText(const std::string& text, const std::string& origin);
    // Whether this ticket is for that server (host and port; the origin does not count).
    bool isFor(const ServerAddress& other) const;
};

// The tries to reach the server again after the connection dropped during
// a game: the first after kFirstDelayMs, each next one after twice the
// last wait, never more than kLongestDelayMs, until kGiveUpMs after the
// drop, when the server no longer holds the seat.
class ReconnectPlan {
public:
    static constexpr std::int64_t kFirstDelayMs = 1000;
    static constexpr std::int64_t kLongestDelayMs = 10000;
    // The servers' default hold of a seat.
    static constexpr std::int64_t kGiveUpMs = 60000;

    bool active() const { return active_; }
    // The connection dropped at `now`.
    void start(std::int64_t now);
    // A try is due at `now`.
    bool due(std::int64_t now) const { return active_ && now >= nextTry_; }
    // The try made at `now` failed: the next waits twice as long. False once
    // the seat is no longer held, which ends the plan.
    bool failed(std::int64_t now);
    // "Reconnect now": the next try is due at once.
    void tryNow(std::int64_t now);
    // The connection is back, or the person left: no more tries.
    void stop() { active_ = false; }
    // What the window shows while waiting: "Reconnecting in 3 s...", or
    // "Reconnecting..." while a try is due.
    std::string countdownText(std::int64_t now) const;
    // The wait before the next try, in ms (for tests and the window's timer).
    std::int64_t waitMs(std::int64_t now) const { return nextTry_ > now ? nextTry_ - now : 0; }

private:
    bool active_ = false;
    std::int64_t droppedAt_ = 0;
    std::int64_t delay_ = kFirstDelayMs;
    std::int64_t nextTry_ = 0;
};

}  // namespace tolvane::client
