// Personality and mood: base moods, the pull of the active emotions, the
// return to the base mood, and the octants.
#include <gtest/gtest.h>

#include <cmath>

#include "emotion_engine.h"
#include "emotion_test_helpers.h"

namespace tolvane::bot {
namespace {

using testing::emotionOf;
using testing::freezeDecay;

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
        engine.character.personality = c.traits;
        engine.character.mood = c.mood;
        engine.character.emotions = {emotionOf(Disliking, 0.02f)};  // never active, decays away
        engine.updateEmotions(1.0f);
        expectPoint(engine.character.mood, c.expected, "return step");
        expectPoint(engine.character.emotionCentre, {0, 0, 0}, "no active emotion");
    }
    EmotionEngine rested;
    rested.character.personality = {0.5f, 0.5f, 0, 0, 0};
    rested.character.mood = baseMood(rested.character.personality);
    rested.updateEmotions(1.0f);
    EXPECT_EQ(rested.character.mood, baseMood(rested.character.personality));
}

TEST(UpdateEmotions, ActiveJoyPullsTheMoodTowardItsPoint) {
    EmotionEngine engine;
    freezeDecay(engine.config);
    engine.config.thresholdFactor = 2.0f;  // Joy active at 0.5, "Fears confirmed" inactive at 0.3
    engine.character.emotions = {emotionOf(Joy, 0.5f), emotionOf(FearsConfirmed, 0.3f)};
    engine.updateEmotions(1.0f);
    ASSERT_TRUE(engine.character.emotions[0].flag);
    ASSERT_FALSE(engine.character.emotions[1].flag);
    expectPoint(engine.character.emotionCentre, emotionPoint(Joy), "centre");

    // k = 0.1625 at neuroticism 0 and avg = 0.5 / 2; the return step then
    // takes 0.02 back toward the resting mood at the origin.
    const PadPoint joy = emotionPoint(Joy);
    const float length = std::sqrt(joy.p * joy.p + joy.a * joy.a + joy.d * joy.d);
    const float travelled = 0.1625f * 0.25f - 0.02f;
    expectPoint(engine.character.mood,
                {joy.p / length * travelled, joy.a / length * travelled, joy.d / length * travelled}, "mood");
}

TEST(UpdateEmotions, MoodBeyondTheCentresDirectionIsPushedFurtherOut) {
    EmotionEngine engine;
    freezeDecay(engine.config);
    engine.character.personality.neuroticism = 1.0f;  // k = 0.3; base mood (0.19, -0.57, 0)
    engine.character.mood = {2.0f, 0, 0};             // dot with the unit centre is above 1
    engine.character.emotions = {emotionOf(Satisfaction, 1.0f)};
    engine.config.thresholdFactor = 0.0f;
    engine.updateEmotions(1.0f);
    const PadPoint s = emotionPoint(Satisfaction);
    const float length = std::sqrt(s.p * s.p + s.a * s.a + s.d * s.d);
    PadPoint pushed{2.0f + 0.3f * s.p / length, 0.3f * s.a / length, 0.3f * s.d / length};
    const PadPoint base = baseMood(engine.character.personality);
    const PadPoint back{base.p - pushed.p, base.a - pushed.a, base.d - pushed.d};
    const float gap = std::sqrt(back.p * back.p + back.a * back.a + back.d * back.d);
    pushed = {pushed.p + 0.02f * back.p / gap, pushed.a + 0.02f * back.a / gap, pushed.d + 0.02f * back.d / gap};
    expectPoint(engine.character.mood, pushed, "pushed mood");
}

TEST(UpdateEmotions, MoodAtTheCentreStaysForTheEmotionStep) {
    EmotionEngine engine;
    freezeDecay(engine.config);
    engine.character.personality = {0.5f, 0.5f, 0, 0, 0};
    engine.character.mood = emotionPoint(Joy);
    engine.character.emotions = {emotionOf(Joy, 0.5f)};
    engine.updateEmotions(1.0f);
    // Only the return step moved it: 0.02 toward the base mood.
    const PadPoint joy = emotionPoint(Joy);
    const PadPoint base = baseMood(engine.character.personality);
    const PadPoint back{base.p - joy.p, base.a - joy.a, base.d - joy.d};
    const float gap = std::sqrt(back.p * back.p + back.a * back.a + back.d * back.d);
    expectPoint(engine.character.mood,
                {joy.p + 0.02f * back.p / gap, joy.a + 0.02f * back.a / gap, joy.d + 0.02f * back.d / gap}, "mood");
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
    engine.character.mood = {0.5f, -0.5f, 0.5f};
    EXPECT_EQ(engine.moodOctant(nullptr), 6);
    EXPECT_EQ(kOctantWords[6], "relaxed");
}

}  // namespace
}  // namespace tolvane::bot
