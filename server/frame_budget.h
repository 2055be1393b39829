// How many frames a connection has sent in the current second, so that no
// connection, seated or waiting in the queue, can keep the server busy: the
// server takes at most limits.framesPerSecond frames a second from each, and
// drops one that stays over that for limits.floodSeconds seconds in a row.
#pragma once

#include <cstdint>

namespace tolvane::server {

struct FrameBudget {
    std::uint32_t since = 0;          // Clock ms when the current second began
    std::uint16_t framesCounted = 0;  // frames taken since `since`
    bool overBudget = false;          // the budget ran out within this second
    std::uint8_t floodedSeconds = 0;  // seconds in a row it did
};

}  // namespace tolvane::server
