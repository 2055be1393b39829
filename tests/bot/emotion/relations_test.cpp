// Relations: feeding emotions into a relation and the liking derived from it.
#include <gtest/gtest.h>

#include <string>

#include "emotion_engine.h"

namespace tolvane::bot {
namespace {

TEST(Relations, FirstEmotionSetsTheColourAndLaterOnesMoveIt) {
    EmotionEngine engine;
    engine.updateRelation("Bo", 0.5f, emotionPoint(Joy));
    const Relation& r = engine.relationFor("Bo");
    EXPECT_EQ(r.numExp, 1);
    EXPECT_FLOAT_EQ(r.totalIntensity, 0.5f);
    EXPECT_FLOAT_EQ(r.intensity, 0.5f);
    EXPECT_EQ(r.colour, emotionPoint(Joy));

    engine.updateRelation("Bo", 0.0f, emotionPoint(Hate));  // ignored
    EXPECT_EQ(engine.relationFor("Bo").numExp, 1);

    // Weighted against the old mean: (0.5 Joy + 1.0 Hate) / 1.5.
    engine.updateRelation("Bo", 1.0f, emotionPoint(Hate));
    EXPECT_EQ(r.numExp, 2);
    EXPECT_FLOAT_EQ(r.totalIntensity, 1.5f);
    EXPECT_FLOAT_EQ(r.intensity, 0.75f);
    EXPECT_NEAR(r.colour.p, (0.5f * 0.4f + 1.0f * -0.6f) / 1.5f, 1e-6);
    EXPECT_NEAR(r.colour.a, (0.5f * 0.2f + 1.0f * 0.6f) / 1.5f, 1e-6);
    EXPECT_NEAR(r.colour.d, (0.5f * 0.1f + 1.0f * 0.3f) / 1.5f, 1e-6);
}

TEST(Relations, LikingFollowsTheNearestReferencePoint) {
    struct Case {
        int fedWith;
        float expected;
    } cases[] = {
        {Joy, 0.5f},       // nearest to Love
        {Pity, -0.165f},   // nearest to Disliking
        {Liking, 0.165f},  // the reference points themselves
        {Hate, -0.5f},    {Love, 0.5f}, {Gratitude, 0.165f}, {Anger, -0.5f},
    };
    for (const Case& c : cases) {
        EmotionEngine engine;
        engine.updateRelation("Bo", 0.5f, emotionPoint(c.fedWith));
        EXPECT_NEAR(engine.likingOf("Bo"), c.expected, 1e-6) << emotionTypeName(c.fedWith);
    }
}

TEST(Relations, UnknownPlayerIsCreatedEmptyAndNeutral) {
    EmotionEngine engine;
    EXPECT_EQ(engine.likingOf("Nobody"), 0.0f);
    ASSERT_EQ(engine.character().relations.count("Nobody"), 1u);
    EXPECT_EQ(engine.character().relations.at("Nobody"), Relation{});
}

// A name and its remembered form reach one relation, whichever comes first.
TEST(Relations, NameAndRememberedFormShareOneRelation) {
    struct Case {
        std::string first;
        std::string second;
    } cases[] = {
        {"A\rB",
         "A\xe2\x90\x8d"
         "B"},
        {"A\xe2\x90\x8d"
         "B",
         "A\rB"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
        {"\xc3\xa9t\xc3\xa9", "\xe9t\xe9"},
    };
    for (const Case& c : cases) {
        EmotionEngine engine;
        engine.relationFor(c.first).numExp = 3;
        EXPECT_EQ(engine.relationFor(c.second).numExp, 3) << c.first;
        EXPECT_EQ(engine.character().relations.size(), 1u) << c.first;
    }
}

TEST(Relations, MapKeepsByteWiseNameOrder) {
    EmotionEngine engine;
    for (const char* name : {"bo", "Bo", "\xc3\x85sa", "Al", "B"}) engine.relationFor(name);
    std::vector<std::string> order;
    for (const auto& [name, relation] : engine.character().relations) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"Al", "B", "Bo", "bo", "\xc3\x85sa"}));
}

// A server that invents a new name for every record cannot grow a character
// without limit: past kMaxRelations the least known relation is forgotten,
// and one the character knows well stays.
TEST(Relations, InventedNamesForgetTheLeastKnownFirst) {
    EmotionEngine engine;
    for (int k = 0; k < 5; ++k) engine.updateRelation("Old friend", 0.5f, emotionPoint(Joy));
    engine.updateRelation("Met once", 0.5f, emotionPoint(Joy));
    for (int k = 0; k < 10'003; ++k) {
        engine.relationFor("Invented " + std::to_string(k));
        ASSERT_LE(engine.character().relations.size(), kMaxRelations);
    }
    const auto& relations = engine.character().relations;
    EXPECT_EQ(relations.size(), kMaxRelations);
    EXPECT_EQ(relations.count("Old friend"), 1u);
    EXPECT_EQ(relations.count("Met once"), 1u) << "an experience outweighs a name only seen";
    EXPECT_EQ(relations.count("Invented 10002"), 1u) << "the newest name is kept";
    EXPECT_EQ(relations.find("Old friend")->second.numExp, 5);

    // An appraisal that meets new names while at the limit keeps every
    // relation it looked up until it is over, then comes back to the limit.
    AppraisalEvent event{"Building", {{"New agent", 0}}, {{"New victim", 0, -0.5f}, {"Old friend", 0, 0.5f}}};
    engine.appraise(event);
    EXPECT_EQ(relations.size(), kMaxRelations);
    EXPECT_EQ(relations.count("Old friend"), 1u);
}

}  // namespace
}  // namespace tolvane::bot
