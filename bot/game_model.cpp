// Bookkeeping of the bot's game copy and its belief arithmetic.
#include "game_model.h"

#include <algorithm>
#include <cmath>

namespace tolvane::bot {

namespace {
std::int8_t clampEntry(int v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); }
}  // namespace

std::int8_t beliefSubtract(std::int8_t entry, int n) {
    if (entry < 0) return kNoBelief;
    const int r = entry - n;
    return r < 0 ? kNoBelief : clampEntry(r);
}

std::int8_t beliefAdd(std::int8_t entry, int n) {
    const int base = entry < 0 ? 0 : entry;
    return clampEntry(base + n);
}

std::int8_t beliefRaise(std::int8_t entry, int n) { return entry < n ? clampEntry(n) : entry; }

void GameModel::forgetBeliefs() {
    for (auto& row : resourceBelief) row.fill(kNoBelief);
}

void GameModel::subtractBelief(int player, int resource, int n) {
    if (!inTable(player)) return;
    auto& e = resourceBelief[player][resource];
    e = beliefSubtract(e, n);
}

void GameModel::addBelief(int player, int resource, int n) {
    if (!inTable(player)) return;
    auto& e = resourceBelief[player][resource];
    e = beliefAdd(e, n);
}

void GameModel::raiseBelief(int player, int resource, int n) {
    if (!inTable(player)) return;
    auto& e = resourceBelief[player][resource];
    e = beliefRaise(e, n);
}

void keepRulesInRange(Rules& rules) {
    constexpr float kLimit = 1.0e6f;
    for (float* f : {&rules.tradeTax, &rules.taxReductionPerMarket, &rules.chancePerGuild, &rules.chancePerTower,
                     &rules.bustedPerGuild, &rules.bustedPerTower, &rules.bustedChance, &rules.bailBustChance,
                     &rules.stealChance, &rules.blindStealChance, &rules.destroyCost})
        *f = std::isnan(*f) ? 0.0f : std::clamp(*f, -kLimit, kLimit);
}

int totalBuildings(const PlayerRecord& p) {
    int sum = 0;
    for (auto b : p.bld) sum += b;
    return sum;
}

}  // namespace tolvane::bot
