// The emotional bias of action ratings: which hopes, fears, anger, liking,
// dominance and traits move which rating, and the clamps.
#include <gtest/gtest.h>

#include "emotion_engine.h"
#include "emotion_test_helpers.h"

namespace tolvane::bot {
namespace {

using testing::emotionOf;
using testing::prospectOf;

// One adjusted rating per biased action: four building types, stealing, auction, conspiracy and
// trade, in the order rate() fills them and the test cases list them.
struct Ratings {
    float guild, harbor, tower, walls, steal, auction, conspire, trade;
};

// Every adjust method gets the same base and "Bo" is the target for stealing and conspiracy, so
// with base 0 each field holds the bias for that action after any clamp.
Ratings rate(EmotionEngine& engine, float base) {
    return {engine.adjustBuildRating(base, Guild),   engine.adjustBuildRating(base, Harbor),
            engine.adjustBuildRating(base, Tower),   engine.adjustBuildRating(base, Walls),
            engine.adjustStealRating("Bo", base),    engine.adjustAuctionRating(base),
            engine.adjustConspireRating("Bo", base), engine.adjustTradeRating(base)};
}

void expectRatings(const Ratings& actual, const Ratings& expected, const std::string& what) {
    EXPECT_NEAR(actual.guild, expected.guild, 1e-6) << what;
    EXPECT_NEAR(actual.harbor, expected.harbor, 1e-6) << what;
    EXPECT_NEAR(actual.tower, expected.tower, 1e-6) << what;
    EXPECT_NEAR(actual.walls, expected.walls, 1e-6) << what;
    EXPECT_NEAR(actual.steal, expected.steal, 1e-6) << what;
    EXPECT_NEAR(actual.auction, expected.auction, 1e-6) << what;
    EXPECT_NEAR(actual.conspire, expected.conspire, 1e-6) << what;
    EXPECT_NEAR(actual.trade, expected.trade, 1e-6) << what;
}

TEST(RatingBias, FreshCharacterLeavesEveryRatingUnchanged) {
    EmotionEngine engine;
    for (float base : {-1.0f, 0.0f, 0.37f}) {
        expectRatings(rate(engine, base), {base, base, base, base, base, base, base, base}, "fresh");
        // The loop runs to kBuildingCount + 2, so kBuildingCount and kBuildingCount + 1 must also
        // return the base unchanged.
        for (int b = Manufacture; b < kBuildingCount + 2; ++b) EXPECT_EQ(engine.adjustBuildRating(base, b), base);
    }
}

// One active prospect of intensity 0.5 at the resting mood: a Fear exceeds
// its threshold by 0.5 - |Fear| / 3.5, a Hope by 0.5 - |Hope| / 3.5.
// |Fear| = |(-0.64, 0.6, -0.43)| = sqrt(0.9545) = 0.9769852, / 3.5 = 0.2791386;
// |Hope| = |(0.2, 0.2, -0.1)| = 0.3, / 3.5 = 0.0857143.
TEST(RatingBias, EachProspectMovesItsRatings) {
    // The excesses over the thresholds worked above: 0.5 - 0.2791386 = 0.2208614 and 0.5 -
    // 0.0857143 = 0.4142857.
    const float fear = 0.2208614f;
    const float hope = 0.4142857f;
    // Each case pairs a prospect with the ratings it moves, with a factor for some of them: Fear
    // of "Auction Bid" raises the harbor rating by 0.2 x 0.2208614 = 0.0441723, Fear of "Theft"
    // raises the tower by 1.5 x 0.2208614 = 0.3312921, and Hope of "Theft" moves nothing.
    struct Case {
        int type;
        const char* reason;
        Ratings expected;
    } cases[] = {
        {Fear, "Stealing", {fear, 0, 0, 0, -fear, 0, 0, 0}},
        {Fear, "Auction Fail", {0, fear, 0, 0, 0, -fear, 0, fear}},
        {Fear, "Auction Bid", {0, 0.2f * fear, 0, 0, 0, 0, 0, 0}},
        {Hope, "Auction Bid", {0, 0, 0, 0, 0, hope, 0, -hope}},
        {Fear, "Theft", {0, 0, 1.5f * fear, 0, 0, 0, 0, 0}},
        {Fear, "Building", {0, 0, 0, 0, 0, 0, fear, 0}},
        {Hope, "Building", {0, 0, 0, 0, 0, 0, -hope, 0}},
        {Hope, "Theft", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // A fresh engine for each case keeps prospects from piling up; once prospectActive is cleared
    // every rating falls back to the base of 0, so an inactive prospect gives no bias.
    for (const Case& c : cases) {
        EmotionEngine engine;
        engine.TEST_character().prospects = {prospectOf(c.type, c.reason, 0.5f, true, true)};
        expectRatings(rate(engine, 0), c.expected, std::string(emotionTypeName(c.type)) + " " + c.reason);
        engine.TEST_character().prospects[0].prospectActive = false;
        expectRatings(rate(engine, 0), {}, std::string("inactive ") + c.reason);
    }
}

TEST(RatingBias, TheftFearRaisesTheTowerRating) {
    EmotionEngine engine;
    engine.TEST_character().mood = emotionPoint(Fear);
    engine.TEST_character().personality.extraversion = -0.4f;  // Fear's threshold is now 0.1
    ASSERT_NEAR(engine.activationThreshold(Fear), 0.1f, 1e-7);
    engine.TEST_character().prospects = {prospectOf(Fear, "Theft", 0.4f, true, true)};
    // The threshold is 0.1, so the 0.4 prospect exceeds it by 0.3, and the tower gets 1.5 x 0.3 =
    // 0.45 on top of 1.0.
    EXPECT_NEAR(engine.adjustBuildRating(1.0f, Tower), 1.45f, 1e-6);
    // Two Theft fears add up; a prospect below its threshold lowers the bias.
    engine.TEST_character().prospects.push_back(prospectOf(Fear, "Theft", 0.05f, false, true));
    // The strength sums the intensities of every prospect of that type and reason, 0.4 + 0.05,
    // even though the second was made with false as its first flag.
    EXPECT_NEAR(engine.prospectStrength(Fear, "Theft"), 0.45f, 1e-6);
    engine.TEST_character().prospects = {prospectOf(Fear, "Theft", 0.05f, true, true)};
    // Below its threshold a prospect gives a negative excess, 0.05 - 0.1 = -0.05, not zero; the
    // tower then drops by 1.5 x 0.05 = 0.075.
    EXPECT_NEAR(engine.excess(engine.prospectStrength(Fear, "Theft"), Fear), -0.05f, 1e-6);
    EXPECT_NEAR(engine.adjustBuildRating(1.0f, Tower), 1.0f - 0.075f, 1e-6);
    // A strength of exactly zero gives no excess at all, not -0.1, so a missing prospect leaves
    // the rating alone.
    EXPECT_EQ(engine.excess(0.0f, Fear), 0.0f);
}

TEST(RatingBias, BiasIsClampedInclusively) {
    EmotionEngine dislikes;
    dislikes.updateRelation("Bo", 0.9f, emotionPoint(Hate));
    ASSERT_NEAR(dislikes.likingOf("Bo"), -0.9f, 1e-6);
    // The liking of -0.9 would give a bias of 0.9, but it is cut to 0.7; the cap itself is
    // reached, 0.25 + 0.7 = 0.95.
    EXPECT_FLOAT_EQ(dislikes.adjustStealRating("Bo", 0.25f), 0.95f);  // bias 0.9 adds exactly 0.7

    EmotionEngine meek;
    meek.TEST_character().personality.agreeableness = 1.0f;                               // -0.2
    meek.TEST_character().personality.conscientiousness = 1.0f;                           // -0.2
    meek.TEST_character().mood = {0, 0, -1.0f};                                           // -0.3
    meek.TEST_character().prospects = {prospectOf(Fear, "Stealing", 0.01f, true, true)};  // below threshold
    // -0.2 - 0.2 - 0.3 plus the negative excess of the Stealing fear is below -0.8, so the guild
    // bias stops at -0.5: 1.0 becomes 0.5.
    EXPECT_FLOAT_EQ(meek.adjustBuildRating(1.0f, Guild), 0.5f);  // bias below -0.8 subtracts exactly 0.5
    // Here no clamp is reached: the fear's excess is negative and is subtracted, so it raises the
    // steal rating.
    EXPECT_NEAR(meek.adjustStealRating("Bo", 1.0f), 1.0f - 0.3f - 0.3f - (0.01f - meek.activationThreshold(Fear)),
                1e-6);

    EmotionEngine bold;
    bold.TEST_character().mood = {0, 0, 0.2f};
    // A dominance of 0.2 alone moves auction and guild up and trade and harbor down by exactly
    // that amount.
    EXPECT_EQ(bold.adjustAuctionRating(0.0f), 0.2f);
    EXPECT_EQ(bold.adjustTradeRating(0.0f), -0.2f);
    EXPECT_NEAR(bold.adjustBuildRating(0.0f, Guild), 0.2f, 1e-7);
    EXPECT_NEAR(bold.adjustBuildRating(0.0f, Harbor), -0.2f, 1e-7);
}

TEST(RatingBias, AngerCountsOnlyTowardItsTargets) {
    EmotionEngine engine;
    Emotion anger = emotionOf(Anger, 0.9f, {"Cy", "Bo"}, "Theft");
    anger.flag = true;
    Emotion faded = emotionOf(Anger, 0.8f, {"Bo"}, "Building");  // inactive
    engine.TEST_character().emotions = {anger, faded};

    // Against an empty relation the threshold is |Anger| / 3.5:
    // |(-0.51, 0.59, 0.25)| = sqrt(0.6707) = 0.8189628, / 3.5 = 0.2339894.
    const float threshold = 0.2339894f;
    // With no target the raw intensity 0.9 of the active anger counts. Toward a target, its excess
    // over that player's threshold counts: 0.9 - 0.2339894 = 0.6660106 for Bo. Dee is no target,
    // and the inactive Building anger adds nothing.
    EXPECT_NEAR(engine.angerToward(), 0.9f, 1e-6);
    EXPECT_NEAR(engine.angerToward("Bo"), 0.9f - threshold, 1e-6);
    EXPECT_EQ(engine.angerToward("Dee"), 0.0f);
    // The conspiracy bias takes the excess of that anger over the mood's threshold (the same t here).
    EXPECT_NEAR(engine.adjustConspireRating("Bo", 0.0f), 0.9f - 2 * threshold, 1e-6);
    EXPECT_EQ(engine.adjustConspireRating("Dee", 0.0f), 0.0f);

    // A relation coloured like anger itself lowers the bar toward that player.
    engine.updateRelation("Bo", 0.5f, emotionPoint(Anger));
    // With the relation coloured like Anger, the threshold toward Bo falls to zero and the full
    // 0.9 counts.
    EXPECT_NEAR(engine.angerToward("Bo"), 0.9f, 1e-6);
}

}  // namespace
}  // namespace tolvane::bot
