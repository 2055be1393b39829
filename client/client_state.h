// The client's copy of the game: every player's public record, the own
// index, whose turn it is, the allowed actions, the rules, and the open
// auction and conspiracy; and what the window remembers beside them: where
// the game stands, what peeks showed and the own request awaiting its
// outcome. Filled from server messages; read by the main window and every
// dialog.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hall_messages.h"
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

    // Where the game stands, as the server's messages tell it.
    enum class Phase : std::uint8_t { Connecting, Lobby, Playing, GameOver, Disconnected };
    Phase phase = Phase::Connecting;
    // MsgActions has come since the current turn began, so actionsLeft and
    // actionMask are this turn's.
    bool actionsFresh = false;
    // A turn has begun in this game; the records sent before it are the deal.
    bool turnBegun = false;
    // Whether each player was in jail at some time since the current turn
    // began: a player the next turn start passes over sat out in jail.
    std::array<bool, kMaxPlayers> jailedThisTurn{};
    // What a peek showed of a player, kept under the name it was taken for.
    struct Sighting {
        std::string name;
        std::array<std::uint8_t, kResourceCount> res{};
    };
    std::array<std::optional<Sighting>, kMaxPlayers> peeked;
    // The own MsgTrade or MsgBuyResources until the server's answer tells
    // whether it was carried out.
    std::optional<Message> pendingRequest;
    // The player the last MsgGameOver named, until the next game; -1 when none.
    int winner = -1;
    // The same player until the log has told how the game was won (that
    // player's next record shows whether a Palace won it).
    int announcedWinner = -1;

    // This connection waits in the server's queue for a seat (MsgQueued):
    // its place (1: the next) and whether a game runs meanwhile; 0 when it
    // is not queued.
    int queuePlace = 0;
    bool queueGameRunning = false;
    // The connection asked to watch the running game (MsgWatch): it sees
    // the game but has no seat in it, so nothing it shows is its own.
    bool watching = false;
    // The secret that takes the own seat back after a dropped connection
    // (MsgRejoinToken); kept until the game is over.
    std::optional<RejoinToken> rejoinToken;
    // MsgRejoin went out on this connection and the server has not yet
    // answered with a game (taken back) or a lobby or queue (refused).
    bool rejoining = false;
    // Seconds the server holds each absent player's seat (MsgSeatHeld), as
    // last told; 0 for a player who is present.
    std::array<int, kMaxPlayers> seatHeld{};
    // The turns each player began in this game (MsgTurnStart), for the
    // summary when it is over.
    std::array<int, kMaxPlayers> turnsTaken{};
    // The buildings each player held when the current turn began (unknown
    // until a turn begins in this game, as after a rejoin). The server grants
    // a turn's trading, stealing, peeking and conspiring from them, so a
    // building raised during a turn works from its owner's next turn.
    using BuildingCounts = std::array<std::uint8_t, kBuildingCount>;
    std::optional<std::array<BuildingCounts, kMaxPlayers>> buildingsAtTurnStart;
    // Steals the own player has made in the current turn.
    int stealsThisTurn = 0;
    // A MsgRules has come on this connection: `rules` are this server's.
    bool rulesKnown = false;
    // The players' records at a hall (MsgPlayerStats for the own table), the
    // latest for each name; a single table's server sends none.
    std::vector<PlayerStats> records;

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
    // Never while watching: a watcher has no seat, so no turn.
    bool isOwnTurn() const { return !watching && currentPlayer == ownIndex; }
    // Whether `index` is the own seat; never while watching.
    bool isOwn(int index) const { return !watching && index == ownIndex; }
    // The last peek's sighting of a player, while the player still bears the
    // name it was taken under.
    const Sighting* sighting(int index) const;

    // The records a message carries, decoded whole: the frame has passed
    // payloadTooShort (common/messages.h), so each holds a whole record.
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
