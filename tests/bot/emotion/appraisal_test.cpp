// Appraisal of game events, through the event builders the bot calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "emotion_engine.h"
#include "emotion_test_helpers.h"
#include "rules.h"

namespace tolvane::bot {
namespace {

using testing::prospectOf;

// Three players; the bot is player 0 and plays "Mara". Default rules: prices
// 1, 2, 2, 3 and every building costs one of each resource. Traits are 0, so
// emotions are scaled by 1.25 when added.
class AppraisalTest : public ::testing::Test {
protected:
    AppraisalTest() {
        engine.TEST_character().name = "Mara";
        engine.addGoal("Build", 0.75f);
        engine.addGoal("Win", 0.75f);
        players[0].setName("Mara");
        players[1].setName("Bo");
        players[2].setName("Cy");
    }

    GameView view() const { return GameView{rules, std::span(players.data(), count), 0, Guild}; }

    const Emotion* find(int type, const std::string& reason, const std::vector<std::string>& targets = {}) const {
        for (const Emotion& e : engine.character().emotions) {
            if (e.type == type && e.reason == reason && e.targets == targets) return &e;
        }
        return nullptr;
    }

    std::vector<std::vector<std::string>> targetsOf(int type) const {
        std::vector<std::vector<std::string>> out;
        for (const Emotion& e : engine.character().emotions) {
            if (e.type == type) out.push_back(e.targets);
        }
        return out;
    }

    Rules rules = defaultConfig().rules;
    std::array<PlayerRecord, kMaxPlayers> players{};
    std::size_t count = 3;
    EmotionEngine engine;
};

TEST_F(AppraisalTest, RobbedForTheFirstTime) {
    players[0].res[Wood] = 1;  // after the theft the bot lacks Wood for its Guild: dV = -0.15
    engine.appraiseTheft(view(), 1, 0, Wood, 1);

    // x = 0.75 * -0.15; the thief's praise is 0.0375 - 0.151875.
    const float x = -0.1125f;
    const float praise = -0.114375f;
    const Emotion* distress = find(Distress, "Theft");
    ASSERT_NE(distress, nullptr);
    EXPECT_NEAR(distress->intensity, 0.1125f * 1.25f, 1e-6);
    const Emotion* anger = find(Anger, "Theft", {"Bo"});
    ASSERT_NE(anger, nullptr);
    EXPECT_NEAR(anger->intensity, -x * -praise * 1.25f, 1e-6);
    const Emotion* reproach = find(Reproach, "Theft", {"Bo"});
    ASSERT_NE(reproach, nullptr);
    EXPECT_NEAR(reproach->intensity, -praise * 1.25f, 1e-6);
    EXPECT_EQ(engine.character().emotions.size(), 3u);  // nobody is liked yet: no fortune-of-others emotion

    ASSERT_EQ(engine.character().prospects.size(), 1u);
    const Emotion& fear = engine.character().prospects[0];
    EXPECT_EQ(fear.type, Fear);
    EXPECT_EQ(fear.reason, "Theft");
    EXPECT_TRUE(fear.flag);
    EXPECT_FALSE(fear.prospectActive);
    EXPECT_NEAR(fear.intensity, 0.2f * 0.1125f * 1.25f, 1e-6);

    // Distress, Anger and Reproach fed the thief's relation, Reproach twice.
    EXPECT_EQ(engine.relationFor("Bo").numExp, 4);
    EXPECT_LT(engine.likingOf("Bo"), 0.0f);
    EXPECT_EQ(engine.character().relations.count("Mara"), 0u);

    // Once the Fear is active, the next theft confirms or relieves it instead
    // of raising a new Distress.
    engine.TEST_character().prospects[0].intensity = 0.3f;
    engine.TEST_character().prospects[0].prospectActive = true;
    engine.appraiseTheft(view(), 1, 0, Wood, 1);
    EXPECT_NEAR(find(Distress, "Theft")->intensity, 0.1125f * 1.25f, 1e-6);
    const Emotion* relief = find(Relief, "Theft");
    ASSERT_NE(relief, nullptr);
    EXPECT_NEAR(relief->intensity, (0.3f + 0.1125f) * 1.25f, 1e-6);
    ASSERT_EQ(engine.character().prospects.size(), 1u);  // recurring: kept
    EXPECT_NEAR(engine.character().prospects[0].intensity, 0.3f - 0.4125f * 0.1f, 1e-6);
}

// The bot steals from Bo; its own "Stealing" prospects meet the outcome.
TEST_F(AppraisalTest, OwnTheftConfirmsOrDisconfirmsStealingProspects) {
    struct Case {
        int prospectType;
        float prospectIntensity;
        bool recurring;
        int result;
        int expectedType;
        float expectedIntensity;  // before the 1.25 scaling
        bool prospectKept;
    } cases[] = {
        // A success is worth x = 0.75 * 0.15 (the bot lacks the Wood it stole), being caught x = 0.75 * -0.7.
        {Hope, 0.1f, false, 1, Satisfaction, 0.0125f, false},   {Hope, 0.2f, false, 1, Disappointment, 0.0875f, false},
        {Fear, 0.1f, false, 1, FearsConfirmed, 0.0125f, false}, {Fear, 0.1f, false, -1, Relief, 0.625f, false},
        {Hope, 0.1f, true, 1, Satisfaction, 0.0125f, true},
    };
    for (const Case& c : cases) {
        AppraisalTest::engine.TEST_character().emotions.clear();
        engine.TEST_character().prospects = {
            prospectOf(c.prospectType, "Stealing", c.prospectIntensity, c.recurring, true)};
        engine.appraiseTheft(view(), 0, 1, Wood, c.result);
        const Emotion* outcome = find(c.expectedType, "Stealing");
        ASSERT_NE(outcome, nullptr) << emotionTypeName(c.expectedType);
        EXPECT_NEAR(outcome->intensity, c.expectedIntensity * 1.25f, 1e-6) << emotionTypeName(c.expectedType);
        EXPECT_EQ(find(Joy, "Stealing"), nullptr);
        EXPECT_EQ(find(Distress, "Stealing"), nullptr);
        EXPECT_EQ(engine.character().prospects.size(), c.prospectKept ? 1u : 0u) << emotionTypeName(c.expectedType);
    }
    // The new gain was more than hoped: the recurring hope grew by a tenth of the difference.
    EXPECT_NEAR(engine.character().prospects.at(0).intensity, 0.1f + 0.0125f * 0.1f, 1e-6);
}

// Before a steal: Hope = loot value x 0.001 x steal chance (%), Fear =
// busted chance (%) x 0.007, each then scaled by 1.25. Default rules: steal
// chance 25 % aimed and 50 % blind, each Guild beyond the first adds the base
// chance again, each victim Tower halves it; busted 15 %, 20 points less per
// Guild beyond the first and 20 more per victim Tower.
TEST_F(AppraisalTest, StealAttemptHopesForTheLootAndFearsJail) {
    struct Case {
        const char* what;
        int resource;
        int guilds;   // the bot's
        int ownIron;  // the bot's Iron, against the Guild's cost of 1
        int victimTowers;
        float hope;  // before the 1.25 scaling
        float fear;
    } cases[] = {
        // Iron lacking: 3 x 0.1 x 1.5 = 0.45; chance 25: 0.45 x 0.001 x 25.
        {"aimed at lacking Iron", Iron, 1, 0, 0, 0.01125f, 0.105f},
        // Iron not lacking: 0.3 x 0.001 x 25.
        {"aimed at spare Iron", Iron, 1, 1, 0, 0.0075f, 0.105f},
        // Blind loot 0.2; chance 50, halved by the Tower: 0.2 x 0.001 x 25;
        // busted 15 + 20 = 35 %: 35 x 0.007.
        {"blind at a Tower", -1, 1, 0, 1, 0.005f, 0.245f},
        // Two Guilds: chance 25 + 25 = 50 -> 0.45 x 0.001 x 50; busted 15 - 20 < 0 -> 0.
        {"two Guilds", Iron, 2, 0, 0, 0.0225f, 0.0f},
        // No Guild: chance 25 - 25 = 0; busted 15 + 20 = 35.
        {"no Guild", Iron, 0, 0, 0, 0.0f, 0.245f},
    };
    for (const Case& c : cases) {
        engine.TEST_character().prospects.clear();
        players[0].bld[Guild] = static_cast<std::uint8_t>(c.guilds);
        players[0].res[Iron] = static_cast<std::uint8_t>(c.ownIron);
        players[1].bld[Tower] = static_cast<std::uint8_t>(c.victimTowers);
        engine.appraiseStealAttempt(view(), 1, c.resource);
        const auto& prospects = engine.character().prospects;
        ASSERT_EQ(prospects.size(), 2u) << c.what;
        EXPECT_EQ(prospects[0].type, Hope) << c.what;
        EXPECT_EQ(prospects[0].reason, "Stealing") << c.what;
        EXPECT_NEAR(prospects[0].intensity, c.hope * 1.25f, 1e-6) << c.what;
        EXPECT_EQ(prospects[1].type, Fear) << c.what;
        EXPECT_EQ(prospects[1].reason, "Stealing") << c.what;
        EXPECT_NEAR(prospects[1].intensity, c.fear * 1.25f, 1e-6) << c.what;
    }
    engine.TEST_character().prospects.clear();
    engine.appraiseStealAttempt(view(), 3, Iron);  // only three players
    EXPECT_TRUE(engine.character().prospects.empty());
}

TEST_F(AppraisalTest, InactiveProspectIsNotMatched) {
    engine.TEST_character().prospects = {prospectOf(Hope, "Stealing", 0.1f, false, false)};
    engine.appraiseTheft(view(), 0, 1, Wood, 1);
    ASSERT_NE(find(Joy, "Stealing"), nullptr);
    EXPECT_NEAR(find(Joy, "Stealing")->intensity, 0.1125f * 1.25f, 1e-6);
    ASSERT_NE(find(Gratification, "Stealing"), nullptr);
    ASSERT_NE(find(Pride, "Stealing"), nullptr);
    ASSERT_EQ(engine.character().prospects.size(), 2u);
    EXPECT_TRUE(engine.character().prospects[1].flag);
}

// A recurring hope of 0.05 meets being caught, x = 0.75 x -0.7: it falls by
// a tenth of 0.575 and stops at 0 instead of going below.
TEST_F(AppraisalTest, ADisappointedHopeStopsAtZero) {
    engine.TEST_character().prospects = {prospectOf(Hope, "Stealing", 0.05f, true, true)};
    engine.appraiseTheft(view(), 0, 1, Wood, -1);
    ASSERT_NE(find(Disappointment, "Stealing"), nullptr);
    ASSERT_EQ(engine.character().prospects.size(), 1u);
    EXPECT_EQ(engine.character().prospects[0].intensity, 0.0f);
}

// Praise sums over an event's effects, so it may lie beyond +-1; the
// gratitude or anger it bends is then 0, not negative. The bot's own effect
// is worth x = 0.75 x 0.2 = 0.15 (praise 1.35 x 0.15 = 0.2025) and each of
// Cy's two effects 0.75 (praise -0.75 or 0.75), so Bo's praise is 0.2025 - 1.5
// with a gain for the bot and its mirror image with a loss.
TEST_F(AppraisalTest, PraiseBeyondOneBendsGratitudeAndAngerToZero) {
    struct Case {
        float own;     // desirability of the bot's own effect
        float others;  // desirability of each of Cy's effects
        int type;
    } cases[] = {{0.2f, -1.0f, Gratitude}, {-0.2f, 1.0f, Anger}};
    for (const Case& c : cases) {
        engine.TEST_character().emotions.clear();
        AppraisalEvent event{"Deal", {{"Bo", 0}}, {{"Mara", 0, c.own}, {"Cy", 0, c.others}, {"Cy", 0, c.others}}};
        engine.appraise(event);
        EXPECT_NEAR(std::fabs(event.agents[0].praise), 1.2975f, 1e-6);
        const Emotion* bent = find(c.type, "Deal", {"Bo"});
        ASSERT_NE(bent, nullptr) << emotionTypeName(c.type);
        EXPECT_EQ(bent->intensity, 0.0f) << emotionTypeName(c.type);
    }
}

TEST_F(AppraisalTest, NeuroticVictimOfAFailedTheftStillFearsTheft) {
    engine.TEST_character().personality.neuroticism = 0.5f;  // every desirability lowered by 0.15
    engine.appraiseTheft(view(), 1, 0, Wood, 0);
    const Emotion* distress = find(Distress, "Theft");
    ASSERT_NE(distress, nullptr);
    EXPECT_NEAR(distress->intensity, 0.75f * 0.15f * 1.25f, 1e-6);
    ASSERT_EQ(engine.character().prospects.size(), 1u);
    EXPECT_EQ(engine.character().prospects[0].type, Fear);
    EXPECT_EQ(engine.character().prospects[0].reason, "Theft");
    EXPECT_TRUE(engine.character().prospects[0].flag);
    EXPECT_NEAR(engine.character().prospects[0].intensity, 0.2f * 0.1125f * 1.25f + 0.5f * 0.25f, 1e-6);
}

TEST_F(AppraisalTest, OthersWithoutFeelingsRaiseOnlyPraiseEmotions) {
    AppraisalEvent event{"Building", {{"Bo", 0}}, {{"Cy", 0, 0.5f}}};
    engine.appraise(event);
    ASSERT_EQ(engine.character().emotions.size(), 1u);
    EXPECT_EQ(engine.character().emotions[0].type, Admiration);
    EXPECT_EQ(engine.character().emotions[0].targets, std::vector<std::string>{"Bo"});
    EXPECT_NEAR(event.agents[0].praise, 0.375f, 1e-6);
    EXPECT_NEAR(engine.character().emotions[0].intensity, 0.375f * 1.25f, 1e-6);
}

TEST_F(AppraisalTest, FortuneOfOthersFollowsLikingAndDesirability) {
    struct Case {
        int fedWith;  // sets the liking of Cy to +0.5 or -0.5
        float desirability;
        int expected;
    } cases[] = {
        {Joy, 0.4f, HappyFor},
        {Joy, -0.4f, Pity},
        {Hate, 0.4f, Resentment},
        {Hate, -0.4f, Gloating},
    };
    for (const Case& c : cases) {
        EmotionEngine fresh;
        fresh.TEST_character().name = "Mara";
        fresh.addGoal("Build", 0.75f);
        fresh.updateRelation("Cy", 0.5f, emotionPoint(c.fedWith));
        AppraisalEvent event{"Conspiration", {}, {{"Cy", 0, c.desirability}}};
        fresh.appraise(event);
        ASSERT_EQ(fresh.character().emotions.size(), 1u) << emotionTypeName(c.expected);
        EXPECT_EQ(fresh.character().emotions[0].type, c.expected);
        EXPECT_EQ(fresh.character().emotions[0].targets, std::vector<std::string>{"Cy"});
        EXPECT_NEAR(fresh.character().emotions[0].intensity, 0.5f * 0.4f * 1.25f, 1e-6);  // importance not applied
    }
}

TEST_F(AppraisalTest, BotThatDoesNotRecogniseItsNameFeelsNothingForItself) {
    players[0].setName("Player 1");  // the server kept its default name
    engine.appraiseTheft(view(), 1, 0, Wood, 1);
    EXPECT_TRUE(engine.character().prospects.empty());
    EXPECT_EQ(find(Distress, "Theft"), nullptr);
    ASSERT_EQ(engine.character().emotions.size(), 1u);
    EXPECT_EQ(engine.character().emotions[0].type, Reproach);
}

// Bo (one Guild) builds; the bot likes Bo at 0.5. V = 0.035 * 8 = 0.28.
TEST_F(AppraisalTest, BuildingByAnotherPlayer) {
    struct Case {
        int building;
        std::array<std::uint8_t, kBuildingCount> own;
        float happyFor;  // 0.5 * dB * 1.25
        int selfType;
        float selfIntensity;  // 0.75 * 0.2 * |dO| * 1.25
    } cases[] = {
        {Guild, {}, 0.5f * 0.28f * 1.25f, Distress, 0.75f * 0.2f * 0.336f * 1.25f},
        {Palace, {}, 0.5f * 1.0f * 1.25f, Distress, 0.75f * 0.2f * 0.336f * 1.25f},
        {Guild, {0, 0, 0, 0, 0, 1, 0}, 0.5f * 0.28f * 1.25f, Joy, 0.75f * 0.2f * 0.07f * 1.25f},
        {Guild, {1, 1, 0, 1, 0, 0, 0}, 0.5f * 0.364f * 1.25f, Joy, 0.75f * 0.2f * 0.14f * 1.25f},
        {Walls, {1, 1, 0, 1, 0, 1, 0}, 0.5f * 0.364f * 1.25f, Distress, 0.75f * 0.2f * 0.252f * 1.25f},
    };
    for (const Case& c : cases) {
        EmotionEngine fresh;
        fresh.TEST_character().name = "Mara";
        fresh.addGoal("Build", 0.75f);
        fresh.updateRelation("Bo", 0.5f, emotionPoint(Joy));
        players[0].bld = c.own;
        players[1].bld = {1, 0, 0, 0, 0, 0, 0};
        fresh.appraiseBuilding(view(), 1, c.building);
        const auto& list = fresh.character().emotions;
        const auto happy = std::find_if(list.begin(), list.end(), [](const Emotion& e) { return e.type == HappyFor; });
        ASSERT_NE(happy, list.end()) << c.building;
        EXPECT_EQ(happy->targets, std::vector<std::string>{"Bo"});
        EXPECT_NEAR(happy->intensity, c.happyFor, 1e-6) << c.building;
        const auto self =
            std::find_if(list.begin(), list.end(), [&](const Emotion& e) { return e.type == c.selfType; });
        ASSERT_NE(self, list.end()) << c.building;
        EXPECT_TRUE(self->targets.empty());
        EXPECT_NEAR(self->intensity, c.selfIntensity, 1e-6) << c.building;
    }
}

TEST_F(AppraisalTest, OwnBuildingBringsJoyGratificationAndPride) {
    players[0].bld = {1, 0, 0, 0, 0, 0, 0};
    players[1].bld = {1, 0, 0, 0, 0, 0, 0};
    engine.appraiseBuilding(view(), 0, Guild);
    // dB = 0.28 * (1.1 + 0.1 * (1 - 1)); x = 0.75 * dB.
    ASSERT_NE(find(Joy, "Building"), nullptr);
    EXPECT_NEAR(find(Joy, "Building")->intensity, 0.75f * 0.308f * 1.25f, 1e-6);
    EXPECT_NE(find(Gratification, "Building"), nullptr);
    EXPECT_NE(find(Pride, "Building"), nullptr);
    EXPECT_EQ(engine.character().emotions.size(), 3u);
}

TEST_F(AppraisalTest, AuctionBidsRaiseOneEventPerChangedBid) {
    AuctionRecord stored;
    stored.auctioneer = 0;
    stored.offers[0] = {2, 0, -1, 0};  // lot worth 2
    const Amounts unchanged = stored.offers[1];
    struct Case {
        Amounts bo;
        Amounts cy;
        std::vector<std::vector<std::string>> thanked;
    } cases[] = {
        {unchanged, unchanged, {}},
        {{0, 0, 0, 1}, {-2, 0, 0, 0}, {{"Bo"}}},
        {{0, 0, 0, 1}, {0, 1, 0, 1}, {{"Bo"}, {"Cy"}}},
    };
    for (const Case& c : cases) {
        engine.TEST_character().emotions.clear();
        AuctionRecord next = stored;
        next.offers[1] = c.bo;
        next.offers[2] = c.cy;
        engine.appraiseAuctionBids(view(), stored, next);
        EXPECT_EQ(targetsOf(Gratitude), c.thanked);
        EXPECT_EQ(engine.character().emotions.empty(), c.thanked.empty());
    }
    // A bid worth less than the lot disappoints: 0.05 * (1 - 2).
    engine.TEST_character().emotions.clear();
    AuctionRecord low = stored;
    low.offers[1] = {1, 0, 0, 0};
    engine.appraiseAuctionBids(view(), stored, low);
    EXPECT_EQ(targetsOf(Anger), (std::vector<std::vector<std::string>>{{"Bo"}}));
    ASSERT_NE(find(Distress, "Auction Bid"), nullptr);
    EXPECT_NEAR(find(Distress, "Auction Bid")->intensity, 0.75f * 0.05f * 1.25f, 1e-6);
}

TEST_F(AppraisalTest, AuctionWonOnlyWhenTheLotWasWorthMore) {
    AuctionRecord auction;
    auction.auctioneer = 1;
    auction.offers[1] = {2, 0, 0, -1};  // lot worth 2 (wanted Iron not counted)
    auction.offers[0] = {0, 0, 0, 1};   // bid worth 3
    engine.appraiseAuctionWon(view(), auction);
    EXPECT_TRUE(engine.character().emotions.empty());
    auction.offers[0] = {1, 0, 0, 0};
    engine.appraiseAuctionWon(view(), auction);
    ASSERT_NE(find(Joy, "Auction Won"), nullptr);
    EXPECT_NEAR(find(Joy, "Auction Won")->intensity, 0.75f * (0.075f + 0.15f) * 1.25f, 1e-6);
    EXPECT_NE(find(Gratitude, "Auction Won", {"Bo"}), nullptr);
}

TEST_F(AppraisalTest, AuctionFailBringsDistressAndAFear) {
    engine.appraiseAuctionFail(view());
    ASSERT_NE(find(Distress, "Auction Fail"), nullptr);
    EXPECT_NEAR(find(Distress, "Auction Fail")->intensity, 0.375f * 1.25f, 1e-6);
    ASSERT_EQ(engine.character().prospects.size(), 1u);
    EXPECT_EQ(engine.character().prospects[0].reason, "Auction Fail");
    EXPECT_EQ(engine.character().prospects[0].type, Fear);
    EXPECT_NEAR(engine.prospectStrength(Fear, "Auction Fail"), 0.0f, 1e-9);  // not yet active
}

TEST(ExpectedDrawValue, ManufacturesShiftTheRollTowardDearerResources) {
    const Rules rules = defaultConfig().rules;
    struct Case {
        std::uint8_t manufactures;
        float expected;
    } cases[] = {{0, 1.72f}, {1, 2.0f}, {2, 3.44f}, {3, 3.72f}};
    for (const Case& c : cases) {
        PlayerRecord p;
        p.bld[Manufacture] = c.manufactures;
        EXPECT_FLOAT_EQ(expectedDrawValue(rules, p), c.expected) << int(c.manufactures);
    }
}

// Freedom is worth v = 1 + trunc(1.72) = 2 to a player without Manufactures.
TEST_F(AppraisalTest, BailOfferIsWeighedFromTheBotsSideOfTheDeal) {
    struct Case {
        int jailed;
        int other;
        Amounts price;
        int expected;
    } cases[] = {
        {0, 1, {1, 0, 0, 0}, Joy},       // jailed bot asked for 1: cheap freedom
        {0, 1, {0, 0, 0, 1}, Distress},  // asked for 3
        {1, 0, {0, 0, 0, 1}, Joy},       // the bot offered bail; the counter-offer pays 3
        {1, 0, {1, 0, 0, 0}, Distress},  // pays only 1
    };
    for (const Case& c : cases) {
        engine.TEST_character().emotions.clear();
        engine.appraiseBailOffer(view(), c.jailed, c.other, c.price);
        const Emotion* e = find(c.expected, "Bail offer");
        ASSERT_NE(e, nullptr) << c.jailed << " " << emotionTypeName(c.expected);
        EXPECT_NEAR(e->intensity, 0.75f * 0.1f * 1.25f, 1e-6);
        EXPECT_NE(find(c.expected == Joy ? Pride : Shame, "Bail offer"), nullptr);
    }
}

TEST_F(AppraisalTest, BailEndFeelsOnlyGoodDealsTakenAndBadOnesRefused) {
    struct Case {
        bool accepted;
        Amounts price;
        std::optional<int> expected;
    } cases[] = {
        {true, {1, 0, 0, 0}, Joy},
        {true, {0, 1, 0, 0}, std::nullopt},  // price 2 = worth
        {false, {0, 0, 0, 1}, Distress},
        {false, {1, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        engine.TEST_character().emotions.clear();
        engine.TEST_character().prospects.clear();
        engine.appraiseBailEnd(view(), c.accepted, 0, c.price);
        if (!c.expected) {
            EXPECT_TRUE(engine.character().emotions.empty());
            continue;
        }
        const Emotion* e = find(*c.expected, "Bail end");
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->intensity, 0.75f * 0.1f * 1.25f, 1e-6);
        EXPECT_EQ(engine.character().emotions.size(), 1u);  // no agents
    }
}

TEST_F(AppraisalTest, ConspiracyBlamesThoseWhoPledged) {
    ConspiracyRecord record;
    record.target = 0;
    record.building = Guild;
    record.invited = {1, 1, 1, 1, 0, 0, 0, 0};
    record.pledges[1] = {1, 0, 0, 0};
    record.pledges[2] = {ConspiracyRecord::kDeclined, 0, 0, 0};
    record.pledges[3] = {2, 0, 0, 0};  // beyond the player count
    engine.appraiseConspiracy(view(), record);
    EXPECT_EQ(targetsOf(Anger), (std::vector<std::vector<std::string>>{{"Bo"}}));
    EXPECT_EQ(targetsOf(Reproach), (std::vector<std::vector<std::string>>{{"Bo"}}));
    ASSERT_NE(find(Distress, "Conspiration"), nullptr);
    EXPECT_NEAR(find(Distress, "Conspiration")->intensity, 0.75f * 1.25f, 1e-6);
}

TEST_F(AppraisalTest, BuildersIgnoreWhatLiesOutsideTheGame) {
    const Amounts one{1, 0, 0, 0};
    engine.appraiseTheft(view(), 3, 0, Wood, 1);
    engine.appraiseTheft(view(), 1, -1, Wood, 1);
    engine.appraiseTheft(view(), 1, 0, 7, 1);
    engine.appraiseBuilding(view(), 1, 7);
    engine.appraiseBuilding(view(), 8, Guild);
    engine.appraiseBailOffer(view(), 5, 0, one);
    engine.appraiseBailEnd(view(), true, -3, one);
    AuctionRecord auction;
    auction.auctioneer = 9;
    engine.appraiseAuctionWon(view(), auction);
    ConspiracyRecord conspiracy;
    conspiracy.target = 200;
    engine.appraiseConspiracy(view(), conspiracy);
    GameView outside{rules, std::span(players.data(), count), 12, 40};
    engine.appraiseAuctionFail(outside);
    engine.appraiseAuctionBids(outside, auction, auction);
    EXPECT_TRUE(engine.character().emotions.empty());
    EXPECT_TRUE(engine.character().prospects.empty());

    EmotionEngine withoutGoals;
    withoutGoals.TEST_character().name = "Mara";
    withoutGoals.appraiseTheft(view(), 1, 0, Wood, 1);
    EXPECT_TRUE(withoutGoals.character().emotions.empty());
}

}  // namespace
}  // namespace tolvane::bot
