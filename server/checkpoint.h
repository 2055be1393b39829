// A checkpoint of a table: everything a game in progress needs to go on
// exactly where it stood after the server restarts. capture() takes one from
// a running server and Server::restore puts one back; the game store keeps it
// in SQLite. Connections are not part of it: a restored seat waits without one.
#pragma once

#include <cstdint>
#include <vector>

#include "deals.h"
#include "random.h"
#include "records.h"
#include "rules.h"

namespace tolvane::server {

class Server;

// Which of the table's states a checkpoint was taken in.
enum class TableState : std::uint8_t { Lobby, Game, Result };

struct SeatCheckpoint {
    PlayerRecord record;
    std::uint8_t actionFlags = 0;
    std::uint8_t actionsLeft = 0;
    std::uint8_t turnsTimedOut = 0;
    bool leftGame = false;
    // The seat's rejoin token (kRejoinTokenBytes; empty in a file that has none).
    std::vector<std::uint8_t> rejoinToken;

    bool operator==(const SeatCheckpoint&) const = default;
};

struct Checkpoint {
    TableState state = TableState::Lobby;
    Rules rules;
    TableLimits limits;
    std::vector<SeatCheckpoint> seats;  // slots 0..count-1
    int current = 0;
    int playersLeft = 0;
    // The turn's own fields (_StatePlay).
    bool turnOver = false;
    bool lostPlayer = false;
    std::int8_t stealsLeft = 0;
    // How long before the checkpoint the turn, the open auction, the pending
    // bail offer and the open conspiracy began: the clocks go on from there
    // on whatever clock the restored server runs.
    std::uint32_t turnAgeMs = 0;
    std::uint32_t auctionAgeMs = 0;
    std::uint32_t bailAgeMs = 0;
    std::uint32_t conspiracyAgeMs = 0;
    Deals deals;
    Mt19937 generator;

    bool operator==(const Checkpoint&) const = default;
};

// The table as it stands now.
Checkpoint capture(const Server& server);

}  // namespace tolvane::server
