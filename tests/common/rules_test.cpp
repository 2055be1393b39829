// Rule formulas against the worked figures of the game's rules.
#include "rules.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

PlayerRecord withBuildings(std::initializer_list<std::pair<int, int>> counts) {
    PlayerRecord p;
    for (auto [b, n] : counts) p.bld[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(n);
    return p;
}

}  // namespace

TEST(Rules, StealAndBustedChances) {
    const Rules r = defaultConfig().rules;
    struct Case {
        int guilds, towers, resource;
        float steal, busted;
    };
    const Case cases[] = {
        {1, 0, Wood, 25.0f, 15.0f}, {1, 1, Wood, 12.5f, 35.0f}, {2, 0, Wood, 50.0f, 0.0f}, {1, 0, -1, 50.0f, 15.0f},
        {0, 0, Wood, 0.0f, 35.0f},  {3, 0, Iron, 75.0f, 0.0f},  {3, 2, -1, 37.5f, 15.0f},
    };
    for (const Case& c : cases) {
        const PlayerRecord thief = withBuildings({{Guild, c.guilds}});
        const PlayerRecord victim = withBuildings({{Tower, c.towers}});
        EXPECT_FLOAT_EQ(stealChance(r, thief, victim, c.resource), c.steal) << c.guilds << "/" << c.towers;
        EXPECT_FLOAT_EQ(bustedChance(r, thief, victim), c.busted) << c.guilds << "/" << c.towers;
    }
}

TEST(Rules, TradeBalance) {
    GameConfig cfg = defaultConfig();
    cfg.rules.tradeTax = 0.1f;
    cfg.rules.taxReductionPerMarket = 0.0f;
    const PlayerRecord trader = withBuildings({{Harbor, 1}});
    struct Case {
        Amounts trade;
        int balance;
    };
    const Case cases[] = {
        {{3, 0, -1, 0}, -1},   // value 1, shipping 2, tax halfUp(0.2) = 0
        {{5, 0, -1, 0}, 1},    // carried out, the surplus is lost
        {{0, 0, 0, 0}, -2},    // shipping alone
        {{0, 0, 0, -5}, -19},  // value -15, tax halfUp(1.5) = 2
    };
    for (const Case& c : cases) EXPECT_EQ(tradeBalance(cfg.rules, trader, c.trade), c.balance);

    // Without a Harbor the defaults make the tax factor 125 and shipping stays 2.
    const Rules d = defaultConfig().rules;
    EXPECT_EQ(tradeBalance(d, PlayerRecord{}, Amounts{4, 0, -1, 0}), 4 - 2 - 2 - 250);
    // Shipping reductions never turn into a payment.
    GameConfig cheap = defaultConfig();
    cheap.rules.shippingReductionPerMarket = 5;
    cheap.rules.tradeTax = 0.0f;
    EXPECT_EQ(tradeBalance(cheap.rules, withBuildings({{Harbor, 3}}), Amounts{2, 0, 0, 0}), 2);
}

TEST(Rules, DestroyValueAndNeeds) {
    const Rules r = defaultConfig().rules;
    for (int b = 0; b < kBuildingCount; ++b) {
        EXPECT_EQ(destroyValue(r, b), 16) << b;
        EXPECT_EQ(destroyNeeds(r, b), (std::array<int, 4>{2, 2, 2, 2})) << b;
    }
    GameConfig cfg = defaultConfig();
    cfg.rules.destroyCost = 0.75f;
    cfg.rules.cost[Tower] = {1, 2, 0, 3};
    // halfUp(0.75)=1, halfUp(1.5*2)=3, 0, halfUp(2.25*3)=7
    EXPECT_EQ(destroyValue(cfg.rules, Tower), 11);
    // halfUp(0.75)=1, halfUp(1.5)=2, 0, halfUp(2.25)=2
    EXPECT_EQ(destroyNeeds(cfg.rules, Tower), (std::array<int, 4>{1, 2, 0, 2}));
}

TEST(Rules, BuildCheckOrder) {
    const Rules r = defaultConfig().rules;
    PlayerRecord rich;
    rich.res = {9, 9, 9, 9};
    PlayerRecord poor;
    struct Case {
        PlayerRecord player;
        std::uint8_t b;
        BuildResult result;
    };
    PlayerRecord threeBuilt = rich;
    threeBuilt.bld = {1, 1, 1, 0, 0, 0, 0};
    PlayerRecord walled = poor;
    walled.bld[Walls] = 1;
    PlayerRecord maxed = rich;
    maxed.bld[Guild] = 3;
    const Case cases[] = {
        {rich, 0, BuildOk},
        {rich, 7, BuildInvalid},
        {rich, 255, BuildInvalid},
        {rich, Walls, BuildNotAllowed},
        {threeBuilt, Walls, BuildOk},
        {rich, Palace, BuildNotAllowed},  // no Walls, even though it could pay
        {walled, Palace, BuildTooExpensive},
        {maxed, Guild, BuildMaxReached},
        {poor, Tower, BuildTooExpensive},
    };
    for (const Case& c : cases) EXPECT_EQ(buildCheck(r, c.player, c.b), c.result) << int(c.b);
}

TEST(Rules, HoldsAmounts) {
    PlayerRecord p;
    p.res = {2, 0, 1, 0};
    EXPECT_TRUE(holdsAmounts(p, {2, 0, 1, 0}));
    EXPECT_TRUE(holdsAmounts(p, {0, 0, 0, 0}));
    EXPECT_FALSE(holdsAmounts(p, {3, 0, 0, 0}));
    EXPECT_FALSE(holdsAmounts(p, {-1, 0, 0, 0}));
}

TEST(Rules, CashAndOfferedValues) {
    const Rules r = defaultConfig().rules;  // prices 1, 2, 2, 3
    const Amounts lot = {2, 0, -1, 1};      // sells 2 Wood and 1 Iron, wants 1 Clay
    EXPECT_EQ(cashValue(r, lot), 2 - 2 + 3);
    EXPECT_EQ(offeredValue(r, lot), 2 + 3);
    EXPECT_EQ(cashValue(r, Amounts{-1, -1, -1, -1}), -8);
    EXPECT_EQ(offeredValue(r, Amounts{-1, -1, -1, -1}), 0);
}

TEST(Rules, PowIntAndHalfUp) {
    EXPECT_FLOAT_EQ(powInt(0.5f, 0), 1.0f);
    EXPECT_FLOAT_EQ(powInt(0.5f, 3), 0.125f);
    EXPECT_FLOAT_EQ(powInt(2.0f, -2), 0.25f);
    EXPECT_FLOAT_EQ(powInt(3.0f, 5), 243.0f);
    EXPECT_EQ(halfUp(0.5), 1);
    EXPECT_EQ(halfUp(0.49), 0);
    EXPECT_EQ(halfUp(2.5), 3);
}
