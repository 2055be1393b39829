// The budget fill that sizes bids, bail asks, counter-offers, pledges and the
// surplus kept back in trades.
#include "budget.h"

#include <gtest/gtest.h>

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

TEST(Budget, FillsFromTheLastResourceAndTrimsEachToWhatStillFits) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 4> price;
        Amounts wanted;
        double budget;
        Amounts taken;
        int value;
    };
    const Case cases[] = {
        // 2*1 + 2*2 + 2*2 + 2*3 = 16, within 20: all of it.
        {"all fits", {1, 2, 2, 3}, {2, 2, 2, 2}, 20, {2, 2, 2, 2}, 16},
        // Iron 2*3 = 6 fits 7; Clay 6+2+2 = 10 > 7, back to 0; Stone likewise;
        // Wood 6+1+1 = 8 > 7, one given back: 7. No Stone nor Clay although the
        // budget would have held one of them in place of the Wood.
        {"greedy by index", {1, 2, 2, 3}, {2, 2, 2, 2}, 7, {1, 0, 0, 2}, 7},
        // Iron 2*3 = 6 > 4, one back: 3; Wood 3+3 = 6 > 4, two back: 4.
        {"trimmed twice", {1, 2, 2, 3}, {3, 0, 0, 2}, 4, {1, 0, 0, 1}, 4},
        // Iron 2*3 = 6 <= 6.5; Clay 6+2 = 8 > 6.5, back to 0.
        {"fractional budget", {1, 2, 2, 3}, {0, 0, 1, 2}, 6.5, {0, 0, 0, 2}, 6},
        // Budget 0: Iron, Clay and Stone all go back; free Wood is kept whole.
        {"free resource at budget 0", {0, 2, 2, 3}, {5, 1, 1, 1}, 0, {5, 0, 0, 0}, 0},
        // 0 > -1 already, so even the free Wood is given back.
        {"negative budget", {0, 2, 2, 3}, {5, 1, 1, 1}, -1, {0, 0, 0, 0}, 0},
        // Nothing wanted, nothing taken, whatever the budget.
        {"nothing wanted", {1, 2, 2, 3}, {0, 0, 0, 0}, 100, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Rules rules;
        rules.price = c.price;
        const BudgetFill fill = fillWithinBudget(rules, c.wanted, c.budget);
        EXPECT_EQ(fill.amounts, c.taken) << c.what;
        EXPECT_EQ(fill.value, c.value) << c.what;
    }
}

}  // namespace
}  // namespace tolvane::testing
