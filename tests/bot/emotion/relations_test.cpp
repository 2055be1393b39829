// Relations: feeding emotions into a relation and the liking derived from it.
#include <gtest/gtest.h>

#include <string>

#include "emotion_engine.h"
#include "test_support.h"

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
        // Over many games: one game remembers only so many new names.
        if (k % kMaxNewRelationsPerGame == 0) engine.beginGame();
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

// One game adds at most kMaxNewRelationsPerGame names to a character; a name
// beyond them is met as a stranger, and what is felt toward it is not kept.
TEST(Relations, OneGameRemembersABoundedNumberOfNewNames) {
    EmotionEngine engine;
    engine.updateRelation("Old friend", 0.5f, emotionPoint(Joy));
    engine.beginGame();
    const auto& relations = engine.character().relations;
    for (std::size_t k = 0; k < kMaxNewRelationsPerGame + 10; ++k) engine.relationFor("New " + std::to_string(k));
    EXPECT_EQ(relations.size(), 1 + kMaxNewRelationsPerGame);
    EXPECT_EQ(relations.count("New 31"), 1u);
    EXPECT_EQ(relations.count("New 32"), 0u);

    struct Case {
        const char* what;
        const char* name;
        int numExp;  // kept after one experience
    };
    const Case cases[] = {
        {"a name known before the game is still fed", "Old friend", 2},
        {"so is one met earlier in this game", "New 3", 1},
        {"a name beyond the game's new names is not kept", "New 40", 0},
        {"nor is a name with bytes to remember differently", "New\x01", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.updateRelation(c.name, 0.5f, emotionPoint(Hate));
        const auto found = relations.find(rememberedName(c.name));
        EXPECT_EQ(found == relations.end() ? 0 : found->second.numExp, c.numExp);
        if (c.numExp == 0) {
            EXPECT_EQ(engine.likingOf(c.name), 0.0f) << "met as a stranger again";
        }
    }

    // An appraisal among strangers: each has a relation of its own for the
    // whole appraisal (the same one for a name met twice), none is kept.
    AppraisalEvent event{"Theft",
                         {{"Stranger A", 0}, {"Stranger B", 0}},
                         {{"Stranger A", 0, -0.5f}, {"Stranger C", 0, -0.5f}, {"Old friend", 0, 0.5f}}};
    engine.appraise(event);
    EXPECT_EQ(relations.size(), 1 + kMaxNewRelationsPerGame);
    EXPECT_EQ(relations.count("Stranger A"), 0u);

    // The next game remembers new names again.
    engine.beginGame();
    engine.relationFor("New 40");
    EXPECT_EQ(relations.count("New 40"), 1u);
}

// A character file is read whole: the cap on a game's new names is no cap on
// what the character already knows.
TEST(Relations, ACharacterFileIsReadWholeWhateverTheCapOfAGame) {
    testing::TempDir dir;
    std::string text = "<character name=\"Me\">";
    for (int k = 0; k < 100; ++k) text += "<relation with=\"P" + std::to_string(k) + "\" numExp=\"1\"/>";
    dir.write("me.xml", text + "</character>");
    EmotionEngine engine;
    ASSERT_TRUE(engine.loadCharacter(dir.path() / "me.xml"));
    EXPECT_EQ(engine.character().relations.size(), 100u);
    engine.relationFor("Someone new");
    EXPECT_EQ(engine.character().relations.count("Someone new"), 1u) << "a game's new names count from the load";
}

}  // namespace
}  // namespace tolvane::bot
