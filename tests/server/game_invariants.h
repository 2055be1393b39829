// Watches a running server from outside and checks, after every event it
// reports and after every pass of its loop, that the game stays within its
// rules. Shared by the soak test and the server fuzz target.
//
// What is checked:
// - the table: count within 0..maxPlayers (at most 8), no connection beyond
//   count, at least minPlayers seated outside the lobby, the current player
//   seated during a game, and nothing owned in the lobby;
// - the deals during a game: an open auction belongs to the current player,
//   a conspiracy names seated players and the conspirator as initiator (or
//   none after a decline), a pending bail deal is between two seated players;
// - every change to a player's jailed flag, cash, resources, buildings and
//   name during a game has its cause: at the start of a turn the new current
//   player only draws and skipped players are only released; a refused
//   message changes nothing; each kind of message carried out changes only
//   what its rule allows (a build exactly its cost and one building, a
//   purchase exactly its price, a trade exactly its amounts, a steal or bail
//   moves resources between its two parties, an auction keeps the cash value
//   of its two parties, a conspiracy only takes: one building and pledges);
//   and nothing changes between passes without one of these;
// - the current player's actions left never grow during a turn (so never wrap).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "server.h"

namespace tolvane::testing {

class GameInvariants final : public server::ServerObserver {
public:
    // `server` must outlive the checker; the caller makes the checker its
    // observer (Server::setObserver) before the first tick.
    explicit GameInvariants(const server::Server& server);

    // After every pass of the server's loop (tick, then removeDeadPlayers).
    void afterPass();

    // The first invariant found broken, and what broke it; empty while all hold.
    const std::string& broken() const { return broken_; }
    std::uint64_t messagesChecked() const { return messages_; }
    std::uint64_t turnsChecked() const { return turns_; }

    void requestRefused(int player, std::uint8_t msgType, server::Refusal why) override;
    void messageCarriedOut(int player, const Message& m) override;
    void turnStarted(int player) override;
    // A game taken back from a checkpoint is the new base: the table is
    // checked as it stands, and every change from here on needs its cause.
    void gameResumed() override;

private:
    struct Snapshot {
        const server::State* state = nullptr;
        int count = 0;
        std::array<PlayerRecord, kMaxPlayers> records{};
        std::uint8_t currentActions = 0;
        int bailer = -1;  // the parties of the bail deal pending, or -1
        int bailJailed = -1;
    };
    Snapshot snapshot() const;
    void fail(const std::string& what);
    void checkTable();
    void checkDeals();
    // Whether the change since the base is what message m from `player` may do.
    std::string explainMessage(int player, const Message& m, bool carriedOut) const;
    std::string explainTurnStart(int player) const;

    const server::Server& server_;
    Snapshot base_;
    std::string broken_;
    std::uint64_t messages_ = 0;
    std::uint64_t turns_ = 0;
};

}  // namespace tolvane::testing
