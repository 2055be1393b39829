// One seat at the table: the player's public record, its turn counters and
// its connection. The server holds at most eight of these, indexed 0..count-1.
#pragma once

#include <cstdint>
#include <memory>

#include "frame_budget.h"
#include "peer.h"
#include "protocol.h"
#include "records.h"
#include "rejoin_token.h"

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
    // Turns in a row whose clock ran out before this player ended them.
    std::uint8_t turnsTimedOut = 0;
    // The frame budget (Server::nextFrame).
    FrameBudget budget;
    // The secret that gives this seat back to a new connection while it is
    // held; replaced at every game start and every rejoin.
    RejoinToken rejoinToken{};
    // The connection failed (a read, a send or a probe), as opposed to the
    // player quitting or being removed: during a game the seat may be held.
    bool connectionLost = false;
    // The player sent MsgQuit: it leaves for good, its seat is not held.
    bool quit = false;
    // The seat is held for its player, with no connection, until Clock ms
    // `heldUntil`; then it is removed as any leaver.
    bool held = false;
    std::uint32_t heldUntil = 0;

    // Milliseconds the seat is still held at Clock ms `now` (0: time is up).
    std::uint32_t heldMsLeft(std::uint32_t now) const {
        const auto left = static_cast<std::int32_t>(heldUntil - now);
        return left > 0 ? static_cast<std::uint32_t>(left) : 0;
    }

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
        quit = false;
    }
};

}  // namespace tolvane::server
