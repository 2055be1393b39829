// Action ratings and the choice on hand-made game models, with a character
// that has no feelings yet (so the emotional bias adds nothing).
#include <gtest/gtest.h>

#include <functional>

#include "bot_fixture.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

struct RatingTest : ::testing::Test {
    RatingTest() {
        g.rules = defaultConfig().rules;
        g.playerCount = 3;
        g.ownIndex = 0;
        g.players[0] = player("Me");
        g.players[1] = player("Ann");
        g.players[2] = player("Ben");
        engine.TEST_character().name = "Me";
    }
    PlayerRecord& own() { return g.players[0]; }
    // Values the buildings and chooses one, as every decision does first.
    void decide() { basis = decisionBasis(g, engine, log); }

    GameModel g;
    DecisionBasis basis;
    Ratings slots;
    EmotionEngine engine;
    StringLog log;
    RatingContext c{g, basis, slots, engine, log};
};

TEST_F(RatingTest, EqualBuildingValuesGoToTheLaterBuilding) {
    own().res = {1, 1, 1, 1};  // W = 8: Guild and Manufacture both rate 0.5 - 0.2 + 0.25
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Manufacture);
    EXPECT_FLOAT_EQ(slots.buildRating, 0.55f);
    EXPECT_EQ(log.text(),
              "Build Guild: 0.550000 -> 0.550000\n"
              "Build Harbor: 0.383333 -> 0.383333\n"
              "Build Manufacture: 0.550000 -> 0.550000\n"
              "Build Tower: 0.437500 -> 0.437500\n"
              "Build Sweatshop: 0.250000 -> 0.250000\n");
}

TEST_F(RatingTest, BuildingsOutOfReachAreKeptInViewWithoutARating) {
    // Nothing can be paid: the best building stays in view, rated 0.
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Manufacture);
    EXPECT_EQ(slots.buildRating, 0.0f);
    // A Guild at its limit is still the building to beat.
    g.rules.maxBuildings[Guild] = 1;
    own().bld[Guild] = 1;
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Guild);
    EXPECT_EQ(slots.buildRating, 0.0f);
    // Walls once enough buildings stand, the Palace once Walls stand.
    own() = player("Me", {2, 2, 2, 2}, {1, 1, 1, 0, 0, 0, 0});
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Walls);
    EXPECT_FLOAT_EQ(slots.buildRating, 5.25f);
    own().bld[Walls] = 1;
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Palace);
    EXPECT_FLOAT_EQ(slots.buildRating, 10.25f);
}

TEST_F(RatingTest, ABuildingFarBeyondTheDrawsIsNotHeldOutFor) {
    // Free Clay keeps the wealth at 0: the Guild (0.5) would beat the Tower
    // (0.1875), but 93 Clay lie beyond 25 turns of 2 draws at 0.22 (11 Clay).
    g.rules.maxBuildings[Manufacture] = 0;
    g.rules.price[Clay] = 0;
    g.rules.cost[Guild] = {1, 1, 93, 1};
    decide();
    EXPECT_EQ(basis.chosenBuilding, Tower);
    // 8 missing are within reach again.
    own().res[Clay] = 85;
    decide();
    EXPECT_EQ(basis.chosenBuilding, Guild);
    EXPECT_EQ(basis.missing[Clay], 8);
    // A few missing units are always in reach, whatever the draws.
    g.rules.chance = {50, 50, 0, 0};
    own().res[Clay] = 89;
    decide();
    EXPECT_EQ(basis.chosenBuilding, Guild);
    own().res[Clay] = 88;
    decide();
    EXPECT_EQ(basis.chosenBuilding, Tower);
}

TEST_F(RatingTest, ARichBotShortOfBuildingsStillBuildsWhatIsLeft) {
    // Wealth 400 values Guilds and Manufactures at 0.5 - 10; the rules still
    // need 3 buildings and only those two kinds may be built.
    g.rules.maxBuildings = {3, 0, 3, 0, 0, 3};
    own().res = {50, 50, 50, 50};
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Manufacture);
    EXPECT_FLOAT_EQ(slots.buildRating, 0.25f);
    // With the buildings the rules need, they are worth nothing to it again
    // and the Walls come first.
    own().bld = {2, 0, 1, 0, 0, 0, 0};
    decide();
    rateBuild(c);
    EXPECT_EQ(basis.chosenBuilding, Walls);
}

TEST_F(RatingTest, NoTradeWhenNothingIsMissing) {
    g.actionFlags |= ActionTrade;
    g.rules.tradeTax = 0;
    g.rules.taxReductionPerMarket = 0;
    g.rules.shippingCost = 0;
    own().res = {5, 5, 5, 5};
    decide();
    ASSERT_TRUE(basis.buildableNow);
    rateTrade(c);
    EXPECT_EQ(slots.tradeRating, 0.0f);
    // One Iron short, with spare to pay for it.
    own().res = {5, 5, 5, 0};
    g.rules.maxBuildings = {0, 0, 0, 0, 0, 3};
    g.rules.buildingsNeeded = 0;
    decide();
    ASSERT_EQ(basis.chosenBuilding, Walls);
    rateTrade(c);
    EXPECT_GT(slots.tradeRating, 0.0f);
}

TEST_F(RatingTest, StealsAreAimedOnlyWhenOneOrTwoResourcesAreLacking) {
    g.actionFlags = ActionSteal;
    own().bld[Guild] = 1;
    g.resourceBelief[1] = {-1, -1, -1, 0};
    g.resourceBelief[2] = {-1, -1, -1, 2};
    struct Case {
        std::array<std::uint8_t, 4> res;
        bool aimed;
        float rating;  // the same for both victims (neither has a Tower)
    };
    // Blind: 50 - 0.25 x 15, times 0.75 when nothing is lacking; aimed: 25 - 3.75.
    const Case cases[] = {
        {{1, 1, 1, 1}, false, 0.346875f},
        {{1, 1, 1, 0}, true, 0.2125f},
        {{1, 1, 0, 0}, true, 0.2125f},
        {{1, 0, 0, 0}, false, 0.4625f},
    };
    for (const auto& k : cases) {
        own().res = k.res;
        basis = basisFor(g, Guild);  // costs one of each
        rateSteal(c);
        EXPECT_EQ(slots.stealRating[0], (std::array<float, 5>{})) << "never from itself";
        if (!k.aimed) {
            for (int p : {1, 2}) {
                EXPECT_FLOAT_EQ(slots.stealRating[p][kBlindSteal], k.rating);
                for (int r = 0; r < 4; ++r) EXPECT_EQ(slots.stealRating[p][r], 0.0f);
            }
            continue;
        }
        EXPECT_EQ(slots.stealRating[1][kBlindSteal], 0.0f);
        EXPECT_EQ(slots.stealRating[1][Iron], 0.0f) << "believed to hold no Iron";
        EXPECT_FLOAT_EQ(slots.stealRating[2][Iron], k.rating);
        EXPECT_FLOAT_EQ(slots.stealRating[1][Clay], k.res[Clay] == 0 ? k.rating : 0.0f);
    }
    g.actionFlags = 0;
    rateSteal(c);
    EXPECT_EQ(slots.stealRating[2][kBlindSteal], 0.0f);
}

TEST_F(RatingTest, BailRatingStartsAtThreeTenths) {
    g.players[1].jailed = 1;
    g.players[2].jailed = 1;
    g.resourceBelief[2] = {0, 2, -1, 1};
    basis.missing = {0, 1, 0, 0};  // Stone
    basis.spare = {0, 0, 0, 1};
    rateBail(c);
    EXPECT_EQ(slots.bailRating[0], 0.0f);
    EXPECT_FLOAT_EQ(slots.bailRating[1], 0.3f);
    EXPECT_FLOAT_EQ(slots.bailRating[2], 0.3f + 2 * 2 / 35.0f * 1.5f + 1 * 3 / 35.0f);
    EXPECT_EQ(log.text(), "Bail Ann: 0.300000\nBail Ben: 0.557143\n");
}

TEST_F(RatingTest, NamesInTheLogCannotBreakItsLines) {
    g.players[1].setName("Ann\nBuild Palace");
    g.players[1].jailed = 1;
    rateBail(c);
    EXPECT_EQ(log.text(), "Bail Ann?Build Palace: 0.300000\n");
}

TEST_F(RatingTest, ConspiracyNeedsMoreThanTwoPlayers) {
    g.actionFlags = ActionConspire;
    g.players[1].bld = {2, 1, 1, 0, 0, 0, 0};
    g.playerCount = 2;
    rateConspire(c);
    EXPECT_EQ(slots.conspireRating[1], 0.0f);
    EXPECT_EQ(log.text(), "");
    g.playerCount = 3;
    rateConspire(c);
    EXPECT_FLOAT_EQ(slots.conspireRating[1], 4 * 0.1f * 1.5f);
    EXPECT_EQ(slots.conspireRating[2], 0.0f);
    EXPECT_EQ(log.text(), "Conspire vs Ann: 0.600000 -> 0.600000\n");
}

TEST_F(RatingTest, PeekAndAuctionFollowTheUnknowns) {
    g.actionFlags = ActionPeek;
    own().bld[Tower] = 2;
    g.resourceBelief[1] = {1, -1, -1, 2};
    ratePeek(c);
    EXPECT_FLOAT_EQ(slots.peekRating[1], 2 * 2 * 0.2f * 0.25f);
    EXPECT_FLOAT_EQ(slots.peekRating[2], 4 * 2 * 0.2f * 0.25f);
    // Surplus worth more than the cheapest resource, Stone lacking.
    basis.spare = {3, 0, 0, 0};
    basis.missing = {0, 1, 0, 0};
    g.resourceBelief[2][Stone] = 2;
    rateAuction(c);
    EXPECT_FLOAT_EQ(slots.auctionRating, 22 * 0.025f + 2 * 0.15f);
    basis.spare = {1, 0, 0, 0};  // worth only a Wood
    rateAuction(c);
    EXPECT_EQ(slots.auctionRating, 0.0f);
}

// Throws its text away and says so; counts whatever still reaches it.
class DisabledLog final : public DecisionLog {
public:
    void write(std::string_view) override { ++writes; }
    bool enabled() const override { return false; }
    int writes = 0;
};

// Every slot of two sets of ratings is the same.
void expectSameRatings(const Ratings& a, const Ratings& b) {
    EXPECT_EQ(a.buildRating, b.buildRating);
    EXPECT_EQ(a.buyRating, b.buyRating);
    EXPECT_EQ(a.tradeRating, b.tradeRating);
    EXPECT_EQ(a.auctionRating, b.auctionRating);
    EXPECT_EQ(a.peekRating, b.peekRating);
    EXPECT_EQ(a.conspireRating, b.conspireRating);
    EXPECT_EQ(a.bailRating, b.bailRating);
    EXPECT_EQ(a.stealRating, b.stealRating);
}

TEST_F(RatingTest, WithoutALogNoLineIsWrittenAndEveryRatingIsTheSame) {
    // A turn where every rating has something to say: a jailed player to bail,
    // unknown holdings to peek at, victims to rob, buildings to conspire against.
    g.actionFlags = ActionSteal | ActionPeek | ActionConspire | ActionTrade;
    own() = player("Me", {4, 0, 1, 0}, {1, 1, 0, 1, 0, 0, 0});
    own().cash = 20;
    g.players[1] = player("Ann", {2, 2, 2, 2}, {2, 1, 1, 0, 0, 0, 0});
    g.players[1].jailed = 1;
    g.players[2] = player("Ben", {1, 0, 3, 1}, {1, 0, 0, 0, 0, 0, 0});
    g.resourceBelief[1] = {2, -1, 1, -1};
    g.resourceBelief[2] = {-1, 0, 3, 1};
    const std::vector<std::function<void(RatingContext&)>> rate = {rateBuild, rateSteal, rateBuy,      rateTrade,
                                                                   rateBail,  ratePeek,  rateConspire, rateAuction};
    decide();
    for (const auto& f : rate) f(c);
    ASSERT_NE(log.text(), "");

    Ratings quiet;
    DisabledLog off;
    const DecisionBasis quietBasis = decisionBasis(g, engine, off);
    RatingContext q{g, quietBasis, quiet, engine, off};
    for (const auto& f : rate) f(q);
    EXPECT_EQ(off.writes, 0);
    EXPECT_EQ(quietBasis.chosenBuilding, basis.chosenBuilding);
    EXPECT_EQ(quietBasis.spare, basis.spare);
    EXPECT_EQ(quietBasis.missing, basis.missing);
    expectSameRatings(quiet, slots);

    // Every rating reads the basis alone: run backwards, they come to the same.
    Ratings backwards;
    RatingContext b{g, basis, backwards, engine, log};
    for (auto f = rate.rbegin(); f != rate.rend(); ++f) (*f)(b);
    expectSameRatings(backwards, slots);
}

TEST_F(RatingTest, TheBasisHoldsSpareAndMissingAsAmountsNeverBelowZero) {
    struct Case {
        std::array<std::uint8_t, 4> res;
        Amounts spare;
        Amounts missing;
    };
    g.rules.cost[Tower] = {0, 1, 2, 2};
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 2, 2}},
        {{3, 1, 1, 4}, {3, 0, 0, 2}, {0, 0, 1, 0}},
        // Stock beyond what an amount can hold counts as the most it can.
        {{255, 200, 2, 2}, {127, 127, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        own().res = k.res;
        const DecisionBasis b = basisFor(g, Tower);
        EXPECT_EQ(b.chosenBuilding, Tower);
        EXPECT_EQ(b.spare, k.spare) << int(k.res[0]);
        EXPECT_EQ(b.missing, k.missing) << int(k.res[0]);
    }
}

TEST_F(RatingTest, BuyingCoversTheShortfallWhenCashAllows) {
    own().cash = 10;
    basis.missing = {1, 0, 2, 0};
    basis.spare = {0, 0, 0, 1};
    rateBuy(c);
    EXPECT_FLOAT_EQ(slots.buyRating, (10 - 5) * 0.1f + 0.5f);
    own().cash = 4;
    rateBuy(c);
    EXPECT_EQ(slots.buyRating, 0.0f);
}

TEST(Choice, HighestRatingWinsAndEarlierCandidatesWinTies) {
    Ratings s;
    EXPECT_EQ(chooseAction(s, 3), ActionCodeEndTurn);
    s.buildRating = 0.5f;
    s.tradeRating = 0.5f;
    EXPECT_EQ(chooseAction(s, 3), ActionCodeBuild);
    s.stealRating[2][kBlindSteal] = 0.6f;
    s.bailRating[1] = 0.6f;
    EXPECT_EQ(chooseAction(s, 3), ActionCodeBail);
    EXPECT_EQ(chooseAction(s, 1), ActionCodeBuild) << "players beyond the count are not looked at";
    s.stealRating[1][Clay] = 0.7f;
    s.stealRating[2][Wood] = 0.7f;
    EXPECT_EQ(chooseAction(s, 3), ActionCodeSteal);
    EXPECT_EQ(bestSteal(s, 3), (std::pair<int, int>{1, Clay}));
}

TEST(Compose, TradeKeepsWhatTheBankDoesNotNeed) {
    GameModel g;
    g.rules = defaultConfig().rules;
    g.rules.tradeTax = 0;
    g.rules.taxReductionPerMarket = 0;
    g.rules.shippingCost = 0;
    g.players[0] = player("Me", {9, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(composeTrade(g, {8, -1, -1, -1}), (Amounts{7, -1, -1, -1}));
    EXPECT_EQ(composeTrade(g, {2, -1, -1, -1}), std::nullopt);
}

TEST(Compose, AuctionLot) {
    Rules rules = defaultConfig().rules;
    EXPECT_EQ(composeAuctionLot(rules, {3, 0, -1, 2}, 9), (Amounts{3, 0, -1, 2}));
    rules.buyInCash = 0;
    EXPECT_EQ(composeAuctionLot(rules, {3, 0, -1, 2}, 9), (Amounts{0, 0, -1, 1}));
    EXPECT_EQ(composeAuctionLot(rules, {1, 0, 0, -1}, 1), std::nullopt) << "surplus below the wanted price";
    EXPECT_EQ(composeAuctionLot(rules, {0, 0, 0, 0}, 0), std::nullopt);
}

// ---- What a chosen action comes to ----

std::vector<std::uint8_t> frameBytes(const Message& m) { return {m.bytes.begin(), m.bytes.begin() + 2 + m.length()}; }

TEST_F(RatingTest, PlansTheFrameAndTheLogLineOfEachAction) {
    struct Case {
        const char* what;
        int code;
        std::function<void(Ratings&, DecisionBasis&)> rate;
        std::vector<std::uint8_t> frame;  // type, length, payload; empty: no frame
        std::string_view logLine;
        int player;
        int resource;
        std::vector<int> peeked;
        bool endsTurn;
    };
    // Me holds 0, 1, 1, 1 and a Tower; a Guild costs one of each.
    own().res = {0, 1, 1, 1};
    own().bld[Tower] = 1;
    g.actionsLeft = 1;
    const Case cases[] = {
        {"build",
         ActionCodeBuild,
         [](Ratings&, DecisionBasis& b) { b.chosenBuilding = Manufacture; },
         {MsgBuild, 1, Manufacture},
         "Building\n",
         -1,
         -1,
         {},
         false},
        {"buy the lacking Wood",
         ActionCodeBuy,
         [](Ratings&, DecisionBasis&) {},
         {MsgBuyResources, 4, 1, 0, 0, 0},
         "Buying\n",
         -1,
         -1,
         {},
         false},
        {"aimed steal",
         ActionCodeSteal,
         [](Ratings& s, DecisionBasis&) { s.stealRating[1][Iron] = 0.5f; },
         {MsgSteal, 2, Iron, 1},
         "Stealing\n",
         1,
         Iron,
         {},
         false},
        {"blind steal",
         ActionCodeSteal,
         [](Ratings& s, DecisionBasis&) { s.stealRating[2][kBlindSteal] = 0.5f; },
         {MsgSteal, 2, 0xFF, 2},
         "Stealing\n",
         2,
         -1,
         {},
         false},
        // One Tower, one look: the later of the two best ratings.
        {"peek",
         ActionCodePeek,
         [](Ratings& s, DecisionBasis&) {
             s.peekRating = {0.1f, 0.3f, 0.3f};
         },
         {MsgPeek, 0},
         "Peeking\n",
         -1,
         -1,
         {2},
         false},
        {"bail",
         ActionCodeBail,
         [](Ratings& s, DecisionBasis&) { s.bailRating[2] = 0.4f; },
         {},
         "Bailing\n",
         2,
         -1,
         {},
         false},
        {"conspire", ActionCodeConspire, [](Ratings&, DecisionBasis&) {}, {}, "Conspiring\n", -1, -1, {}, true},
    };
    for (const Case& c : cases) {
        Ratings s;
        DecisionBasis b = basisFor(g, Guild);
        c.rate(s, b);
        const std::optional<ActionPlan> plan = planAction(g, b, s, c.code);
        ASSERT_TRUE(plan) << c.what;
        EXPECT_EQ(plan->frame ? frameBytes(*plan->frame) : std::vector<std::uint8_t>{}, c.frame) << c.what;
        EXPECT_EQ(plan->logLine, c.logLine) << c.what;
        EXPECT_EQ(plan->player, c.player) << c.what;
        EXPECT_EQ(plan->resource, c.resource) << c.what;
        EXPECT_EQ(plan->peeked, c.peeked) << c.what;
        EXPECT_EQ(plan->endsTurn, c.endsTurn) << c.what;
    }
    EXPECT_FALSE(planAction(g, basisFor(g, Guild), Ratings{}, ActionCodeEndTurn));
    g.actionsLeft = 0;
    EXPECT_FALSE(planAction(g, basisFor(g, Guild), Ratings{}, ActionCodeBuild)) << "no action left";
}

// ---- The decision step, through the whole bot ----

struct DecisionTest : BotFixture, ::testing::Test {
    DecisionTest()
        : BotFixture({{"delays.xml", R"(<d><decision delay="1000" variance="0"/><conspire delay="30"/></d>)"}}) {
        startGame({player("Me"), player("Ann"), player("Ben")}, 0);
        GameModel& g = bot->TEST_gameModel();
        g.currentPlayer = 0;
        g.actionsLeft = 2;
        g.actionFlags = ActionEndTurn;
    }
};

TEST_F(DecisionTest, NothingWorthDoingEndsTheTurnAfterTheDecisionPause) {
    bot->tick();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type(), MsgEndTurn);
    EXPECT_EQ(net.sent[0].length(), 0);
    EXPECT_EQ(clock.nowMs(), 1000u);
    EXPECT_EQ(log.text().rfind("\n\nAction Ratings:\n", 0), 0u);
    bot->tick();
    EXPECT_EQ(net.sent.size(), 1u) << "waits for the server's answer";
}

TEST_F(DecisionTest, NoActionsLeftEndsTheTurnAtOnce) {
    bot->TEST_gameModel().actionsLeft = 0;
    bot->tick();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type(), MsgEndTurn);
    EXPECT_EQ(clock.nowMs(), 0u);
    EXPECT_EQ(log.text(), "");
}

TEST_F(DecisionTest, AConspiracyRatedBestIsPassedOverForTheNextAction) {
    // The bot never starts a conspiracy: rated best, it is passed over, and
    // with nothing else worth doing the turn ends after the decision's pause
    // alone.
    bot->TEST_gameModel().actionFlags |= ActionConspire;
    bot->TEST_gameModel().players[2].bld = {3, 3, 0, 0, 0, 0, 0};
    bot->tick();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type(), MsgEndTurn);
    EXPECT_EQ(clock.nowMs(), 1000u) << "the decision's pause, and no conspiracy's";
    const std::string& text = log.text();
    EXPECT_NE(text.find("Conspire vs Ben: 0.900000 -> 0.900000\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Conspiring"), std::string::npos) << text;
}

TEST_F(DecisionTest, BuildsThenWaitsForTheServerBeforeDecidingAgain) {
    GameModel& g = bot->TEST_gameModel();
    g.players[0].res = {1, 1, 1, 1};
    bot->tick();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].type(), MsgBuild);
    EXPECT_EQ(net.sent[0].at(0), Manufacture);
    EXPECT_EQ(log.text().substr(log.text().size() - 9), "Building\n");
    bot->tick();
    EXPECT_EQ(net.sent.size(), 1u);
    // The answer: one action left, resources spent. Only the first decision
    // of a turn rates bail, peek, conspiracy and auction.
    g.players[0].res = {0, 0, 0, 0};
    deliver(makeMessage(MsgActions, {ActionEndTurn, 1}));
    bot->tick();  // reads the answer
    log.clear();
    bot->tick();  // decides: nothing left worth doing
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[1].type(), MsgEndTurn);
    EXPECT_EQ(log.text().find("Peek"), std::string::npos);
    EXPECT_EQ(log.text().find("Bail"), std::string::npos);
}

TEST_F(DecisionTest, StealingAddsHopeAndFearProspects) {
    GameModel& g = bot->TEST_gameModel();
    g.actionFlags |= ActionSteal;
    g.players[0].bld[Guild] = 1;
    g.players[0].res = {1, 1, 1, 0};  // lacking Iron for a Guild
    g.players[1].res = {5, 5, 5, 5};
    bot->tick();
    const auto steals = net.sentOf(MsgSteal);
    ASSERT_EQ(steals.size(), 1u) << log.text();
    EXPECT_EQ(steals[0].signedAt(0), Iron);
    EXPECT_EQ(steals[0].at(1), 1);
    const auto& prospects = bot->emotionEngine().character().prospects;
    ASSERT_EQ(prospects.size(), 2u);
    EXPECT_EQ(prospects[0].reason, "Stealing");
    EXPECT_EQ(prospects[0].type, Hope);
    EXPECT_FALSE(prospects[0].flag);
    EXPECT_EQ(prospects[1].type, Fear);
}

}  // namespace
}  // namespace tolvane::testing
