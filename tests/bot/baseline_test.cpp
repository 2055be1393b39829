// The baselines: a bot whose emotions bend nothing, and one that draws its
// decisions uniformly among the actions it may take.
#include <gtest/gtest.h>

#include <map>

#include "bot_fixture.h"

namespace tolvane::testing {

using namespace tolvane::bot;
namespace {

TEST(Seat, ASuffixNamesTheBaseline) {
    struct Case {
        std::string_view seat;
        std::string_view name;
        Baseline baseline;
    };
    const Case cases[] = {
        {"Ilse", "Ilse", Baseline::None},
        {"Ilse:flat", "Ilse", Baseline::Flat},
        {"Ilse:random", "Ilse", Baseline::Random},
        {"Ilse:Flat", "Ilse:Flat", Baseline::None},  // words are lower case
        {":flat", ":flat", Baseline::None},          // no character before it
        {"Ilse:flat:random", "Ilse:flat", Baseline::Random},
        {"Ilse:calm", "Ilse:calm", Baseline::None},
    };
    for (const Case& k : cases) {
        const auto [name, baseline] = parseSeat(k.seat);
        EXPECT_EQ(name, k.name) << k.seat;
        EXPECT_EQ(baseline, k.baseline) << k.seat;
    }
}

// Three players; the bot (0) agreeable and conscientious, so its feelings
// lower every steal rating and the Guild's value.
struct FlatRatings : ::testing::Test {
    FlatRatings() {
        g.rules = defaultConfig().rules;
        g.playerCount = 3;
        g.players[0] = player("Me");
        g.players[1] = player("Ann");
        g.players[2] = player("Ben");
        g.actionFlags = ActionSteal;
        g.players[0].bld[Guild] = 1;
        g.players[0].res = {1, 1, 1, 1};
        Character& c = engine.TEST_character();
        c.name = "Me";
        c.personality.agreeableness = 1;
        c.personality.conscientiousness = 1;
    }
    GameModel g;
    Ratings slots;
    EmotionEngine engine;
    StringLog log;
};

TEST_F(FlatRatings, WithoutBendTheRatingsAreThoseOfNoFeelings) {
    const DecisionBasis bent = decisionBasis(g, engine, log, true);
    const DecisionBasis flat = decisionBasis(g, engine, log, false);
    EXPECT_NE(log.text().find("Build Guild: 0.650000 -> 0.250000"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("Build Guild: 0.650000 -> 0.650000"), std::string::npos) << log.text();
    EXPECT_NE(bent.chosenBuilding, Guild);
    EXPECT_EQ(flat.chosenBuilding, Guild);

    // Iron lacking for a Guild: steals are aimed, and bent by feelings.
    g.players[0].res = {1, 1, 1, 0};
    const DecisionBasis guild = basisFor(g, Guild);
    RatingContext bentContext{g, guild, slots, engine, log, true};
    rateSteal(bentContext);
    const float bentSteal = slots.stealRating[1][Iron];
    RatingContext flatContext{g, guild, slots, engine, log, false};
    rateSteal(flatContext);
    EXPECT_FLOAT_EQ(slots.stealRating[1][Iron], 0.2125f);  // 25 - 0.25 x 15, as a fraction
    EXPECT_LT(bentSteal, 0.0f) << "the feelings this character has would rule stealing out";
}

// The bot (0) of three, on its turn: it can build a Guild or a Manufacture
// now, steal and peek (a Tower); nothing to buy (the building in view can be
// built now), no trade (the flag is off), no one in jail, and an auction lot
// would be worth nothing.
GameModel randomTurn() {
    GameModel g;
    g.rules = defaultConfig().rules;
    g.playerCount = 3;
    g.players[0] = player("Me");
    g.players[1] = player("Ann");
    g.players[2] = player("Ben");
    g.players[0].res = {1, 1, 1, 1};
    g.players[0].bld[Tower] = 1;
    g.players[0].cash = 200;
    g.actionFlags = ActionSteal | ActionPeek;
    g.actionsLeft = 2;
    g.firstDecisionOfTurn = true;
    return g;
}

TEST(RandomBaseline, DrawsEveryActionItMayTakeAboutEquallyOftenAndNoOther) {
    const GameModel g = randomTurn();
    EmotionEngine engine;
    engine.TEST_character().name = "Me";
    NullLog log;
    const DecisionBasis basis = decisionBasis(g, engine, log);
    Mt19937 random(11);
    std::map<int, int> kinds;
    std::map<int, int> buildings;
    std::map<std::pair<int, int>, int> steals;
    constexpr int kDraws = 6000;
    for (int i = 0; i < kDraws; ++i) {
        Ratings s;
        s.tradeRating = 5;  // left over from before: the draw clears every slot
        const int building = rateAtRandom(g, basis, s, random);
        const int code = chooseAction(s, g.count());
        ++kinds[code];
        EXPECT_EQ(building >= 0, code == ActionCodeBuild);
        if (building >= 0) {
            ++buildings[building];
            EXPECT_EQ(buildCheck(g.rules, g.own(), static_cast<std::uint8_t>(building)), BuildOk);
        }
        if (code == ActionCodeSteal) {
            const auto [victim, choice] = bestSteal(s, g.count());
            EXPECT_NE(victim, 0) << "never from itself";
            ++steals[{victim, choice}];
        }
    }
    const std::vector<int> expected = {ActionCodeEndTurn, ActionCodeBuild, ActionCodeSteal, ActionCodePeek};
    ASSERT_EQ(kinds.size(), expected.size());
    for (int code : expected) {
        // 1,500 expected; a uniform draw stays within 8% of that far beyond chance.
        EXPECT_NEAR(kinds[code], kDraws / 4, kDraws / 50) << "action " << code;
    }
    EXPECT_GE(buildings.size(), 2u) << "every building it can build now comes up";
    EXPECT_EQ(steals.size(), 2u * kStealChoices) << "every victim, blind or aimed at each resource";
}

TEST(RandomBaseline, WithNothingItMayDoItEndsItsTurn) {
    GameModel g = randomTurn();
    g.players[0] = player("Me");  // no resources, no cash, no Tower
    g.actionFlags = 0;
    EmotionEngine engine;
    engine.TEST_character().name = "Me";
    NullLog log;
    const DecisionBasis basis = decisionBasis(g, engine, log);
    Mt19937 random(3);
    for (int i = 0; i < 50; ++i) {
        Ratings s;
        EXPECT_EQ(rateAtRandom(g, basis, s, random), -1);
        EXPECT_EQ(chooseAction(s, g.count()), ActionCodeEndTurn);
    }
}

constexpr const char* kAngerLine = R"(<chat><chatChoice emotion="Anger" intensity="0.25">grr</chatChoice></chat>)";

TEST(Baselines, NeitherChatsNorLetsLikingIntoDeals) {
    struct Case {
        Baseline baseline;
        bool feels;
    };
    for (const Case k : {Case{Baseline::None, true}, Case{Baseline::Flat, false}, Case{Baseline::Random, false}}) {
        BotFixture f({{"chat.xml", kAngerLine}}, kDefaultReconnectMinutes,
                     [&](BotSetup& s) { s.baseline = k.baseline; });
        f.startGame({player("Me"), player("Ann")}, 0);
        Relation& ann = f.bot->TEST_emotionEngine().relationFor("Ann");
        ann.numExp = 3;
        ann.intensity = 1;
        ann.colour = {0.8f, 0.2f, 0.4f};
        Emotion anger;
        anger.type = Anger;
        anger.intensity = 0.5f;
        f.bot->chatCallback(anger);
        EXPECT_EQ(f.net.sentOf(MsgChat).size(), k.feels ? 1u : 0u);
        EXPECT_EQ(f.bot->likingOfPlayer(1) != 0.0f, k.feels);
        EXPECT_GT(f.bot->TEST_emotionEngine().likingOf("Ann"), 0.0f) << "the feeling is still there";
    }
}

}  // namespace
}  // namespace tolvane::testing
