// Character files: choosing a free character in ./bots, loading, and saving
// back without ever losing the old file.
#include <gtest/gtest.h>

#include <array>

#include "emotion_engine.h"
#include "test_support.h"

namespace tolvane::bot {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(TOLVANE_EMOTION_FIXTURES) / "characters";

std::string characterXml(const std::string& name) {
    return "<character name=\"" + name + "\">\n    <personality extraversion=\"0.5\"/>\n</character>\n";
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ChooseCharacterTest : public ::testing::Test {
protected:
    ChooseCharacterTest() {
        for (std::size_t i = 0; i < players.size(); ++i) players[i].setName("Player " + std::to_string(i + 1));
    }
    std::optional<std::string> choose(std::size_t count, int ownIndex = 0) {
        return engine.chooseCharacter(std::span(players.data(), count), ownIndex, dir.path() / "bots");
    }
    testing::TempDir dir;
    std::array<PlayerRecord, kMaxPlayers> players{};
    EmotionEngine engine;
};

TEST_F(ChooseCharacterTest, TakesTheFirstNameNoOtherPlayerBears) {
    dir.write("bots/one.xml", characterXml("C1"));
    dir.write("bots/two.xml", characterXml("C2"));
    players[1].setName("C1");
    EXPECT_EQ(choose(2), "C2");
    EXPECT_EQ(engine.character.name, "C2");
    EXPECT_EQ(engine.character.path, (dir.path() / "bots" / "two.xml").string());
    EXPECT_EQ(engine.character.personality.extraversion, 0.5f);
    EXPECT_EQ(engine.characterIndex.size(), 2u);
}

TEST_F(ChooseCharacterTest, OwnRecordDoesNotCountAndAnEmptyGameTakesTheFirst) {
    dir.write("bots/one.xml", characterXml("C1"));
    players[0].setName("C1");
    EXPECT_EQ(choose(1, 0), "C1");
    EmotionEngine other;
    EXPECT_EQ(other.chooseCharacter({}, -1, dir.path() / "bots"), "C1");
}

TEST_F(ChooseCharacterTest, NothingFreeLoadsNothing) {
    dir.write("bots/one.xml", characterXml("C1"));
    dir.write("bots/two.xml", characterXml("C2"));
    players[1].setName("C2");
    players[2].setName("C1");
    EXPECT_FALSE(choose(3).has_value());
    EXPECT_FALSE(engine.character.loaded());
    EXPECT_TRUE(engine.character.path.empty());
    // A later attempt succeeds once a name is free again.
    players[2].setName("Player 3");
    EXPECT_EQ(choose(3), "C1");
}

TEST_F(ChooseCharacterTest, SkipsWhatIsNoUsableCharacterFile) {
    dir.write("bots/upper.XML", characterXml("Upper"));
    fs::create_directories(dir.path() / "bots" / "folder.xml");
    dir.write("bots/notes.txt", characterXml("Text"));
    dir.write("bots/long.xml", characterXml("NineteenBytesLong19"));  // its MsgName would be refused
    for (const char* fixture : {"broken.xml", "no_name.xml", "other_root.xml"}) {
        fs::copy_file(kFixtures / fixture, dir.path() / "bots" / fixture);
    }
    EXPECT_FALSE(choose(2).has_value());
    EXPECT_EQ(engine.characterIndex.size(), 1u);  // only the long name was readable
    dir.write("bots/short.xml", characterXml("EighteenBytesLong8"));
    EXPECT_EQ(choose(2), "EighteenBytesLong8");
}

TEST_F(ChooseCharacterTest, LaterFileOfTheSameNameWins) {
    dir.write("bots/a.xml", characterXml("Twin"));
    dir.write("bots/b.xml", "<character name=\"Twin\"><personality extraversion=\"-1\"/></character>");
    EXPECT_EQ(choose(1), "Twin");
    EXPECT_EQ(engine.character.path, (dir.path() / "bots" / "b.xml").string());
    EXPECT_EQ(engine.character.personality.extraversion, -1.0f);
}

TEST_F(ChooseCharacterTest, MissingFolderChoosesNothing) {
    EXPECT_FALSE(choose(2).has_value());
    dir.write("bots", "a file, not a folder");
    EXPECT_FALSE(choose(2).has_value());
}

TEST(LoadCharacter, BadValuesKeepWhatWasThere) {
    EmotionEngine engine;
    engine.character.personality = {0, 0, 0.3f, 0, 0.7f};
    engine.character.mood = {0, 0.05f, 0};
    engine.relationFor("Old").numExp = 5;
    ASSERT_TRUE(engine.loadCharacter(kFixtures / "odd_values.xml"));
    const Character& c = engine.character;
    EXPECT_EQ(c.name, "Odd");
    EXPECT_EQ(c.personality, (Personality{-0.25f, 0.5f, 0.3f, 0.1f, 0.7f}));
    EXPECT_EQ(c.mood, (PadPoint{0.2f, 0.05f, -0.3f}));
    ASSERT_EQ(c.relations.size(), 2u);  // "Old" cleared, the relation without "with" skipped
    EXPECT_EQ(c.relations.at("Bo"), (Relation{2, 0, 0.4f, {0.1f, 0.2f, 0.3f}}));
    EXPECT_EQ(c.relations.at("Cy"), (Relation{0, 0.4f, 0.2f, {}}));
}

TEST(LoadCharacter, UnusableFilesLeaveTheCharacterUntouched) {
    for (const char* file :
         {"broken.xml", "no_name.xml", "other_root.xml", "empty.xml", "garbage.xml", "missing.xml"}) {
        EmotionEngine engine;
        ASSERT_TRUE(engine.loadCharacter(kFixtures / "odd_values.xml"));
        const Character before = engine.character;
        EXPECT_FALSE(engine.loadCharacter(kFixtures / file)) << file;
        EXPECT_EQ(engine.character.path, before.path) << file;
        EXPECT_EQ(engine.character.name, before.name) << file;
        EXPECT_EQ(engine.character.relations, before.relations) << file;
    }
}

Character sampleCharacter(const fs::path& path) {
    Character c;
    c.path = path.string();
    c.name = "Mara";
    c.personality = {-0.25f, 0.5f, 0.1f, 1.0f, 0.0f};
    c.mood = {0.01f, -0.2f, 0.3f};
    c.relations["Mara"] = Relation{};
    c.relations["Bo"] = Relation{2, 0.5f, 0.25f, {0.4f, 0.2f, 0.1f}};
    c.relations["Cy & \"Dee\" <x>"] = Relation{7, 2.123456f, 0.303351f, {-0.333333f, 0.000001f, 1e-7f}};
    c.relations["\xc3\x85sa"] = Relation{1, 0.9f, 0.9f, {-0.6f, 0.6f, 0.3f}};
    return c;
}

TEST(SaveCharacter, WritesTheDocumentedLayout) {
    testing::TempDir dir;
    EmotionEngine engine;
    engine.character = sampleCharacter(dir.path() / "mara.xml");
    engine.character.relations.erase("Cy & \"Dee\" <x>");
    engine.character.relations.erase("\xc3\x85sa");
    ASSERT_TRUE(engine.saveCharacter());
    EXPECT_EQ(dir.read("mara.xml"),
              "<character name=\"Mara\">\n"
              "    <personality agreeableness=\"0.500000\" conscientiousness=\"0.000000\" extraversion=\"-0.250000\" "
              "neuroticism=\"0.100000\" openness=\"1.000000\"/>\n"
              "    <mood p=\"0.010000\" a=\"-0.200000\" d=\"0.300000\"/>\n"
              "    <relation with=\"Bo\" numExp=\"2\" intensity=\"0.250000\" totalIntensity=\"0.500000\" "
              "p=\"0.400000\" a=\"0.200000\" d=\"0.100000\"/>\n"
              "    <relation with=\"Mara\" numExp=\"0\" intensity=\"0.000000\" totalIntensity=\"0.000000\" "
              "p=\"0.000000\" a=\"0.000000\" d=\"0.000000\"/>\n"
              "</character>\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mara.xml"});
}

TEST(SaveCharacter, RoundTripKeepsEverythingToSixDecimals) {
    testing::TempDir dir;
    dir.write("mara.xml", "old contents");
    EmotionEngine engine;
    engine.character = sampleCharacter(dir.path() / "mara.xml");
    ASSERT_TRUE(engine.saveCharacter());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mara.xml"});

    EmotionEngine again;
    ASSERT_TRUE(again.loadCharacter(dir.path() / "mara.xml"));
    const Character& a = again.character;
    const Character& b = engine.character;
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.path, b.path);
    const auto near = [](float x, float y) { return std::abs(x - y) <= 5e-7f; };
    EXPECT_TRUE(near(a.personality.extraversion, b.personality.extraversion));
    EXPECT_TRUE(near(a.personality.agreeableness, b.personality.agreeableness));
    EXPECT_TRUE(near(a.personality.neuroticism, b.personality.neuroticism));
    EXPECT_TRUE(near(a.personality.openness, b.personality.openness));
    EXPECT_TRUE(near(a.mood.p, b.mood.p) && near(a.mood.a, b.mood.a) && near(a.mood.d, b.mood.d));
    ASSERT_EQ(a.relations.size(), b.relations.size());
    for (const auto& [name, r] : b.relations) {
        ASSERT_EQ(a.relations.count(name), 1u) << name;
        const Relation& s = a.relations.at(name);
        EXPECT_EQ(s.numExp, r.numExp) << name;
        EXPECT_TRUE(near(s.intensity, r.intensity) && near(s.totalIntensity, r.totalIntensity)) << name;
        EXPECT_TRUE(near(s.colour.p, r.colour.p) && near(s.colour.a, r.colour.a) && near(s.colour.d, r.colour.d))
            << name;
    }
}

TEST(SaveCharacter, NothingLoadedWritesNothing) {
    testing::TempDir dir;
    EmotionEngine engine;
    engine.character.path = (dir.path() / "nobody.xml").string();
    EXPECT_FALSE(engine.saveCharacter());
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(SaveCharacter, FailedWriteLeavesTheOldFileAndNoLeftovers) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "mara.xml");  // cannot be replaced by a file
    dir.write("mara.xml/keep.txt", "kept");
    EmotionEngine engine;
    engine.character = sampleCharacter(dir.path() / "mara.xml");
    EXPECT_FALSE(engine.saveCharacter());
    EXPECT_EQ(dir.read("mara.xml/keep.txt"), "kept");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mara.xml"});

    engine.character.path = (dir.path() / "no such folder" / "mara.xml").string();
    EXPECT_FALSE(engine.saveCharacter());
}

}  // namespace
}  // namespace tolvane::bot
