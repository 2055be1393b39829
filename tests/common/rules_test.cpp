// Rule formulas against the worked figures of the game's rules.
#include "rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

namespace {

// Each case changes the shipped rules by a few keys and names, by a piece of
// text, every line rulesWarnings gives of each kind (none: an empty list).
struct WarningCase {
    const char* what;
    std::function<void(Rules&)> change;
    std::vector<std::string> noWinner;
    std::vector<std::string> ceiling;
};

}  // namespace

TEST(Rules, WarningsOfRulesThatHoldEveryGameBack) {
    const WarningCase cases[] = {
        {"the shipped rules", [](Rules&) {}, {}, {}},
        {"no actions", [](Rules& r) { r.actionsPerTurn = 0; }, {"ActionsPerTurn 0"}, {}},
        {"no actions but Sweatshops would add some (they take one to build)",
         [](Rules& r) {
             r.actionsPerTurn = 0;
             r.actionsPerMill = 5;
         },
         {"ActionsPerTurn 0"},
         {}},
        // The maxima 3 x 5 allow 15 buildings.
        {"more buildings needed than the maxima allow",
         [](Rules& r) { r.buildingsNeeded = 16; },
         {"allow 15 buildings, fewer than BuildingsNeeded 16"},
         {}},
        {"as many as they allow",
         [](Rules& r) { r.buildingsNeeded = 15; },
         {},
         // 15 + 2 Iron at 0.28 a turn.
         {"BuildingsNeeded 15 of the 15 buildings", "asks 17 Iron"}},
        {"four short of what they allow", [](Rules& r) { r.buildingsNeeded = 11; }, {}, {}},
        {"three short", [](Rules& r) { r.buildingsNeeded = 12; }, {}, {"BuildingsNeeded 12 of the 15"}},
        // Shares of 0..99 go to Wood, then Stone, then Clay; the rest is Iron.
        {"Wood, Stone and Clay take every share",
         [](Rules& r) {
             r.chance = {42, 22, 36, 0};
         },
         {},
         {"brings Iron (ChanceWood, ChanceStone and ChanceClay take every share before it), and CostWalls asks"}},
        // Iron can be drawn, but it takes 5 / 0.02 = 250 turns.
        {"a share of one for Iron",
         [](Rules& r) {
             r.chance = {42, 22, 35, 0};
         },
         {},
         {"asks 5 Iron"}},
        {"Wood takes them all",
         [](Rules& r) {
             r.chance = {100, 22, 22, 0};
             r.cost[Walls] = {1, 0, 0, 0};
         },
         {},
         {"no draw ever brings Stone", "brings Clay", "brings Iron"}},
        {"a share of 0 for Stone, which no Walls or Palace asks for",
         [](Rules& r) {
             r.chance[Stone] = 0;
             r.cost[Walls] = {1, 0, 1, 1};
             r.cost[Palace] = {1, 0, 1, 1};
         },
         {},
         {}},
        {"maxima of 0 leave nothing to build",
         [](Rules& r) { r.maxBuildings = {0, 0, 0, 0, 0, 3}; },
         {"allow 0 buildings"},
         {}},
        // Shipped costs: 3 buildings, Walls and the Palace at 4 each take 20.
        {"no draws at all",
         [](Rules& r) {
             r.startCards = 0;
             r.cardsPerTurn = 0;
         },
         {"at most 0 resources, and a Palace takes 20"},
         {}},
        {"no draws, but everything on the way free",
         [](Rules& r) {
             r.startCards = 0;
             r.cardsPerTurn = 0;
             for (auto& c : r.cost) c = {0, 0, 0, 0};
         },
         {},
         {}},
        // A draw brings at most 1 + (99 + 3 x 50) / 100 = 3: 8 x 3 x 3 = 72.
        {"draws only at the start",
         [](Rules& r) { r.cardsPerTurn = 0; },
         {},
         {"a Palace takes 20 resources, and only the 72"}},
        // A Manufacture costs 4 at the shipped prices.
        {"draws at the start and from Manufactures, enough for one",
         [](Rules& r) {
             r.cardsPerTurn = 0;
             r.resourcesPerManufacture = 1;
             r.startCards = 4;
         },
         {},
         {}},
        {"draws from Manufactures no player can pay for",
         [](Rules& r) {
             r.cardsPerTurn = 0;
             r.resourcesPerManufacture = 1;
         },
         {},
         {"asks 4 resources, more than the StartCards 3"}},
        {"draws only at the start, too few for a Palace",
         [](Rules& r) {
             r.cardsPerTurn = 0;
             r.startCards = 1;
             r.maxPlayers = 2;
             r.cost[Palace] = {0, 0, 0, 60};
         },
         {"at most 6 resources, and a Palace takes 76"},
         {}},
        // (3 + 10 x 2) x 3 = 69; (3 + 10 x 8) x 3 = 249; (3 + 10 x 9) x 3 = 279.
        {"eight draws a turn stay below the ceiling", [](Rules& r) { r.cardsPerTurn = 8; }, {}, {}},
        {"nine draws a turn may reach it",
         [](Rules& r) { r.cardsPerTurn = 9; },
         {},
         {"within ten turns a player may hold 255"}},
        {"a start of 255 draws", [](Rules& r) { r.startCards = 255; }, {}, {"StartCards 255"}},
        {"Manufactures that draw", [](Rules& r) { r.resourcesPerManufacture = 3; }, {}, {"RessourcesPerManufacture 3"}},
        {"a cost of 255",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 255};
         },
         {},
         {"CostPalace asks 255 Iron, the most a player can hold", "asks 259 Iron"}},
        // 254 + 1 + 3 Iron, and Iron comes one at a time in 14 of 100 draws:
        // 258 / 0.28 = 921 turns.
        {"a cost just below",
         [](Rules& r) {
             r.cost[Walls] = {254, 254, 254, 254};
         },
         {},
         {"asks 258 Iron (CostWalls, CostPalace and BuildingsNeeded 3 of the cheapest buildings): with 3 "
          "Manufactures a player draws that much in about 921 of their turns"}},
        // 12 + 1 + 3 = 16 Iron at 0.28 a turn: 57 turns; 17 Iron: 60.7.
        {"an Iron Palace still in reach",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 12};
         },
         {},
         {}},
        {"one Iron more",
         [](Rules& r) {
             r.cost[Palace] = {0, 0, 0, 13};
         },
         {},
         {"asks 17 Iron"}},
        // With 3 Manufactures a draw is shifted by 150: Stone comes as 2 for
        // 14 rolls and as 3 for 8, so 2 draws bring 1.04: 230 / 1.04 = 221.
        {"dear Walls",
         [](Rules& r) {
             r.cost[Walls] = {1, 226, 1, 1};
         },
         {},
         {"asks 230 Stone (CostWalls, CostPalace and BuildingsNeeded 3 of the cheapest buildings): with 3 "
          "Manufactures a player draws that much in about 221 of their turns"}},
        // Besides Walls and the Palace only the cheapest buildings count: a
        // Guild no one needs to build leaves the way to a Palace as it was.
        {"a dear Guild no one needs",
         [](Rules& r) {
             r.cost[Guild] = {1, 1, 93, 1};
         },
         {},
         {}},
        {"dear Guilds every player must build",
         [](Rules& r) {
             r.cost[Guild] = {1, 1, 93, 1};
             r.maxBuildings = {3, 0, 0, 0, 0, 3};
         },
         {},
         // 3 x 93 + 2 Clay; Clay comes as 2 for 22 rolls: 281 / 0.88 = 319.
         {"BuildingsNeeded 3 of the 3", "asks 281 Clay"}},
    };
    for (const WarningCase& c : cases) {
        Rules rules = defaultConfig().rules;
        c.change(rules);
        const RulesWarnings w = rulesWarnings(rules);
        const auto check = [&](const std::vector<std::string>& got, const std::vector<std::string>& want,
                               const char* kind) {
            ASSERT_EQ(got.size(), want.size()) << c.what << " (" << kind << ")";
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NE(got[i].find(want[i]), std::string::npos) << c.what << ": " << got[i];
        };
        check(w.noWinner, c.noWinner, "no winner");
        check(w.ceiling, c.ceiling, "ceiling");
        EXPECT_EQ(w.empty(), c.noWinner.empty() && c.ceiling.empty()) << c.what;
    }
}

// The expected draws of a turn are the hundred rolls of drawnLot() added up,
// whatever the shares (summing past 100 or short of it), the shift and the
// Manufactures: lots past a wrap, and the single Iron past the last share.
TEST(Rules, ExpectedDrawsAddUpEveryRoll) {
    struct Case {
        std::array<std::uint8_t, kResourceCount> chance;
        std::uint8_t shift;
    };
    const Case cases[] = {
        {{42, 22, 22, 14}, 50},  {{100, 0, 0, 0}, 0}, {{0, 0, 0, 0}, 30},      {{60, 60, 60, 0}, 99},
        {{10, 20, 30, 40}, 255}, {{0, 100, 0, 0}, 1}, {{25, 25, 25, 25}, 100}, {{5, 0, 7, 0}, 73},
    };
    for (const Case& c : cases) {
        Rules rules = defaultConfig().rules;
        rules.chance = c.chance;
        rules.shiftPerManufacture = c.shift;
        for (int manufactures : {-3, -1, 0, 1, 2, 3, 7, 40}) {
            std::array<float, kResourceCount> rolled{};
            for (int roll = 0; roll < 100; ++roll) {
                const DrawnLot d = drawnLot(rules, roll, manufactures);
                rolled[static_cast<std::size_t>(d.kind)] += static_cast<float>(d.amount);
            }
            const int draws = rules.cardsPerTurn + manufactures * rules.resourcesPerManufacture;
            for (float& u : rolled) u *= static_cast<float>(draws) / 100.0f;
            const std::array<float, kResourceCount> got = expectedDraws(rules, manufactures);
            for (std::size_t k = 0; k < kResourceCount; ++k)
                EXPECT_EQ(got[k], rolled[k])
                    << "shift " << int(c.shift) << ", " << manufactures << " Manufactures, kind " << k;
        }
    }
}
