// Amounts that fit a cash budget: the one rule by which the bot sizes its
// bids, bail asks, counter-offers, pledges and the surplus it keeps in trades.
#pragma once

#include "records.h"
#include "rules.h"

namespace tolvane::bot {

struct BudgetFill {
    Amounts amounts{};  // what was taken of each resource
    int value = 0;      // their value at the rules' list prices
};

// Takes `wanted` resource by resource from the last index down to the first
// (Iron, the dearest at the shipped prices, comes first). After adding one
// resource it gives back single units of that same resource while the value
// of everything taken exceeds `budget`; resources taken earlier are never
// given back. So with a budget of 0 or more each resource gets as many units
// as still fit once the resources of higher index were served (a free one is
// taken whole) and the value never exceeds the budget; a negative budget
// takes nothing.
// `wanted` entries are counts of at least 0 (a negative entry is taken as it
// is and never trimmed). Any int or float budget converts to double exactly,
// so callers compare exactly as with their own type.
BudgetFill fillWithinBudget(const Rules& rules, const Amounts& wanted, double budget);

}  // namespace tolvane::bot
