// One seat at the table: the player's public record, its turn counters and
// its connection. The server holds at most eight of these, indexed 0..count-1.
#pragma once

#include <cstdint>
#include <memory>

#include "peer.h"
#include "protocol.h"
#include "records.h"

namespace tolvane::server {

struct PlayerSlot {
    PlayerRecord record;
    std::uint8_t actionFlags = 0;  // valid for the current player
    std::uint8_t actionsLeft = 0;
    std::unique_ptr<Peer> connection;
    FrameReader reader;  // bytes of frames that have not fully arrived yet
    bool dead = false;   // removed at the end of the tick
    std::uint32_t lastActivity = 0;
    bool leftGame = false;  // already taken off the game's playersLeft

    // Everything a new game or the lobby resets; name and connection stay.
    void clearGameFields() {
        record.ready = 0;
        record.jailed = 0;
        record.cash = 0;
        record.res.fill(0);
        record.bld.fill(0);
        actionFlags = 0;
        actionsLeft = 0;
        leftGame = false;
    }
};

}  // namespace tolvane::server
