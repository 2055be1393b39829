// Bookkeeping of the bot's game copy: beliefs forgotten and rules brought
// into range. The belief arithmetic is inline in the header.
#include "game_model.h"

#include <algorithm>
#include <cmath>

namespace tolvane::bot {

void GameModel::forgetBeliefs() {
    for (auto& row : resourceBelief) row.fill(kNoBelief);
}

void keepRulesInRange(Rules& rules) {
    constexpr float kLimit = 1.0e6f;
    for (float* f : {&rules.tradeTax, &rules.taxReductionPerMarket, &rules.chancePerGuild, &rules.chancePerTower,
                     &rules.bustedPerGuild, &rules.bustedPerTower, &rules.bustedChance, &rules.bailBustChance,
                     &rules.stealChance, &rules.blindStealChance, &rules.destroyCost})
        *f = std::isnan(*f) ? 0.0f : std::clamp(*f, -kLimit, kLimit);
}

}  // namespace tolvane::bot
