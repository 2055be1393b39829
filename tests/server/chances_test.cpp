// The rolls of steals and bail against their chances, at the exact borders:
// each roll is foreseen on a copy of the server's generator.
#include <gtest/gtest.h>

#include <set>

#include "server_harness.h"

namespace tolvane::testing {

using namespace tolvane::server;
namespace {

// Draws from a copy so the server's generator is untouched, giving the roll the server will make
// next, plus 1.
int nextRoll(const Mt19937& generator) {
    Mt19937 copy = generator;
    return static_cast<int>(randInt(copy, 99)) + 1;
}

// With seed 7 and 300 rounds, rolls of 86 and above are caught (busted chance 15), 25 and below
// stolen, the rest failed; holdings and jail are reset each round.
TEST(Chances, StealCaughtAbove85AndSuccessfulUpTo25) {
    // Defaults: one Guild, no Towers: steal chance 25, busted chance 15.
    ServerHarness h("StartCards 0 CardsPerTurn 0\n", 7);
    h.startGame(2);
    h.record(0).bld[Guild] = 1;
    std::set<StealResult> outcomes;
    for (int n = 0; n < 300; ++n) {
        h.record(1).res = {5, 5, 5, 5};
        h.record(0).res = {0, 0, 0, 0};
        const int roll = nextRoll(h.server.generator);
        int r = Stone;
        const StealResult result = h.server.play.resolveSteal(h.server, 0, 1, r);
        const StealResult expected = roll >= 86   ? StealResult::Caught
                                     : roll <= 25 ? StealResult::Stolen
                                                  : StealResult::Failed;
        ASSERT_EQ(result, expected) << "roll " << roll;
        EXPECT_EQ(h.record(0).res[Stone], result == StealResult::Stolen ? 1 : 0);
        EXPECT_EQ(h.record(0).jailed, result == StealResult::Caught ? 1 : 0);
        h.record(0).jailed = 0;
        outcomes.insert(result);
    }
    // All three outcomes must occur, so each branch was reached.
    EXPECT_EQ(outcomes.size(), 3u);
}

// With BailBustChance 10, rolls 1 to 9 catch the payee and 10 frees the prisoner; the payee's Wood
// is 1 either way.
TEST(Chances, BailBustedBelowTen) {
    ServerHarness h("StartCards 0 CardsPerTurn 0 BailBustChance 10\n", 11);
    h.startGame(2);
    std::set<int> rolls;
    for (int n = 0; n < 400; ++n) {
        h.record(0).jailed = 0;
        h.record(0).res = {0, 0, 0, 0};
        h.record(1).jailed = 1;
        h.record(1).res = {1, 0, 0, 0};
        const int roll = nextRoll(h.server.generator);
        const BailResult result = h.server.play.resolveBail(h.server, 0, 1, {1, 0, 0, 0});
        ASSERT_EQ(result, roll <= 9 ? BailResult::PayeeCaught : BailResult::Freed) << "roll " << roll;
        EXPECT_EQ(h.record(0).res[Wood], 1) << "the payment stands either way";
        rolls.insert(roll);
    }
    EXPECT_TRUE(rolls.count(9) && rolls.count(10)) << "both sides of the border were tried";
}

}  // namespace
}  // namespace tolvane::testing
