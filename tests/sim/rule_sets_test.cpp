// Whole games under odd rule sets: every rule set that server --check lets
// through without a word ends its games; one it warns about may stall; one
// under which no one can win is refused and never played. The sweep draws
// rule sets from a seeded generator within the ranges the configuration file
// accepts, so a stall it finds is reproduced by its seed.
#include <gtest/gtest.h>

#include <functional>

#include "rule_sweep.h"

namespace tolvane::sim {
namespace {

using namespace tolvane::sim::testing;

struct RuleSetCase {
    const char* what;
    std::function<void(Rules&)> change;
    int bots;
    Verdict verdict;
    // Games played when the rules are not refused; a warned rule set is
    // played only to show that its games end all the same.
    std::uint64_t games;
};

TEST(RuleSets, EndTheirGamesOrAreCalledOutByTheCheck) {
    const RuleSetCase cases[] = {
        {"the shipped rules, 2 bots", [](Rules&) {}, 2, Verdict::Silent, 60},
        {"the shipped rules, 8 bots", [](Rules&) {}, 8, Verdict::Silent, 30},
        // Bots grew rich, and a conspiracy rated best ended every turn.
        {"BuildingsNeeded 10", [](Rules& r) { r.buildingsNeeded = 10; }, 4, Verdict::Silent, 60},
        // 64 Iron at 0.28 a turn is slow (warned), though thefts and auctions
        // let the tables end their games.
        {"CostPalace 0 0 0 60",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 60};
         },
         2, Verdict::Warned, 60},
        {"CostPalace 0 0 0 60, 4 bots",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 60};
         },
         4, Verdict::Warned, 60},
        {"CardsPerTurn 40", [](Rules& r) { r.cardsPerTurn = 40; }, 4, Verdict::Warned, 60},
        {"StartCards 255, BuildingsNeeded 5",
         [](Rules& r) {
             r.startCards = 255;
             r.buildingsNeeded = 5;
         },
         4, Verdict::Warned, 60},
        {"CardsPerTurn 0", [](Rules& r) { r.cardsPerTurn = 0; }, 4, Verdict::Warned, 0},
        {"every cost 255",
         [](Rules& r) {
             for (auto& c : r.cost) c = {255, 255, 255, 255};
         },
         4, Verdict::Warned, 0},
        // Rule sets a long sweep found stalling without a word from the check.
        // Bots rich at the ceiling traded resources away for nothing every
        // action instead of building.
        {"CardsPerTurn 5, BuildingsNeeded 5",
         [](Rules& r) {
             r.cardsPerTurn = 5;
             r.buildingsNeeded = 5;
         },
         2, Verdict::Silent, 50},
        // Bots held everything back for a building far beyond their draws.
        {"CostGuild 1 1 93 1, BuildingsNeeded 5",
         [](Rules& r) {
             r.cost[Guild] = {1, 1, 93, 1};
             r.buildingsNeeded = 5;
         },
         2, Verdict::Silent, 50},
        {"CostManufacture 1 193 1 1",
         [](Rules& r) {
             r.price[Iron] = 1;
             r.cost[Guild] = {1, 32, 1, 1};
             r.cost[Manufacture] = {1, 193, 1, 1};
         },
         2, Verdict::Silent, 50},
        // Rich bots valued the Guilds and Manufactures they still had to build
        // below nothing.
        {"MaxGuilds 5, BuildingsNeeded 13",
         [](Rules& r) {
             r.maxBuildings[Guild] = 5;
             r.buildingsNeeded = 13;
         },
         2, Verdict::Silent, 50},
        {"PriceWood 8, MaxTowers 0, BuildingsNeeded 8",
         [](Rules& r) {
             r.price[Wood] = 8;
             r.maxBuildings[Tower] = 0;
             r.buildingsNeeded = 8;
         },
         8, Verdict::Silent, 20},
        // Rules under which a Palace lies beyond what draws bring.
        {"CostWalls 1 226 1 1",
         [](Rules& r) {
             r.cost[Walls] = {1, 226, 1, 1};
         },
         8, Verdict::Warned, 0},
        {"CostPalace 1 1 243 1",
         [](Rules& r) {
             r.cost[Palace] = {1, 1, 243, 1};
         },
         4, Verdict::Warned, 0},
        {"only Manufactures draw, and no one can pay for one",
         [](Rules& r) {
             r.cardsPerTurn = 0;
             r.resourcesPerManufacture = 1;
             r.buildingsNeeded = 7;
         },
         8, Verdict::Warned, 0},
        {"ActionsPerTurn 0", [](Rules& r) { r.actionsPerTurn = 0; }, 4, Verdict::Refused, 0},
        {"BuildingsNeeded 16", [](Rules& r) { r.buildingsNeeded = 16; }, 4, Verdict::Refused, 0},
        {"no draws at all",
         [](Rules& r) {
             r.startCards = 0;
             r.cardsPerTurn = 0;
         },
         2, Verdict::Refused, 0},
    };
    for (const RuleSetCase& c : cases) {
        Rules rules = defaultConfig().rules;
        c.change(rules);
        EXPECT_EQ(verdictOf(rules), c.verdict) << c.what;
        if (c.games > 0) {
            EXPECT_EQ(stalls(c.bots, rules, c.games), 0) << c.what;
        }
    }
}

TEST(RuleSets, ASweepOfVariantsEndsEveryGameTheCheckLetsThrough) {
    const Sweep s = sweep(20, 24, 12);
    EXPECT_GT(s.games, 0u);
    EXPECT_TRUE(s.silentStalls.empty()) << joined(s.silentStalls);
}

}  // namespace
}  // namespace tolvane::sim
