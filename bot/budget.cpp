// The budget fill behind the bot's bids, asks, counter-offers and pledges.
#include "budget.h"

namespace tolvane::bot {

BudgetFill fillWithinBudget(const Rules& rules, const Amounts& wanted, double budget) {
    BudgetFill fill;
    for (int r = kResourceCount - 1; r >= 0; --r) {
        auto& taken = fill.amounts[r];
        taken = wanted[r];
        fill.value += taken * rules.price[r];
        while (taken > 0 && static_cast<double>(fill.value) > budget) {
            --taken;
            fill.value -= rules.price[r];
        }
    }
    return fill;
}

}  // namespace tolvane::bot
