/*
 * Turns a rejoin ticket into the one line kept with the settings and back, and moves the reconnect
 * plan through its tries. The caller calls start() at the drop, then failed() after each try that
 * did not connect, until failed() returns false or stop() is called; due(), waitMs() and
 * countdownText() read nextTry_.
 */
#include "session_model.h"

#include <algorithm>

#include "text_format.h"

namespace tolvane::client {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Takes either case, so a token typed in capitals still reads, though text() writes only
// lowercase.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Each byte becomes two digits, high half first, so the line is "host:port" and twice
// kRejoinTokenBytes hex digits after one space.
std::string RejoinTicket::text() const {
    std::string hex;
    for (std::uint8_t b : token) {
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0xF];
    }
    return server.text() + " " + hex;
}

// The line is split at its first space; the address must parse, and every pair of characters must
// be two hex digits, or there is no ticket.
std::optional<RejoinTicket> RejoinTicket::fromText(const std::string& text, const std::string& origin) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string hex = text.substr(space + 1);
    if (hex.size() != 2 * kRejoinTokenBytes) return std::nullopt;
    AddressParse parsed = parseServerAddress(text.substr(0, space), origin);
    if (!parsed.address) return std::nullopt;
    RejoinTicket ticket{*parsed.address, {}};
    for (std::size_t i = 0; i < ticket.token.size(); ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        ticket.token[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return ticket;
}

bool RejoinTicket::isFor(const ServerAddress& other) const {
    return server.host == other.host && server.port == other.port;
}

void ReconnectPlan::start(std::int64_t now) {
    active_ = true;
    droppedAt_ = now;
    delay_ = kFirstDelayMs;
    nextTry_ = now + delay_;
}

// From a drop at 0 the tries fall at 1000, 3000, 7000, 15000, 25000 and then every 10000; a
// failure at 55000 puts the next at 60000, not 65000, and a failure at 60000 ends the plan.
bool ReconnectPlan::failed(std::int64_t now) {
    if (!active_) return false;
    if (now - droppedAt_ >= kGiveUpMs) {
        active_ = false;
        return false;
    }
    delay_ = std::min(delay_ * 2, kLongestDelayMs);
    // The last try is made before the seat is given up, not after.
    nextTry_ = std::min(now + delay_, droppedAt_ + kGiveUpMs);
    return true;
}

void ReconnectPlan::tryNow(std::int64_t now) {
    if (active_) nextTry_ = now;
}

// Rounded up: a wait of 2001 ms gives (2001 + 999) / 1000 = 3, and 1 ms still gives "in 1 s".
std::string ReconnectPlan::countdownText(std::int64_t now) const {
    const std::int64_t wait = waitMs(now);
    if (wait == 0) return "Reconnecting...";
    // Whole seconds, rounded up: "in 1 s" until the try.
    return format("Reconnecting in %d s...", static_cast<int>((wait + 999) / 1000));
}

}  // namespace tolvane::client
