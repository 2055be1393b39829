// Emotions and prospects: thresholds, adding and merging, the per-turn decay
// and activation, and the activation hook.
#include <gtest/gtest.h>

#include "emotion_engine.h"
#include "emotion_test_helpers.h"

namespace tolvane::bot {
namespace {

using testing::changeConfig;
using testing::emotionOf;
using testing::freezeDecay;
using testing::offset;
using testing::prospectOf;

// Names are matched exactly: case and the space in "Happy for" both count, and kNoEmotion has an
// empty name.
TEST(EmotionTypes, NamesAndLookupAreExact) {
    EXPECT_EQ(emotionTypeName(FearsConfirmed), "Fears confirmed");
    EXPECT_EQ(emotionTypeName(HappyFor), "Happy for");
    EXPECT_EQ(emotionTypeName(kNoEmotion), "");
    EXPECT_EQ(emotionTypeFromName("Shame"), Shame);
    EXPECT_EQ(emotionTypeFromName("Fears confirmed"), FearsConfirmed);
    EXPECT_FALSE(emotionTypeFromName("joy").has_value());
    EXPECT_FALSE(emotionTypeFromName("Happyfor").has_value());
}

TEST(ActivationThreshold, GrowsWithDistanceAndFallsWithExtraversion) {
    EmotionEngine engine;
    engine.TEST_character().mood = emotionPoint(Joy);
    // With the mood at Joy's own point the distance is 0, and so is the threshold.
    EXPECT_FLOAT_EQ(engine.activationThreshold(Joy), 0.0f);
    engine.TEST_character().mood = offset(emotionPoint(Joy), 0, 0, 0.7f);
    // A distance of 0.7 with the default factor of 1 gives 0.7 / 3.5 = 0.2.
    EXPECT_NEAR(engine.activationThreshold(Joy), 0.2f, 1e-6);
    engine.TEST_character().personality.extraversion = 1.0f;
    // Full extraversion lowers the same threshold below zero, to -0.05.
    EXPECT_NEAR(engine.activationThreshold(Joy), -0.05f, 1e-6);
}

// With the default decay of 10, an emotion loses 0.05 when its point is the
// mood and 0.2 at distance 3.5; a decay of 0 removes it at once.
TEST(UpdateEmotions, DecayDependsOnDistanceFromTheMood) {
    // Each case shifts the mood along p only, starts Joy at a given intensity with a given decay,
    // and runs one update.
    struct Case {
        float moodShift;
        float decay;
        float start;
        float expected;  // negative: removed
    } cases[] = {
        {0.0f, 10.0f, 0.5f, 0.45f}, {3.5f, 10.0f, 0.5f, 0.3f}, {0.0f, 5.0f, 0.5f, 0.4f},
        {0.0f, 10.0f, 0.05f, -1},   {0.0f, 0.0f, 0.9f, -1},
    };
    // Halving the decay to 5 doubles the loss at distance 0, from 0.05 to 0.1. A start of 0.05
    // loses all of it and is removed, as is any emotion under a decay of 0.
    for (const Case& c : cases) {
        EmotionEngine engine;
        changeConfig(engine, [&](EmotionConfig& config) { config.decay[Joy] = c.decay; });
        engine.TEST_character().mood = offset(emotionPoint(Joy), c.moodShift, 0, 0);
        engine.TEST_character().emotions = {emotionOf(Joy, c.start)};
        engine.updateEmotions(1.0f);
        if (c.expected < 0) {
            EXPECT_TRUE(engine.character().emotions.empty()) << c.moodShift << " " << c.decay;
        } else {
            ASSERT_EQ(engine.character().emotions.size(), 1u);
            EXPECT_NEAR(engine.character().emotions[0].intensity, c.expected, 1e-6) << c.moodShift << " " << c.decay;
        }
    }
}

TEST(AddEmotion, ScalesByExtraversionAndMergesSameTypeReasonAndTargets) {
    EmotionEngine engine;
    AppraisalEvent event{"Theft", {}, {}};
    // Extraversion 0 scales by 1.25, so 0.4 arrives as 0.5.
    EXPECT_FLOAT_EQ(engine.addEmotion(event, emotionOf(Anger, 0.4f, {"Bo"})), 0.5f);
    // The same type, reason and targets merge: 0.5 + (1 - 0.5) × 0.5 = 0.75.
    engine.addEmotion(event, emotionOf(Anger, 0.4f, {"Bo"}));
    // Another target, or in the next call another reason, makes a separate entry.
    engine.addEmotion(event, emotionOf(Anger, 0.4f, {"Cy"}));
    engine.addEmotion(AppraisalEvent{"Building", {}, {}}, emotionOf(Anger, 0.4f, {"Bo"}));
    const auto& list = engine.character().emotions;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list[0].intensity, 0.75f);
    EXPECT_EQ(list[0].reason, "Theft");
    EXPECT_EQ(list[1].targets, std::vector<std::string>{"Cy"});
    EXPECT_FLOAT_EQ(list[1].intensity, 0.5f);
    EXPECT_EQ(list[2].reason, "Building");
    // Adding does not activate; flag stays false until an update.
    EXPECT_FALSE(list[0].flag);

    struct Scale {
        float extraversion;
        float factor;
    } scales[] = {{-1.0f, 0.5f}, {0.0f, 1.25f}, {1.0f, 2.0f}};
    // Extraversion -1, 0 and 1 scale a new emotion by 0.5, 1.25 and 2.
    for (const Scale& s : scales) {
        EmotionEngine e;
        e.TEST_character().personality.extraversion = s.extraversion;
        EXPECT_FLOAT_EQ(e.addEmotion(event, emotionOf(Joy, 0.2f)), 0.2f * s.factor);
    }
}

TEST(AddEmotion, FeedsTheRelationsOfOtherAgentsOnly) {
    EmotionEngine engine;
    engine.TEST_character().name = "Mara";
    // The bot's own name in the event gets no relation; only Bo does.
    AppraisalEvent event{"Building", {{"Mara", 0}, {"Bo", 0}}, {}};
    engine.addEmotion(event, emotionOf(Joy, 0.4f));
    EXPECT_EQ(engine.character().relations.count("Mara"), 0u);
    EXPECT_EQ(engine.relationFor("Bo").numExp, 1);
    // The total is the scaled intensity, 0.4 × 1.25.
    EXPECT_FLOAT_EQ(engine.relationFor("Bo").totalIntensity, 0.5f);
}

TEST(AddProspect, PersonalityBendsHopeAndFearAndMergesByReasonAndRecurrence) {
    EmotionEngine engine;
    engine.TEST_character().personality.openness = 1.0f;     // +0.35 for Hope, -0.35 for Fear
    engine.TEST_character().personality.neuroticism = 0.4f;  // -0.1 for Hope, +0.1 for Fear
    engine.addProspect(prospectOf(Hope, "Auction Bid", 0.4f, true, false));
    engine.addProspect(prospectOf(Fear, "Theft", 0.4f, true, false));
    // The same reason, but not recurring, so it stays apart from the first Fear.
    engine.addProspect(prospectOf(Fear, "Theft", 0.4f, false, false));
    const auto& list = engine.character().prospects;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NEAR(list[0].intensity, 0.4f * 1.25f + 0.35f - 0.1f, 1e-6);
    EXPECT_NEAR(list[1].intensity, 0.4f * 1.25f - 0.35f + 0.1f, 1e-6);
    EXPECT_TRUE(list[0].prospectActive);  // 0.75 against a threshold of 0.3 / 3.5

    engine.addProspect(prospectOf(Fear, "Theft", 0.4f, true, false));
    ASSERT_EQ(list.size(), 3u);
    // The new Fear arrives as 0.25 and merges into the recurring one as 0.25 + (1 - 0.25) × 0.25 =
    // 0.4375.
    EXPECT_NEAR(list[1].intensity, 0.25f + 0.75f * 0.25f, 1e-6);
}

// Each way in which adding or merging once gave a negative intensity now
// stops at 0. Extraversion 0 scales new emotions and prospects by 1.25.
TEST(AddEmotion, AnIntensityIsNeverNegative) {
    struct Case {
        const char* what;
        Personality traits;
        std::vector<Emotion> emotions;   // added in turn with addEmotion
        std::vector<Emotion> prospects;  // added in turn with addProspect
    } cases[] = {
        // 3.6 arrives as 4.5; 4.5 + (1 - 4.5) x 4.5 = -11.25.
        {"two emotions above 1 merge", {}, {emotionOf(Anger, 3.6f, {"Bo"}), emotionOf(Anger, 3.6f, {"Bo"})}, {}},
        // 0.1 x 1.25 - 0.25 = -0.125.
        {"a neurotic's faint hope", {0, 0, 1.0f, 0, 0}, {}, {prospectOf(Hope, "Theft", 0.1f, true, false)}},
        // 0.1 x 1.25 - 0.35 = -0.225.
        {"an open character's faint fear", {0, 0, 0, 1.0f, 0}, {}, {prospectOf(Fear, "Theft", 0.1f, true, false)}},
        // 3.75 + (1 - 3.75) x 3.75 = -6.5625.
        {"two prospects above 1 merge",
         {},
         {},
         {prospectOf(Hope, "Theft", 3.0f, true, false), prospectOf(Hope, "Theft", 3.0f, true, false)}},
    };
    // Each case starts a fresh engine, and the single entry it ends with must be held at exactly
    // 0.
    for (const Case& c : cases) {
        EmotionEngine engine;
        engine.TEST_character().personality = c.traits;
        const AppraisalEvent event{"Theft", {}, {}};
        for (const Emotion& e : c.emotions) engine.addEmotion(event, e);
        for (const Emotion& p : c.prospects) engine.addProspect(p);
        // Cases add either emotions or prospects, never both, so the list checked is the one the
        // case filled.
        const auto& list = c.emotions.empty() ? engine.character().prospects : engine.character().emotions;
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0].intensity, 0.0f) << c.what;
    }
}

TEST(UpdateEmotions, ProspectsAreActivatedFromTheUncappedValueThenCapped) {
    EmotionEngine engine;
    // Hope lies 0.3 from the resting mood; this factor puts its threshold at 1.1.
    changeConfig(engine, [&](EmotionConfig& config) { config.thresholdFactor = 1.1f * 3.5f / 0.3f; });
    engine.addProspect(prospectOf(Hope, "Auction Bid", 1.0f, true, false));
    auto& hope = engine.TEST_character().prospects.at(0);
    EXPECT_FLOAT_EQ(hope.intensity, 1.25f);
    EXPECT_TRUE(hope.prospectActive);
    hope.prospectActive = false;

    // The first update sees 1.25, above 1.1, so it activates Hope and only then caps it at 1.
    engine.updateEmotions(1.0f);
    EXPECT_TRUE(engine.character().prospects.at(0).prospectActive);
    EXPECT_FLOAT_EQ(engine.character().prospects.at(0).intensity, 1.0f);
    // The second update sees only 1.0, below 1.1, and deactivates Hope.
    engine.updateEmotions(1.0f);
    EXPECT_FALSE(engine.character().prospects.at(0).prospectActive);
}

TEST(UpdateEmotions, ProspectsDoNotDecayAndGoAtZero) {
    EmotionEngine engine;
    engine.TEST_character().prospects = {prospectOf(Fear, "Theft", 0.3f, true, false),
                                         prospectOf(Hope, "Stealing", 0.0f, false, true),
                                         prospectOf(Hope, "Building", -0.2f, true, true)};
    // Prospects at 0 or below are removed whatever their flags. The 0.3 Fear keeps its value, so
    // prospects do not decay.
    engine.updateEmotions(1.0f);
    ASSERT_EQ(engine.character().prospects.size(), 1u);
    EXPECT_FLOAT_EQ(engine.character().prospects[0].intensity, 0.3f);
}

TEST(UpdateEmotions, NegativeThresholdActivatesTheFaintestEmotion) {
    EmotionEngine engine;
    // Frozen decay keeps the 0.01 emotion from being removed before it can activate.
    freezeDecay(engine);
    engine.TEST_character().personality.extraversion = 1.0f;
    engine.TEST_character().mood = emotionPoint(Joy);
    EXPECT_LT(engine.activationThreshold(Joy), 0.0f);
    engine.TEST_character().emotions = {emotionOf(Joy, 0.01f)};
    engine.updateEmotions(1.0f);
    ASSERT_EQ(engine.character().emotions.size(), 1u);
    EXPECT_TRUE(engine.character().emotions[0].flag);
}

TEST(UpdateEmotions, HookRunsOncePerTransitionToActive) {
    EmotionEngine engine;
    freezeDecay(engine);
    std::vector<Emotion> calls;
    engine.setEmotionHook([&calls](const Emotion& e) { calls.push_back(e); });
    engine.TEST_character().emotions = {emotionOf(Joy, 0.9f, {}, "Building"), emotionOf(Anger, 0.9f, {"Bo"}, "Theft")};
    const PadPoint near = emotionPoint(Joy);
    const PadPoint far{-5, -5, -5};  // thresholds above 0.9 for both
    // Both emotions activate on the first step, and the next two near steps call nothing more. The
    // far mood deactivates them, and the return to near activates them again, giving two more
    // calls.
    const PadPoint sequence[] = {near, near, near, far, near};
    const std::size_t expectedCalls[] = {2, 2, 2, 2, 4};
    for (std::size_t step = 0; step < std::size(sequence); ++step) {
        engine.TEST_character().mood = sequence[step];
        engine.updateEmotions(1.0f);
        EXPECT_EQ(calls.size(), expectedCalls[step]) << "step " << step;
    }
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].type, Joy);
    EXPECT_EQ(calls[1].type, Anger);
    EXPECT_EQ(calls[1].targets, std::vector<std::string>{"Bo"});
    // The hook sees the emotion after its flag has been set.
    EXPECT_TRUE(calls[1].flag);
}

TEST(UpdateEmotions, HookMayReachBackIntoTheEngine) {
    EmotionEngine engine;
    freezeDecay(engine);
    engine.TEST_character().emotions = {emotionOf(Joy, 0.9f)};
    int calls = 0;
    engine.setEmotionHook([&](const Emotion&) {
        ++calls;
        engine.addEmotion(AppraisalEvent{"Echo", {}, {}}, emotionOf(Pride, 0.5f));
    });
    engine.updateEmotions(1.0f);
    // The Pride added from inside the hook does not bring a second call in the same update.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.character().emotions.size(), 2u);
}

// A hook that runs a whole update of its own gets the emotions that update
// activated, and the outer update then goes on with its own list.
TEST(UpdateEmotions, HookMayRunAnUpdateOfItsOwn) {
    EmotionEngine engine;
    freezeDecay(engine);
    engine.TEST_character().mood = emotionPoint(Joy);
    engine.TEST_character().emotions = {emotionOf(Joy, 0.9f, {}, "Building"), emotionOf(Anger, 0.9f, {"Bo"}, "Theft")};
    std::vector<int> calls;
    engine.setEmotionHook([&](const Emotion& e) {
        calls.push_back(e.type);
        if (e.type != Joy) return;
        engine.addEmotion(AppraisalEvent{"Echo", {}, {}}, emotionOf(Pride, 0.9f));
        engine.addEmotion(AppraisalEvent{"Echo", {}, {}}, emotionOf(Gratification, 0.9f));
        engine.updateEmotions(1.0f);
    });
    engine.updateEmotions(1.0f);
    // Anger is reported once, after the two from the inner update, and Joy only once, even though
    // the inner update goes over it again.
    EXPECT_EQ(calls, (std::vector<int>{Joy, Pride, Gratification, Anger}));
}

}  // namespace
}  // namespace tolvane::bot
