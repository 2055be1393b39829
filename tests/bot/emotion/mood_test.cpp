// Personality and mood: base moods, the pull of the active emotions, the
// return to the base mood, and the octants.
#include <gtest/gtest.h>

#include <cmath>

#include "emotion_engine.h"
#include "emotion_test_helpers.h"

namespace tolvane::bot {
namespace {

using testing::changeConfig;
using testing::emotionOf;
using testing::freezeDecay;

// Figures below are worked by hand to seven places; the engine computes in
// single precision, a few units in the seventh place off at most.
void expectPoint(const PadPoint& actual, const PadPoint& expected, const char* what) {
    EXPECT_NEAR(actual.p, expected.p, 1e-6) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-6) << what;
    EXPECT_NEAR(actual.d, expected.d, 1e-6) << what;
}

TEST(BaseMood, FollowsTheTraits) {
    struct Case {
        Personality traits;  // E, A, N, O, C
        PadPoint expected;
    } cases[] = {
        {{0, 0, 0, 0, 0}, {0, 0, 0}},
        {{0.5f, 0.5f, 0, 0, 0}, {0.4f, 0.15f, 0.14f}},
        {{0, 0, 1, 0, 0}, {0.19f, -0.57f, 0}},
        {{0, 0, 0, 1, 1}, {0, 0.15f, 0.42f}},
    };
    for (const Case& c : cases) expectPoint(baseMood(c.traits), c.expected, "base mood");
}

// With no active emotion only the return to the base mood moves the mood,
// 0.02 per turn in a straight line, stepping past a base closer than that.
TEST(UpdateEmotions, MoodReturnsToTheBaseMood) {
    struct Case {
        Personality traits;
        PadPoint mood;
        PadPoint expected;
    } cases[] = {
        {{}, {0.3f, 0, 0}, {0.28f, 0, 0}},
        {{}, {0.01f, 0, 0}, {-0.01f, 0, 0}},
        {{}, {0, 0, 0}, {0, 0, 0}},
        {{}, {0, -0.3f, 0.4f}, {0, -0.288f, 0.384f}},
        {{0, 0, 1, 0, 0}, {0.19f, -0.27f, 0}, {0.19f, -0.29f, 0}},
    };
    for (const Case& c : cases) {
        EmotionEngine engine;
        engine.TEST_character().personality = c.traits;
        engine.TEST_character().mood = c.mood;
        engine.TEST_character().emotions = {emotionOf(Disliking, 0.02f)};  // never active, decays away
        engine.updateEmotions(1.0f);
        expectPoint(engine.character().mood, c.expected, "return step");
        expectPoint(engine.character().emotionCentre, {0, 0, 0}, "no active emotion");
    }
    EmotionEngine rested;
    rested.TEST_character().personality = {0.5f, 0.5f, 0, 0, 0};
    rested.TEST_character().mood = baseMood(rested.character().personality);
    rested.updateEmotions(1.0f);
    EXPECT_EQ(rested.character().mood, baseMood(rested.character().personality));
}

TEST(UpdateEmotions, ActiveJoyPullsTheMoodTowardItsPoint) {
    EmotionEngine engine;
    freezeDecay(engine);
    changeConfig(engine, [&](EmotionConfig& config) {
        config.thresholdFactor = 2.0f;
    });  // Joy active at 0.5, "Fears confirmed" inactive at 0.3
    engine.TEST_character().emotions = {emotionOf(Joy, 0.5f), emotionOf(FearsConfirmed, 0.3f)};
    engine.updateEmotions(1.0f);
    ASSERT_TRUE(engine.character().emotions[0].flag);
    ASSERT_FALSE(engine.character().emotions[1].flag);
    expectPoint(engine.character().emotionCentre, emotionPoint(Joy), "centre");

    // k = (0 + 1) x 0.1375 + 0.025 = 0.1625 at neuroticism 0, avg = 0.5 / 2
    // (two emotions, one active): the mood moves 0.1625 x 0.25 = 0.040625
    // from the origin toward Joy (0.4, 0.2, 0.1), whose length is
    // sqrt(0.21) = 0.4582576. The return step takes 0.02 of it back toward
    // the base mood at the origin: 0.020625 / 0.4582576 = 0.0450074 times
    // Joy's point.
    expectPoint(engine.character().mood, {0.0180030f, 0.0090015f, 0.0045007f}, "mood");
}

TEST(UpdateEmotions, MoodBeyondTheCentresDirectionIsPushedFurtherOut) {
    EmotionEngine engine;
    freezeDecay(engine);
    engine.TEST_character().personality.neuroticism = 1.0f;  // k = 0.3; base mood (0.19, -0.57, 0)
    engine.TEST_character().mood = {2.0f, 0, 0};             // dot with the unit centre is above 1
    engine.TEST_character().emotions = {emotionOf(Satisfaction, 1.0f)};
    changeConfig(engine, [&](EmotionConfig& config) { config.thresholdFactor = 0.0f; });
    engine.updateEmotions(1.0f);
    // Satisfaction (0.3, -0.2, 0.4) has length sqrt(0.29) = 0.5385165, so
    // u = (0.5570860, -0.3713907, 0.7427814); mood . u = 2 x 0.5570860 =
    // 1.114 is above 1, so the mood moves along u by k x avg = 0.3 x 1:
    // (2.1671258, -0.1114172, 0.2228344). Back toward the base mood:
    // (0.19 - 2.1671258, -0.57 + 0.1114172, 0 - 0.2228344)
    // = (-1.9771258, -0.4585828, -0.2228344), length 2.0418080; 0.02 of its
    // unit is (-0.0193664, -0.0044920, -0.0021827).
    expectPoint(engine.character().mood, {2.1477594f, -0.1159091f, 0.2206517f}, "pushed mood");
}

TEST(UpdateEmotions, MoodAtTheCentreStaysForTheEmotionStep) {
    EmotionEngine engine;
    freezeDecay(engine);
    engine.TEST_character().personality = {0.5f, 0.5f, 0, 0, 0};
    engine.TEST_character().mood = emotionPoint(Joy);
    engine.TEST_character().emotions = {emotionOf(Joy, 0.5f)};
    engine.updateEmotions(1.0f);
    // Only the return step moved it: 0.02 toward the base mood
    // (0.21 x 0.5 + 0.59 x 0.5, 0.30 x 0.5, 0.60 x 0.5 - 0.32 x 0.5) = (0.4, 0.15, 0.14).
    // From Joy (0.4, 0.2, 0.1) that is (0, -0.05, 0.04), length
    // sqrt(0.0041) = 0.0640312; 0.02 of its unit is (0, -0.0156174, 0.0124939).
    expectPoint(engine.character().mood, {0.4f, 0.1843826f, 0.1124939f}, "mood");
}

TEST(MoodOctant, LargestProjectionWinsAndLaterIndexWinsTies) {
    struct Case {
        PadPoint mood;
        int octant;
        float strength;
    } cases[] = {
        {{0, 0, 0}, 7, 0.0f},
        {{0.5f, -0.5f, 0.5f}, 6, 1.5f / std::sqrt(3.0f)},
        {{1, 1, 1}, 2, std::sqrt(3.0f)},
        {{-0.2f, 0.3f, 0.1f}, 0, 0.6f / std::sqrt(3.0f)},
        {{0.2f, -0.1f, -0.3f}, 1, 0.6f / std::sqrt(3.0f)},
        {{-1, -1, -1}, 3, std::sqrt(3.0f)},
        {{0.3f, 0.3f, -0.3f}, 4, 0.9f / std::sqrt(3.0f)},
        {{-0.1f, -0.1f, 0.1f}, 5, 0.3f / std::sqrt(3.0f)},
        {{0.5f, 0, 0}, 6, 0.5f / std::sqrt(3.0f)},  // equal for 1, 2, 4, 6: the last wins
    };
    for (const Case& c : cases) {
        float strength = -99;
        EXPECT_EQ(moodOctant(c.mood, &strength), c.octant) << c.mood.p << " " << c.mood.a << " " << c.mood.d;
        EXPECT_NEAR(strength, c.strength, 1e-6);
        EXPECT_EQ(moodOctant(c.mood, nullptr), c.octant);
    }
    EmotionEngine engine;
    engine.TEST_character().mood = {0.5f, -0.5f, 0.5f};
    EXPECT_EQ(engine.moodOctant(nullptr), 6);
    EXPECT_EQ(kOctantWords[6], "relaxed");
}

}  // namespace
}  // namespace tolvane::bot
