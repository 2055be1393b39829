#include "action_models.h"

#include <limits>

#include "client_fixture.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace {

class ActionModelsTest : public ClientFixture {};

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
        EXPECT_EQ(listed, c.listed) << "first left out: " << (c.leftOut.size() > 0 ? *c.leftOut.begin() : -9);
    }
    state.ownIndex = 1;
    ASSERT_EQ(otherPlayers(state).size(), 2u);
    EXPECT_EQ(otherPlayers(state)[1].name, "Cyd");
}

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
    EXPECT_EQ(payloadOf(BuildModel::build(Walls)), bytes({5}));
}

TEST_F(ActionModelsTest, BuyIsEnabledOnceAFieldChangedAndTheCashSuffices) {
    own().cash = 5;
    BuyModel buy(state);
    EXPECT_FALSE(buy.buyEnabled());
    EXPECT_EQ(buy.cashText(), "Cash: 5$");
    EXPECT_EQ(buy.costText(), "Cost: 0$");

    buy.setAmount(Wood, 1);
    buy.setAmount(Iron, 1);
    EXPECT_EQ(buy.costText(), "Cost: 4$");
    EXPECT_TRUE(buy.buyEnabled());
    buy.setAmount(Stone, 1);
    EXPECT_EQ(buy.costText(), "Cost: 6$");
    EXPECT_FALSE(buy.buyEnabled());
    EXPECT_EQ(payloadOf(buy.buy()), bytes({1, 1, 0, 1}));

    BuyModel zero(state);
    zero.setAmount(Clay, 0);
    EXPECT_TRUE(zero.buyEnabled());
    EXPECT_EQ(payloadOf(zero.buy()), bytes({0, 0, 0, 0}));
}

TEST_F(ActionModelsTest, TradeFieldsAreEitherBuyOrSell) {
    own().res = {5, 0, 0, 0};
    TradeModel trade(state);
    trade.setField(TradeModel::buyField(Wood), 3);
    trade.setField(TradeModel::sellField(Wood), 2);
    EXPECT_EQ(trade.value(TradeModel::buyField(Wood)), 0);
    EXPECT_EQ(trade.amounts()[Wood], 2);

    // Nothing to sell: the field cannot leave 0.
    EXPECT_EQ(trade.fieldMax(TradeModel::sellField(Stone)), 0);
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

TEST_F(ActionModelsTest, TradeShowsBalanceShippingAndTax) {
    state.rules.tradeTax = 0.1f;
    state.rules.taxReductionPerMarket = 0.0f;
    own().res = {5, 0, 0, 0};
    own().bld[Harbor] = 1;
    TradeModel trade(state);
    EXPECT_EQ(trade.shippingText(), "Shipping: 2");
    EXPECT_EQ(trade.taxText(), "Tax: 0 (10%)");
    EXPECT_EQ(trade.balanceText(), "Balance: 0");
    EXPECT_FALSE(trade.tradeEnabled());

    trade.setField(TradeModel::sellField(Wood), 3);
    trade.setField(TradeModel::buyField(Clay), 1);
    EXPECT_EQ(trade.balanceText(), "Balance: -1");
    EXPECT_FALSE(trade.tradeEnabled());
    trade.setField(TradeModel::sellField(Wood), 5);
    EXPECT_EQ(trade.balanceText(), "Balance: 1");
    EXPECT_TRUE(trade.tradeEnabled());

    trade.setField(TradeModel::buyField(Iron), 10);  // 2 + 30 taken: tax halfUp(3.2) = 3
    EXPECT_EQ(trade.taxText(), "Tax: 3 (10%)");

    // Without a Harbor the shipping charge rises and the default tax factor is 100.
    ClientState plain = state;
    plain.rules = defaultConfig().rules;
    plain.rules.shippingReductionPerMarket = 1;
    plain.players[0].bld[Harbor] = 0;
    TradeModel noHarbor(plain);
    EXPECT_EQ(noHarbor.shippingText(), "Shipping: 3");
    EXPECT_EQ(noHarbor.taxText(), "Tax: 0 (125 times what you take)");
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
    const Case cases[] = {
        {0.25f, "Tax: 1 (25%)", "Balance: 0", true},  // halfUp(0.5)
        {1.5f, "Tax: 3 (150%)", "Balance: -2", false},
        {2.0f, "Tax: 4 (2 times what you take)", "Balance: -3", false},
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
    twins.select(4, 1);
    EXPECT_EQ(twins.victim(), 0);
    EXPECT_EQ(payloadOf(twins.steal()), bytes({3, 0}));
}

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
