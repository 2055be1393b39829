/*
 * Turns each player's building counts into the row the race panel draws. Owned buildings from
 * Guild to Sweatshop fill the first steps in table order, then come the Walls and Palace steps,
 * and lacksText adds the line saying what comes next.
 */
#include "race_model.h"

#include <algorithm>

#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

// The first character of the building's name; an empty name gives an empty string.
std::string buildingInitial(int building) { return buildingName(building).substr(0, 1); }

namespace {

// Checks run from the end of the race backwards: the Palace, then Walls, then whether enough
// buildings are owned. Example: missing 1 gives "1 more building, then Walls".
std::string lacksText(int missing, bool walls, bool palace) {
    if (palace) return "Has the Palace";
    if (walls) return "Palace next";
    if (missing <= 0) return "Walls next";
    return format("%d more building%s, then Walls", missing, missing == 1 ? "" : "s");
}

}  // namespace

std::vector<RaceRow> raceRows(const ClientState& state) {
    std::vector<RaceRow> rows;
    const int needed = state.rules.buildingsNeeded;
    // A current player is marked only once a turn has begun in the Playing phase.
    const bool inGame = state.phase == ClientState::Phase::Playing && state.turnBegun;
    for (int i = 0; i < state.count(); ++i) {
        const PlayerRecord& p = state.player(i);
        RaceRow row;
        row.own = state.isOwn(i);
        row.current = inGame && i == state.currentPlayer;
        row.name = state.name(i) + (row.own ? " (you)" : "");
        // The buildings that count towards Walls, in the order of the table.
        std::vector<int> owned;
        // Example: two Guilds and one Tower with buildingsNeeded 4 fill three steps in building
        // order and leave the fourth open. Buildings beyond buildingsNeeded fill no step.
        for (int b = Guild; b <= Sweatshop; ++b)
            for (int n = 0; n < p.bld[static_cast<std::size_t>(b)]; ++n) owned.push_back(b);
        for (int k = 0; k < needed; ++k)
            row.steps.push_back({k < static_cast<int>(owned.size()) ? owned[static_cast<std::size_t>(k)] : -1, ""});
        const bool walls = p.bld[Walls] > 0;
        const bool palace = p.bld[Palace] > 0;
        row.steps.push_back({walls ? Walls : -1, buildingInitial(Walls)});
        row.steps.push_back({palace ? Palace : -1, buildingInitial(Palace)});
        row.done = static_cast<int>(
            std::count_if(row.steps.begin(), row.steps.end(), [](const RaceStep& s) { return s.filled(); }));
        // missing goes negative when more buildings are owned than needed; lacksText treats that
        // like zero.
        row.lacks = lacksText(needed - static_cast<int>(owned.size()), walls, palace);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tolvane::client
