// The hall's state as text for the outside: the JSON that the web page and
// tools read, and the Prometheus exposition that /metrics serves. Pure
// functions of a HallView, so they are tested without a network.
#pragma once

#include <string>
#include <vector>

#include "hall_view.h"

namespace tolvane::hall {

// The seats of a table in the order of the game: a Palace first (it wins),
// then more buildings, then more cash; equal seats keep their seat order.
// Returns indices into table.players.
std::vector<int> standings(const TableView& table);

// The whole view as one JSON object:
//   tables[]: name, template, rules, state, seats, watchers, turn,
//             players[] (name, bot, away, cash, buildings, palace),
//             standings[] (seat indices, leader first)
//   recentGames[]: table, winner, players[], turns, seconds, endedAt
//   players[]: name, games, wins, meanTurns
//   counters: gamesFinished, framesIn, framesOut, refusedFrames,
//             connections, uptimeSeconds
// Names that are not valid UTF-8 have the bad bytes replaced (U+FFFD), so
// the text is always valid JSON.
std::string hallJson(const HallView& view);

// The Prometheus text format (version 0.0.4), every family with HELP and
// TYPE lines. Rates are means since the hall started.
std::string hallMetrics(const HallView& view);

}  // namespace tolvane::hall
