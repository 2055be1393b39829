/*
 * Builds the game-over summary from the client state: a headline naming the winner, the total
 * turns taken by all players, and one row per player. Rows run winner first, then by buildings,
 * then by cash. A row gets a record when the state holds a hall record with that player's name,
 * and any such match turns the record column on for the whole summary.
 */
#include "game_over_model.h"

#include <algorithm>
#include <numeric>

#include "find_table_model.h"
#include "players_panel.h"
#include "text_format.h"

namespace tolvane::client {

int buildingCount(const PlayerRecord& player) { return std::accumulate(player.bld.begin(), player.bld.end(), 0); }

GameOverSummary gameOverSummary(const ClientState& state) {
    GameOverSummary s;
    const int winner = state.winner;
    // A winner that is not a seated player, for example -1, gives a headline that names no one.
    if (!state.isPlayer(winner) || winner >= state.count())
        s.headline = "The game is over";
    else if (state.isOwn(winner))
        s.headline = "You have won the game";
    else
        s.headline = state.name(winner) + " has won the game";
    int turns = 0;
    for (int i = 0; i < state.count(); ++i) turns += state.turnsTaken[static_cast<std::size_t>(i)];
    s.length = turns == 1 ? "The game lasted 1 turn." : format("The game lasted %d turns.", turns);

    std::vector<int> order(static_cast<std::size_t>(state.count()));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so players tied on buildings and cash keep their seat order. Example:
    // seat 0 has 2 buildings and $5, seat 1 is the winner, and seat 2 has 2 buildings and $9; the
    // order is 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if ((a == winner) != (b == winner)) return a == winner;
        const int ba = buildingCount(state.player(a));
        const int bb = buildingCount(state.player(b));
        if (ba != bb) return ba > bb;
        return state.player(a).cash > state.player(b).cash;
    });
    for (const int i : order) {
        const PlayerRecord& p = state.player(i);
        GameOverRow row;
        row.own = state.isOwn(i);
        row.winner = i == winner;
        row.name = state.name(i) + (row.own ? " (you)" : "");
        const int built = buildingCount(p);
        row.buildings = built == 0 ? "none" : format("%d: ", built) + buildingsText(p);
        row.cash = format("$%d", p.cash);
        row.turns = format("%d", state.turnsTaken[static_cast<std::size_t>(i)]);
        // Records are matched by name alone, and the first record with that name is used.
        const auto record = std::find_if(state.records.begin(), state.records.end(),
                                         [&](const PlayerStats& r) { return r.name == p.nameView(); });
        if (record != state.records.end()) {
            row.record = recordFigures(*record);
            s.records = true;
        }
        s.rows.push_back(std::move(row));
    }
    return s;
}

}  // namespace tolvane::client
