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
    // The connection failed or the player quit. The slot keeps its index until
    // Server::removeDeadPlayers drops it at the end of the pass.
    bool dead = false;
    std::uint32_t lastActivity = 0;  // Clock ms when the player was last heard from or probed
    std::uint32_t joinedAt = 0;      // Clock ms when the connection took the seat
    // The connection named itself or got ready at least once: it is a
    // player, not a connection that only holds a seat.
    bool showedUp = false;
    // This player was already taken off Server::playersLeft, so a player whose
    // probe failed and whose slot is then removed is counted once.
    bool leftGame = false;
    // The seat was taken back from a checkpoint after a restart and has no
    // connection yet. Frames for it are not sent, and it is not dropped for
    // that; when its turn comes its keep-alive probe fails, and it leaves
    // the game as a player whose connection dropped, so a resumed game
    // always ends.
    bool absent = false;
    // Turns in a row whose clock ran out before this player ended them.
    std::uint8_t turnsTimedOut = 0;
    // The frame budget (Server::nextFrame): frames handled since
    // `budgetSince`, whether the budget ran out within that second, and the
    // seconds in a row it did.
    std::uint32_t budgetSince = 0;
    std::uint16_t framesCounted = 0;
    bool overBudget = false;
    std::uint8_t floodedSeconds = 0;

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
        turnsTimedOut = 0;
    }
};

}  // namespace tolvane::server
