/*
 * Turns the client's state into what the five action dialogs show and send: build rows with costs
 * and reasons, a purchase's cost against cash, a trade's tax, shipping and balance, the odds of a
 * theft, and how many players a peek may cover. Each model reads its figures when made or on each
 * change the dialog passes in, keeps its own texts and enabled flags, and builds its request frame
 * when asked. The free helpers list players, find a player by name and format amounts for all the
 * models. Only PeekModel writes back to the state, storing what each peek showed.
 */
#include "action_models.h"

#include <algorithm>

#include "frames.h"
#include "main_window_model.h"
#include "text_format.h"

namespace tolvane::client {

// A linear search of leftOut for each player; an index in leftOut at or beyond the count matches
// nobody.
std::vector<PlayerEntry> playersExcept(const ClientState& state, std::initializer_list<int> leftOut) {
    std::vector<PlayerEntry> out;
    for (int i = 0; i < state.count(); ++i)
        if (std::find(leftOut.begin(), leftOut.end(), i) == leftOut.end()) out.push_back({i, state.name(i)});
    return out;
}

std::vector<PlayerEntry> otherPlayers(const ClientState& state) { return playersExcept(state, {state.ownIndex}); }

int lowestIndexNamed(const ClientState& state, const std::string& name) {
    for (int i = 0; i < state.count(); ++i)
        if (state.name(i) == name) return i;
    return -1;
}

int highestIndexNamed(const ClientState& state, const std::string& name) {
    for (int i = state.count() - 1; i >= 0; --i)
        if (state.name(i) == name) return i;
    return -1;
}

Amounts toAmounts(const std::array<int, kResourceCount>& values) {
    Amounts a{};
    std::transform(values.begin(), values.end(), a.begin(), [](int v) { return static_cast<std::int8_t>(v); });
    return a;
}

std::string amountsText(int a, int b, int c, int d) { return format("%d / %d / %d / %d", a, b, c, d); }

std::string amountsWithNames(const std::array<int, kResourceCount>& amounts) {
    std::vector<std::string> parts;
    for (int k = 0; k < kResourceCount; ++k)
        if (const int n = amounts[static_cast<std::size_t>(k)]; n != 0)
            parts.push_back(format("%d ", n) + resourceName(k));
    return parts.empty() ? "nothing" : join(parts, ", ");
}

// ---- build

namespace {

// What the player lacks of the building's cost, per resource.
std::array<int, kResourceCount> missingFor(const Rules& rules, const PlayerRecord& player, int building) {
    // Per resource, the cost minus what the player holds, never below 0: a cost of 3 Stone with 1
    // held gives 2, with 5 held gives 0.
    std::array<int, kResourceCount> missing{};
    for (std::size_t k = 0; k < kResourceCount; ++k)
        missing[k] = std::max(0, rules.cost[static_cast<std::size_t>(building)][k] - player.res[k]);
    return missing;
}

}  // namespace

std::string buildReason(const Rules& rules, const PlayerRecord& player, int building) {
    if (building < 0 || building >= kBuildingCount) return "";
    // buildCheck picks the case; an out-of-range building returns empty before it is asked, and
    // BuildOk and BuildInvalid both give no reason.
    switch (buildCheck(rules, player, static_cast<std::uint8_t>(building))) {
        case BuildOk:
        case BuildInvalid:
            return "";
        case BuildNotAllowed: {
            // Palace is the one building whose condition is worded as Walls; any other refused
            // building counts Guild, Harbor, Manufacture, Tower and Sweatshop together against
            // rules.buildingsNeeded.
            if (building == Palace) return "needs Walls";
            const auto& bld = player.bld;
            const int held = bld[Guild] + bld[Harbor] + bld[Manufacture] + bld[Tower] + bld[Sweatshop];
            return format("needs %d of Guild, Harbor, Manufacture, Tower and Sweatshop together (you have %d)",
                          rules.buildingsNeeded, held);
        }
        case BuildMaxReached:
            return format("you own the most allowed (%d)", rules.maxBuildings[static_cast<std::size_t>(building)]);
        case BuildTooExpensive:
            return "missing " + amountsWithNames(missingFor(rules, player, building));
    }
    return "";
}

std::string buildHint(const Rules& rules, const PlayerRecord& player) {
    int closest = -1;
    int closestMissing = 0;
    for (int b = 0; b < kBuildingCount; ++b) {
        // Only buildings refused for their cost are candidates; those not allowed, at their limit
        // or invalid are skipped.
        if (buildCheck(rules, player, static_cast<std::uint8_t>(b)) != BuildTooExpensive) continue;
        const auto missing = missingFor(rules, player, b);
        const int total = missing[0] + missing[1] + missing[2] + missing[3];
        // The strict < keeps the lower-indexed building on a tie; missing (1,0,2,0), a total of 3,
        // loses to (0,0,0,2) at 2.
        if (closest < 0 || total < closestMissing) {
            closest = b;
            closestMissing = total;
        }
    }
    // No building was refused for its cost, so the text speaks of limits.
    if (closest < 0) return "Every building you may build has reached its limit";
    return "You cannot afford any building you may build; " + buildingWithArticle(closest) + " is " +
           buildReason(rules, player, closest);
}

BuildModel::BuildModel(const ClientState& state) {
    // A row is enabled only when buildCheck answers BuildOk.
    for (int b = 0; b < kBuildingCount; ++b)
        rows_[static_cast<std::size_t>(b)] = {
            buildingName(b), costText(state.rules, b),
            buildCheck(state.rules, state.own(), static_cast<std::uint8_t>(b)) == BuildOk,
            buildReason(state.rules, state.own(), b)};
}

// The building index follows MsgBuild as one signed byte.
Message BuildModel::build(int building) { return FrameBuilder(MsgBuild).signedByte(building); }

// ---- buy

BuyModel::BuyModel(const ClientState& state) : state_(state) {}

void BuyModel::setAmount(int resource, int value) {
    // The cost is summed afresh over all four amounts, price times amount: prices 2, 3, 4, 5 with
    // amounts 1, 0, 2, 0 give 10; a cost of 0 also enables Buy, since any cash of 0 or more covers
    // it.
    amounts_[static_cast<std::size_t>(resource)] = std::clamp(value, 0, kSpinDefaultMax);
    cost_ = 0;
    for (std::size_t k = 0; k < kResourceCount; ++k) cost_ += state_.rules.price[k] * amounts_[k];
    buyEnabled_ = state_.own().cash >= cost_;
}

std::string BuyModel::cashText() const { return "Cash: " + money(state_.own().cash); }

std::string BuyModel::costText() const { return "Cost: " + money(cost_); }

Message BuyModel::buy() const { return amountsFrame(MsgBuyResources, toAmounts(amounts_)); }

// ---- trade

namespace {

// The tax and its factor. A factor of 2 or more reads as a multiple, so that
// the sample rules' 100 shows as "100 times" rather than "10000%".
std::string taxLine(int tax, float factor) {
    // A factor of 2 or more prints with %g as a multiple; below that, the factor times 100 goes
    // through saturatedInt as a percent, so 0.25 prints 25%.
    if (factor >= 2.0f)
        return format("Tax: %s (%g times the value bought)", money(tax).c_str(), static_cast<double>(factor));
    return format("Tax: %s (%d%%)", money(tax).c_str(), saturatedInt(static_cast<double>(factor * 100.0f)));
}

// Beyond this the tax can never be paid (a trade moves at most 4 x 127
// resources), and the core's formula would leave the range of an int.
constexpr float kUnpayableTax = 1e9f;

}  // namespace

std::string taxRate(float factor) {
    if (factor >= 2.0f) return format("%g times the value bought", static_cast<double>(factor));
    return format("%d%% of the value bought", saturatedInt(static_cast<double>(factor * 100.0f)));
}

TradeModel::TradeModel(const ClientState& state) : state_(state) {
    // Shipping depends only on the own Harbor count, so it is worked out once for the dialog.
    shippingText_ = "Shipping: " + money(shipping());
    // update fills the tax and balance texts for the all-zero fields before any spinner moves.
    update();
    // The cheapest resource bought alone shows what the tax makes of a trade.
    const float factor = taxFactor();
    int cheapest = -1;
    // Finds the lowest positive price; unpriced resources, and later ties, are passed over.
    for (int k = 0; k < kResourceCount; ++k) {
        const int price = state.rules.price[static_cast<std::size_t>(k)];
        if (price > 0 && (cheapest < 0 || price < state.rules.price[static_cast<std::size_t>(cheapest)])) cheapest = k;
    }
    // No warning without a priced resource, or when the factor is below 1, that is while the tax
    // is less than the value bought.
    if (cheapest < 0 || factor < 1.0f) return;
    const int price = state.rules.price[static_cast<std::size_t>(cheapest)];
    const float tax = factor * static_cast<float>(price);
    // Written as a negated < so that a NaN tax also counts as unpayable.
    if (!(tax < kUnpayableTax)) {
        warningText_ = "This server's tax is more than any trade can pay: no trade can go through.";
        return;
    }
    // What the one-unit purchase costs in all: its price, the tax rounded by halfUp, and shipping.
    const long long cost = price + halfUp(tax) + shipping();
    warningText_ = "This server's tax is " + taxRate(factor) + ": buying 1 " + resourceName(cheapest) + " (" +
                   money(price) + ") costs resources worth " + money(cost) +
                   ", so a trade gives away far more than it brings.";
}

int TradeModel::shipping() const {
    const int harbors = state_.own().bld[Harbor];
    // Each Harbor beyond the first takes shippingReductionPerMarket off, down to 0; with no
    // Harbor, harbors - 1 is -1 and shipping rises by one reduction: cost 5 and reduction 2 give
    // 7, 5, 3 for 0, 1, 2 Harbors.
    return std::max(0, state_.rules.shippingCost - state_.rules.shippingReductionPerMarket * (harbors - 1));
}

float TradeModel::taxFactor() const {
    const int harbors = state_.own().bld[Harbor];
    // The tax factor falls the same way per Harbor beyond the first and is clamped at 0.
    const float factor = state_.rules.tradeTax - static_cast<float>(harbors - 1) * state_.rules.taxReductionPerMarket;
    return factor < 0.0f ? 0.0f : factor;
}

int TradeModel::fieldMax(int field) const {
    // Odd fields sell, and a player can sell no more than the own stock of resource field / 2.
    if (field % 2 == 1) return state_.ownStock(field / 2);
    return kSpinDefaultMax;
}

void TradeModel::setField(int field, int value) {
    if (field < 0 || field >= 2 * kResourceCount) return;
    value = std::clamp(value, 0, fieldMax(field));
    fields_[static_cast<std::size_t>(field)] = value;
    // field ^ 1 is the other field of the same row: 5 (sell resource 2) pairs with 4 (buy resource
    // 2), so no row is bought and sold at once.
    if (value > 0) fields_[static_cast<std::size_t>(field ^ 1)] = 0;
    update();
}

Amounts TradeModel::amounts() const {
    Amounts a{};
    for (int k = 0; k < kResourceCount; ++k)
        a[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(value(sellField(k)) - value(buyField(k)));
    return a;
}

void TradeModel::update() {
    const Amounts a = amounts();
    float taken = 0.0f;
    for (std::size_t k = 0; k < kResourceCount; ++k)
        if (a[k] < 0) taken += static_cast<float>(-a[k] * state_.rules.price[k]);
    const float factor = taxFactor();
    const float tax = factor * taken;
    if (!(tax < kUnpayableTax)) {
        taxText_ = "Tax: more than any trade is worth";
        balanceText_ = "Balance: too costly";
        tradeEnabled_ = false;
        return;
    }
    taxText_ = taxLine(static_cast<int>(halfUp(tax)), factor);
    const bool buys = std::any_of(a.begin(), a.end(), [](std::int8_t n) { return n < 0; });
    const bool sells = std::any_of(a.begin(), a.end(), [](std::int8_t n) { return n > 0; });
    // Every path below starts from false, so only a trade that buys something and keeps a balance
    // of 0 or more enables it.
    tradeEnabled_ = false;
    // Selling alone would hand resources to the bank for nothing.
    if (!buys) {
        balanceText_ = sells ? "Choose what to buy: selling alone gives resources away for nothing"
                             : "Choose what to sell and what to buy";
        return;
    }
    // tradeBalance decides from the rules, the own record and the amounts.
    const int balance = tradeBalance(state_.rules, state_.own(), a);
    balanceText_ = "Balance: " + money(balance);
    tradeEnabled_ = balance >= 0;
}

Message TradeModel::trade() const { return amountsFrame(MsgTrade, amounts()); }

// ---- steal

StealModel::StealModel(const ClientState& state) : state_(state), victims_(otherPlayers(state)) { select(0, 0); }

const std::array<const char*, 5>& StealModel::resourceChoices() {
    static const std::array<const char*, 5> kChoices = {"Randomly", "Wood", "Stone", "Clay", "Iron"};
    return kChoices;
}

void StealModel::select(int resourceChoice, int victimChoice) {
    // Position 0 is "Randomly"; clamping keeps a stray position within the five choices.
    resourceChoice_ = std::clamp(resourceChoice, 0, 4);
    victim_ = -1;
    if (victimChoice >= 0 && victimChoice < static_cast<int>(victims_.size()))
        victim_ = lowestIndexNamed(state_, victims_[static_cast<std::size_t>(victimChoice)].name);
}

std::string StealModel::successText() const {
    return format("Success: %.1f %%",
                  static_cast<double>(stealChance(state_.rules, state_.own(), state_.player(victim_), resource())));
}

std::string StealModel::bustedText() const {
    return format("Busted: %.1f %%",
                  static_cast<double>(bustedChance(state_.rules, state_.own(), state_.player(victim_))));
}

Message StealModel::steal() const { return FrameBuilder(MsgSteal).signedByte(resource()).signedByte(victim_); }

// ---- peek

PeekModel::PeekModel(ClientState& state)
    : state_(state), allowance_(state.own().bld[Tower] * state.rules.watchPerTower) {
    // One unticked row with empty stock per other player.
    for (auto& p : otherPlayers(state)) rows_.push_back({std::move(p), false, ""});
}

int PeekModel::ticked() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.ticked; }));
}

bool PeekModel::toggle(int row, bool isTicked) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    Row& r = rows_[static_cast<std::size_t>(row)];
    r.ticked = isTicked;
    // The tick is taken first and undone if the count exceeds the allowance: with an allowance of
    // 1 and one row ticked, ticking a second gives 2 > 1 and leaves it unticked.
    if (ticked() > allowance_) r.ticked = false;
    return r.ticked;
}

// The count left is the allowance minus the rows ticked now.
std::string PeekModel::title() const { return format("Spy on (%d left)", allowance_ - ticked()); }

Message PeekModel::peek() {
    peekEnabled_ = false;
    for (Row& r : rows_) {
        if (!r.ticked) continue;
        // Each ticked row reads the player's record as the state holds it now.
        const PlayerRecord& seen = state_.player(r.player.index);
        r.stock = amountsText(seen.res);
        // A sighting, the name and the stock seen, is stored only for an index the state counts as
        // a player.
        if (state_.isPlayer(r.player.index))
            state_.peeked[static_cast<std::size_t>(r.player.index)] = ClientState::Sighting{r.player.name, seen.res};
    }
    return makeMessage(MsgPeek);
}

}  // namespace tolvane::client
