/*
 * Checks the client's action dialogs (build, buy, trade, steal, peek) and the player-list helpers
 * against the fixture's game, with Ann as the own player at seat 0. Each test edits the shared
 * state (stock, buildings, rules), constructs a model from it, and compares the model's texts,
 * enabled flags and message payloads with fixed values. The worked figures rest on the default
 * prices these tests show: Wood $1, Stone $2, Clay $2, Iron $3. Resources are indexed Wood, Stone,
 * Clay, Iron. Case loops that change the state build a fresh model for each case.
 */
#include "action_models.h"

#include <limits>

#include "client_fixture.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

class ActionModelsTest : public ClientFixture {};

// playersExcept goes through seats 0 to playerCount-1 in order and drops those whose index is
// listed. Indices that match no seat, like -1, 3 and 7, drop nobody. otherPlayers does the same
// with ownIndex alone, so with the own seat on Bob it leaves Ann and then Cyd.
TEST_F(ActionModelsTest, PlayerListsLeaveOutTheGivenIndicesAndStopAtTheCount) {
    struct Case {
        std::initializer_list<int> leftOut;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {{}, {0, 1, 2}},
        {{0}, {1, 2}},
        {{0, 2}, {1}},
        {{-1, 3, 7}, {0, 1, 2}},  // indices outside the table leave nobody out
    };
    for (const Case& c : cases) {
        std::vector<int> listed;
        for (const PlayerEntry& p : playersExcept(state, c.leftOut)) listed.push_back(p.index);
        // An empty list has no first element to print, so -9 marks that case in the failure
        // message.
        EXPECT_EQ(listed, c.listed) << "first left out: " << (c.leftOut.size() > 0 ? *c.leftOut.begin() : -9);
    }
    state.ownIndex = 1;
    ASSERT_EQ(otherPlayers(state).size(), 2u);
    EXPECT_EQ(otherPlayers(state)[1].name, "Cyd");
}

// In range, ownStock reads res, so Wood gives 4 and Iron 7. It gives 0 for the resource indices -1
// and kResourceCount, and for an ownIndex of kMaxPlayers.
TEST_F(ActionModelsTest, OwnStockIsZeroOutsideTheFourResourcesAndForAnUnusableIndex) {
    own().res = {4, 5, 6, 7};
    struct Case {
        int ownIndex;
        int resource;
        int stock;
    };
    const Case cases[] = {{0, Wood, 4}, {0, Iron, 7}, {0, -1, 0}, {0, kResourceCount, 0}, {kMaxPlayers, Wood, 0}};
    for (const Case& c : cases) {
        state.ownIndex = static_cast<std::uint8_t>(c.ownIndex);
        EXPECT_EQ(state.ownStock(c.resource), c.stock) << "own " << c.ownIndex << " resource " << c.resource;
    }
}

// Guild at 3 hits its limit. Those three Guilds also count toward the three lower buildings Walls
// needs, so Walls is open. Palace, needing Walls, is not. The cost column lists amounts per
// resource, not dollars.
TEST_F(ActionModelsTest, BuildOffersWhatBuildCheckAllows) {
    own().res = {1, 1, 1, 1};
    own().bld[Guild] = 3;  // at the limit
    BuildModel build(state);
    EXPECT_FALSE(build.rows()[Guild].enabled);
    EXPECT_TRUE(build.rows()[Harbor].enabled);
    EXPECT_TRUE(build.rows()[Walls].enabled);    // three buildings below Walls
    EXPECT_FALSE(build.rows()[Palace].enabled);  // no Walls yet, although affordable
    EXPECT_EQ(build.rows()[Tower].name, "Tower");
    EXPECT_EQ(build.rows()[Tower].cost, "1 / 1 / 1 / 1");
    EXPECT_EQ(build.rows()[Harbor].reason, "");
    EXPECT_EQ(build.rows()[Guild].reason, "you own the most allowed (3)");
    EXPECT_EQ(build.rows()[Palace].reason, "needs Walls");
    // The build message carries only the building index, 5 for Walls.
    EXPECT_EQ(payloadOf(BuildModel::build(Walls)), bytes({5}));
}

// Each row of the Build dialog says why it is disabled, from buildCheck.
TEST_F(ActionModelsTest, BuildRowsSayWhyTheyAreDisabled) {
    using Buildings = std::array<std::uint8_t, kBuildingCount>;
    struct Case {
        std::array<std::uint8_t, kResourceCount> res;
        Buildings bld;
        int building;
        const char* reason;
    };
    // Traces: Harbor with {1,0,1,0} lacks Stone and Iron. Walls with one Guild and one Harbor
    // counts 2 of 3, and a third building opens it. Palace is refused for lack of Walls though
    // affordable; once Walls is owned but the stock is empty, it lists all four missing resources.
    const Case cases[] = {
        {{1, 1, 1, 1}, {}, Guild, ""},
        {{1, 0, 1, 0}, {}, Harbor, "missing 1 Stone, 1 Iron"},
        {{1, 1, 1, 1}, {0, 0, 3}, Manufacture, "you own the most allowed (3)"},
        {{1, 1, 1, 1},
         {1, 1},
         Walls,
         "needs 3 of Guild, Harbor, Manufacture, Tower and Sweatshop together (you have 2)"},
        {{1, 1, 1, 1}, {1, 1, 1}, Walls, ""},
        {{1, 1, 1, 1}, {3, 3, 3, 3, 3}, Palace, "needs Walls"},
        {{0, 0, 0, 0}, {1, 1, 1, 0, 0, 1}, Palace, "missing 1 Wood, 1 Stone, 1 Clay, 1 Iron"},
    };
    for (const Case& c : cases) {
        own().res = c.res;
        own().bld = c.bld;
        const BuildModel build(state);
        const BuildModel::Row& row = build.rows()[static_cast<std::size_t>(c.building)];
        EXPECT_EQ(row.reason, c.reason) << row.name;
        // A row is enabled exactly when its reason is empty, and the free buildReason must give
        // the same text the row shows.
        EXPECT_EQ(row.enabled, std::string(c.reason).empty()) << row.name;
        EXPECT_EQ(buildReason(state.rules, own(), c.building), c.reason) << row.name;
    }
    EXPECT_EQ(buildReason(state.rules, own(), 7), "");
}

// buildHint names a building within its limit that the stock cannot pay for, with what it lacks;
// Guild at 3 gives way to Harbor. In the last case fifteen buildings fall short of buildingsNeeded
// 16, which shuts Walls and therefore Palace, so nothing is left to build.
TEST_F(ActionModelsTest, BuildHintNamesTheClosestBuilding) {
    struct Case {
        std::array<std::uint8_t, kResourceCount> res;
        std::array<std::uint8_t, kBuildingCount> bld;
        int buildingsNeeded;
        const char* hint;
    };
    const Case cases[] = {
        {{0, 0, 0, 0},
         {},
         3,
         "You cannot afford any building you may build; a Guild is missing 1 Wood, 1 Stone, 1 Clay, 1 Iron"},
        // The Guild is at its limit: the next in reach is a Harbor.
        {{1, 1, 1, 0}, {3}, 3, "You cannot afford any building you may build; a Harbor is missing 1 Iron"},
        {{1, 1, 1, 1}, {3, 3, 3, 3, 3}, 16, "Every building you may build has reached its limit"},
    };
    for (const Case& c : cases) {
        own().res = c.res;
        own().bld = c.bld;
        state.rules.buildingsNeeded = static_cast<std::uint8_t>(c.buildingsNeeded);
        EXPECT_EQ(buildHint(state.rules, own()), c.hint);
    }
}

// Buy stays off until some field is set, even to 0. After that it is on only while the cost fits
// the cash: Wood $1 plus Iron $3 is 4 of the 5 dollars, and adding Stone $2 makes 6.
TEST_F(ActionModelsTest, BuyIsEnabledOnceAFieldChangedAndTheCashSuffices) {
    own().cash = 5;
    BuyModel buy(state);
    EXPECT_FALSE(buy.buyEnabled());
    EXPECT_EQ(buy.cashText(), "Cash: $5");
    EXPECT_EQ(buy.costText(), "Cost: $0");

    buy.setAmount(Wood, 1);
    buy.setAmount(Iron, 1);
    EXPECT_EQ(buy.costText(), "Cost: $4");
    EXPECT_TRUE(buy.buyEnabled());
    buy.setAmount(Stone, 1);
    EXPECT_EQ(buy.costText(), "Cost: $6");
    EXPECT_FALSE(buy.buyEnabled());
    // buy() still builds the message while disabled. The payload is one amount per resource, in
    // resource order.
    EXPECT_EQ(payloadOf(buy.buy()), bytes({1, 1, 0, 1}));

    BuyModel zero(state);
    zero.setAmount(Clay, 0);
    EXPECT_TRUE(zero.buyEnabled());
    EXPECT_EQ(payloadOf(zero.buy()), bytes({0, 0, 0, 0}));
}

// Each resource has a buy and a sell field, and setting one clears the other. amounts() gives sold
// resources as positive and bought ones as negative. The payload sends them as bytes, so -1 goes
// out as 255.
TEST_F(ActionModelsTest, TradeFieldsAreEitherBuyOrSell) {
    own().res = {5, 0, 0, 0};
    TradeModel trade(state);
    trade.setField(TradeModel::buyField(Wood), 3);
    trade.setField(TradeModel::sellField(Wood), 2);
    EXPECT_EQ(trade.value(TradeModel::buyField(Wood)), 0);
    EXPECT_EQ(trade.amounts()[Wood], 2);

    // Nothing to sell: the field cannot leave 0.
    EXPECT_EQ(trade.fieldMax(TradeModel::sellField(Stone)), 0);
    // Sell fields are capped at the own stock (0 for Stone, 5 for Wood), so the 4 is clamped to 0.
    // Buy fields are capped at 10 here.
    trade.setField(TradeModel::sellField(Stone), 4);
    EXPECT_EQ(trade.value(TradeModel::sellField(Stone)), 0);
    EXPECT_EQ(trade.fieldMax(TradeModel::sellField(Wood)), 5);
    EXPECT_EQ(trade.fieldMax(TradeModel::buyField(Stone)), 10);

    // Setting a field to 0 leaves the other one alone.
    trade.setField(TradeModel::buyField(Clay), 1);
    trade.setField(TradeModel::sellField(Clay), 0);
    EXPECT_EQ(trade.amounts()[Clay], -1);
    EXPECT_EQ(payloadOf(trade.trade()), bytes({2, 0, -1, 0}));
}

// At 10% tax and $2 shipping, selling 3 Wood ($3) for 1 Clay ($2) gives 3 - 2 - 2 = -1, and
// selling 5 gives +1. The tax is on what is bought: 10% of 2 rounds to 0.
TEST_F(ActionModelsTest, TradeShowsBalanceShippingAndTax) {
    state.rules.tradeTax = 0.1f;
    state.rules.taxReductionPerMarket = 0.0f;
    own().res = {5, 0, 0, 0};
    own().bld[Harbor] = 1;
    TradeModel trade(state);
    EXPECT_EQ(trade.shippingText(), "Shipping: $2");
    EXPECT_EQ(trade.taxText(), "Tax: $0 (10%)");
    EXPECT_EQ(trade.balanceText(), "Choose what to sell and what to buy");
    EXPECT_FALSE(trade.tradeEnabled());

    trade.setField(TradeModel::sellField(Wood), 3);
    trade.setField(TradeModel::buyField(Clay), 1);
    EXPECT_EQ(trade.balanceText(), "Balance: -$1");
    EXPECT_FALSE(trade.tradeEnabled());
    trade.setField(TradeModel::sellField(Wood), 5);
    EXPECT_EQ(trade.balanceText(), "Balance: $1");
    EXPECT_TRUE(trade.tradeEnabled());

    trade.setField(TradeModel::buyField(Iron), 10);  // 2 + 30 taken: tax halfUp(3.2) = 3
    EXPECT_EQ(trade.taxText(), "Tax: $3 (10%)");

    // Without a Harbor the shipping charge rises and the default tax factor is 100.
    ClientState plain = state;
    plain.rules = defaultConfig().rules;
    plain.rules.shippingReductionPerMarket = 1;
    plain.players[0].bld[Harbor] = 0;
    TradeModel noHarbor(plain);
    EXPECT_EQ(noHarbor.shippingText(), "Shipping: $3");
    // A factor this large (125) is written as times; 2 is too, while 1.5 is still a percent.
    EXPECT_EQ(noHarbor.taxText(), "Tax: $0 (125 times the value bought)");
}

// The factor and prices come from the server; a tax no trade could pay
// disables "Trade" whatever the figures.
TEST_F(ActionModelsTest, TradeTaxBeyondAnyTradeCannotBePaid) {
    struct Case {
        float tradeTax;
        const char* taxText;
        const char* balanceText;
        bool enabled;
    };
    // Five Wood sold for one Stone: worth 5 - 2 = 3, shipping 2, and the tax
    // on the 2 taken.
    const float inf = std::numeric_limits<float>::infinity();
    // The trade is worth 3 with shipping 2. A tax of 0.25 × 2 = 0.5 rounds up to 1, leaving a
    // balance of 0 that still allows the trade. A factor of 1.5 gives a tax of 3 and -2, and 2.0
    // gives 4 and -3. Factors of 1e30, infinity and NaN are all reported as unpayable.
    const Case cases[] = {
        {0.25f, "Tax: $1 (25%)", "Balance: $0", true},  // halfUp(0.5)
        {1.5f, "Tax: $3 (150%)", "Balance: -$2", false},
        {2.0f, "Tax: $4 (2 times the value bought)", "Balance: -$3", false},
        {1e30f, "Tax: more than any trade is worth", "Balance: too costly", false},
        {inf, "Tax: more than any trade is worth", "Balance: too costly", false},
        {std::numeric_limits<float>::quiet_NaN(), "Tax: more than any trade is worth", "Balance: too costly", false},
    };
    own().res = {5, 0, 0, 0};
    own().bld[Harbor] = 1;
    state.rules.shippingCost = 2;
    for (const Case& c : cases) {
        state.rules.tradeTax = c.tradeTax;
        TradeModel trade(state);
        trade.setField(TradeModel::sellField(Wood), 5);
        trade.setField(TradeModel::buyField(Stone), 1);
        EXPECT_EQ(trade.taxText(), c.taxText) << c.tradeTax;
        EXPECT_EQ(trade.balanceText(), c.balanceText) << c.tradeTax;
        EXPECT_EQ(trade.tradeEnabled(), c.enabled) << c.tradeTax;
    }
}

// A trade goes only when something is bought: selling alone hands
// resources to the bank for nothing.
TEST_F(ActionModelsTest, TradeAsksForWhatIsStillToChoose) {
    // Field 2r is the buy field and 2r+1 the sell field of resource r. So {0, 3} sells 3 Wood and
    // {0, 0, 1} buys 1 Stone.
    struct Case {
        std::array<int, 2 * kResourceCount> fields;  // buy, sell per resource
        const char* balance;
        bool enabled;
    };
    const Case cases[] = {
        {{}, "Choose what to sell and what to buy", false},
        {{0, 3}, "Choose what to buy: selling alone gives resources away for nothing", false},
        {{0, 0, 1}, "Balance: -$4", false},  // one Stone bought: 2 + shipping 2
        {{0, 5, 1}, "Balance: $1", true},
    };
    state.rules.tradeTax = 0.0f;
    own().res = {5, 0, 0, 0};
    own().bld[Harbor] = 1;
    for (const Case& c : cases) {
        TradeModel trade(state);
        for (int f = 0; f < 2 * kResourceCount; ++f) trade.setField(f, c.fields[static_cast<std::size_t>(f)]);
        EXPECT_EQ(trade.balanceText(), c.balance);
        EXPECT_EQ(trade.tradeEnabled(), c.enabled) << c.balance;
    }
}

// The shipped rules tax what is bought 100 times; the dialog says plainly
// what that makes of a trade.
TEST_F(ActionModelsTest, TradeWarnsWhenTheTaxMakesEveryTradeRuinous) {
    // Buying 1 Wood costs its price plus the tax plus $2 shipping: 1 + 100 + 2 = 103 and 1 + 75 +
    // 2 = 78. At 150%, the tax of 1.5 rounds to 2, giving 5. A factor of 0.5 gives no warning.
    struct Case {
        float tradeTax;
        int harbors;
        const char* warning;
    };
    const Case cases[] = {
        {100.0f, 1,
         "This server's tax is 100 times the value bought: buying 1 Wood ($1) costs resources worth $103, so a trade "
         "gives away far more than it brings."},
        // 100 - 25 for the second Harbor.
        {100.0f, 2,
         "This server's tax is 75 times the value bought: buying 1 Wood ($1) costs resources worth $78, so a trade "
         "gives away far more than it brings."},
        {1.5f, 1,
         "This server's tax is 150% of the value bought: buying 1 Wood ($1) costs resources worth $5, so a trade "
         "gives away far more than it brings."},
        {0.5f, 1, ""},
        {1e30f, 1, "This server's tax is more than any trade can pay: no trade can go through."},
    };
    for (const Case& c : cases) {
        // Rules are reset each case, so only tradeTax and the Harbor count differ.
        state.rules = defaultConfig().rules;
        state.rules.tradeTax = c.tradeTax;
        own().bld[Harbor] = static_cast<std::uint8_t>(c.harbors);
        EXPECT_EQ(TradeModel(state).warningText(), c.warning) << c.tradeTax;
    }
}

// The victims are the others, Bob then Cyd. With no resource chosen (-1) the steal is blind and
// aims at the first victim. select takes a resource choice offset by one (1 is Wood, 4 is Iron)
// and a victim row. The payload is the resource, then the seat.
TEST_F(ActionModelsTest, StealShowsChancesAndAimsAtTheLowestIndexOfAName) {
    own().bld[Guild] = 1;
    state.players[2].bld[Tower] = 1;
    StealModel steal(state);
    ASSERT_EQ(steal.victims().size(), 2u);
    EXPECT_EQ(steal.victims()[0].name, "Bob");
    EXPECT_EQ(steal.resource(), -1);
    EXPECT_EQ(steal.victim(), 1);
    EXPECT_EQ(steal.successText(), "Success: 50.0 %");  // blind steal
    EXPECT_EQ(steal.bustedText(), "Busted: 15.0 %");

    steal.select(1, 1);  // Wood from Cyd, who has a Tower
    EXPECT_EQ(steal.successText(), "Success: 12.5 %");
    EXPECT_EQ(steal.bustedText(), "Busted: 35.0 %");
    EXPECT_EQ(steal.steal().type(), MsgSteal);
    EXPECT_EQ(payloadOf(steal.steal()), bytes({0, 2}));

    state.players[2].setName("Ann");  // the same name as the own player
    StealModel twins(state);
    // Row 1 now reads Ann, which resolves to seat 0, the lowest seat with that name, even though
    // it is the own seat.
    twins.select(4, 1);
    EXPECT_EQ(twins.victim(), 0);
    EXPECT_EQ(payloadOf(twins.steal()), bytes({3, 0}));
}

// Four players leave three rows to spy on, and one Tower allows one tick. A refused toggle returns
// false and leaves the count as it was. peek() turns the dialog off and fills only the ticked
// rows: Bob's row shows his stock and Cyd's stays empty.
TEST_F(ActionModelsTest, PeekAllowsOnePlayerPerTower) {
    addPlayer("Dee");
    state.players[1].res = {1, 2, 3, 4};
    own().bld[Tower] = 1;
    PeekModel peek(state);
    ASSERT_EQ(peek.rows().size(), 3u);
    EXPECT_EQ(peek.title(), "Spy on (1 left)");
    EXPECT_TRUE(peek.toggle(0, true));
    EXPECT_EQ(peek.title(), "Spy on (0 left)");
    EXPECT_FALSE(peek.toggle(1, true));
    EXPECT_EQ(peek.title(), "Spy on (0 left)");

    EXPECT_TRUE(peek.peekEnabled());
    EXPECT_EQ(peek.peek().type(), MsgPeek);
    EXPECT_FALSE(peek.peekEnabled());
    EXPECT_EQ(peek.rows()[0].stock, "1 / 2 / 3 / 4");
    EXPECT_EQ(peek.rows()[1].stock, "");
}

TEST_F(ActionModelsTest, PeekAllowsWatchPerTowerPlayersPerTower) {
    addPlayer("Dee");
    own().bld[Tower] = 1;
    // One Tower with watchPerTower 2 allows two ticks, so the third is refused.
    state.rules.watchPerTower = 2;
    PeekModel peek(state);
    EXPECT_EQ(peek.title(), "Spy on (2 left)");
    EXPECT_TRUE(peek.toggle(0, true));
    EXPECT_TRUE(peek.toggle(1, true));
    EXPECT_FALSE(peek.toggle(2, true));
}

// With no Tower nothing can be ticked, yet peek still yields a MsgPeek with an empty payload, and
// no row gains a stock.
TEST_F(ActionModelsTest, PeekWithoutTowersTicksNothingButStillSends) {
    PeekModel peek(state);
    EXPECT_EQ(peek.title(), "Spy on (0 left)");
    EXPECT_FALSE(peek.toggle(0, true));
    const Message m = peek.peek();
    EXPECT_EQ(m.type(), MsgPeek);
    EXPECT_EQ(m.length(), 0);
    for (const auto& row : peek.rows()) EXPECT_EQ(row.stock, "");
}

}  // namespace
}  // namespace tolvane::testing
