// What the window shows when a game is over, without a toolkit: who won,
// and for every player the buildings, the cash and the turns played, the
// winner first. The person reads it beside the kept log, then plays again
// or leaves.
#pragma once

#include <string>
#include <vector>

#include "client_state.h"

namespace tolvane::client {

struct GameOverRow {
    std::string name;       // the own name followed by " (you)"
    std::string buildings;  // "5: Guild (2), Harbor (1), Walls (1), Palace (1)", or "none"
    std::string cash;       // "$12"
    std::string turns;      // "14"
    bool winner = false;
    bool own = false;
    // The player's record at a hall, this game counted ("3 games, 1 win,
    // mean 27.5 turns"); empty when the server sent none.
    std::string record;
    bool operator==(const GameOverRow&) const = default;
};

struct GameOverSummary {
    // "You have won the game", "Greta has won the game", or "The game is
    // over" when the server named no player.
    std::string headline;
    // "The game lasted 27 turns."
    std::string length;
    // The winner first, then by buildings owned, then by cash; a tie keeps
    // the table's order.
    std::vector<GameOverRow> rows;
    // Some row has a record: the summary shows the column.
    bool records = false;
    bool operator==(const GameOverSummary&) const = default;
};

inline constexpr const char* kPlayAgainLabel = "Play again";
inline constexpr const char* kLeaveLabel = "Leave";

GameOverSummary gameOverSummary(const ClientState& state);

// Every building a player owns, counted.
int buildingCount(const PlayerRecord& player);

}  // namespace tolvane::client
