// The read-only slice of the bot's game model that the event builders of the
// appraisal need. The bot fills it from its own records; the engine never
// sees the network.
#pragma once

#include <span>

#include "records.h"
#include "rules.h"

namespace tolvane::bot {

struct GameView {
    const Rules& rules;
    std::span<const PlayerRecord> players;  // index = player index, size = player count
    int ownIndex = -1;
    int chosenBuilding = 0;  // the building the bot has in view

    // An index inside the player table and the 8 slots of every record.
    bool validPlayer(int index) const {
        return index >= 0 && index < kMaxPlayers && static_cast<std::size_t>(index) < players.size();
    }
};

// Cash value of one resource draw of `player` as the bot estimates it (its
// Manufactures shift the roll toward the dearer resources).
float expectedDrawValue(const Rules& rules, const PlayerRecord& player);

}  // namespace tolvane::bot
