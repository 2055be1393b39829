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
        {"CostPalace 0 0 0 60",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 60};
         },
         2, Verdict::Silent, 60},
        {"CostPalace 0 0 0 60, 4 bots",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 60};
         },
         4, Verdict::Silent, 60},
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
