// The client's copy of the game: every player's public record, the own
// index, whose turn it is, the allowed actions, the rules, and the open
// auction and conspiracy. Filled from server messages; read by the main
// window and every dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol.h"
#include "records.h"
#include "rules.h"

namespace tolvane::client {

// The bytes are kept as the server sent them: an index may lie outside the
// table, so readers go through count(), player() and name(), which never
// read past it.
struct ClientState {
    std::array<PlayerRecord, kMaxPlayers> players{};
    std::uint8_t ownIndex = 0;
    std::uint8_t playerCount = 0;
    std::uint8_t currentPlayer = 0;
    // Signed as sent: the window shows a negative count as it is.
    std::int8_t actionsLeft = 0;
    // The Action* flags of MsgActions.
    std::uint8_t actionMask = 0;
    Rules rules{};
    AuctionRecord auction;
    ConspiracyRecord conspiracy;

    // Players actually in the game (the count byte is never trusted beyond 8).
    int count() const { return playerCount < kMaxPlayers ? playerCount : kMaxPlayers; }
    bool isPlayer(int index) const { return index >= 0 && index < kMaxPlayers; }
    // The own record; an empty record while the own index is unusable. Both
    // references stay valid as long as the state does.
    const PlayerRecord& own() const;
    // An empty record for an index outside the table.
    const PlayerRecord& player(int index) const;
    // A player's name as UTF-8 text; empty for an index outside the table.
    std::string name(int index) const;
    // How many of a resource the own player holds; 0 outside the four.
    int ownStock(int resource) const;
    bool isOwnTurn() const { return currentPlayer == ownIndex; }

    // Copies of message payloads over the records, byte for byte: bytes the
    // payload does not reach keep what the record held.
    void storePlayerInfo(const Message& m);
    void storeRules(const Message& m);
    void storeAuction(const Message& m);
    // `offset` skips the decision byte of MsgConspiracyDecide.
    void storeConspiracy(const Message& m, int offset = 0);
};

// A figure computed from the server's rules as a whole number: truncated,
// stopped at the limits of an int, and 0 when it is not a number.
int saturatedInt(double value);

// The building's cost at list prices times "DestroyCost", truncated once, in
// cash; 0 for an index that names no building or a factor that is not a
// number, and the int's limit for a product beyond it.
int conspiracyCost(const Rules& rules, int building);

}  // namespace tolvane::client
