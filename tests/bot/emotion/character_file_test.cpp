// Character files: choosing a free character in ./bots, loading, and saving
// back without ever losing the old file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <limits>

#include "character_checks.h"
#include "emotion_engine.h"
#include "test_support.h"

namespace tolvane::bot {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = fs::path(TOLVANE_EMOTION_FIXTURES) / "characters";

// Builds the smallest character file these tests need: a named root with one personality trait set
// to 0.5. The name is pasted in without escaping, so only names free of quotes and markup are
// passed here.
std::string characterXml(const std::string& name) {
    return "<character name=\"" + name + "\">\n    <personality extraversion=\"0.5\"/>\n</character>\n";
}

// Lists the entry names of one folder, sorted so that a comparison with an expected vector does
// not depend on the order the directory iterator yields. Tests use it to show that no temporary
// copy or other stray file is left behind.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fixture for chooseCharacter. A full table of player records stands for the game, a temporary
// folder's bots subfolder holds the character files, and one engine keeps whatever it last chose.
class ChooseCharacterTest : public ::testing::Test {
protected:
    ChooseCharacterTest() {
        // Every record starts with a name like "Player 1", which no character file here uses. Only
        // names a test sets on purpose can make a character taken.
        for (std::size_t i = 0; i < players.size(); ++i) players[i].setName("Player " + std::to_string(i + 1));
    }
    // Passes the first count records as the game and ownIndex as the bot's own record, whose name
    // is not counted as taken. For example, choose(2) looks at records 0 and 1 and ignores the
    // name in record 0.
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
    // Record 0 is the bot itself and record 1 bears C1, so C1 is taken and the engine loads
    // two.xml instead.
    EXPECT_EQ(choose(2), "C2");
    EXPECT_EQ(engine.character().name, "C2");
    EXPECT_EQ(engine.character().path, (dir.path() / "bots" / "two.xml").string());
    EXPECT_EQ(engine.character().personality.extraversion, 0.5f);
    // Both readable files are indexed, even though only one is chosen.
    EXPECT_EQ(engine.characterIndex().size(), 2u);
}

TEST_F(ChooseCharacterTest, OwnRecordDoesNotCountAndAnEmptyGameTakesTheFirst) {
    dir.write("bots/one.xml", characterXml("C1"));
    players[0].setName("C1");
    // Record 0 is the bot's own, so its name C1 does not block C1.
    EXPECT_EQ(choose(1, 0), "C1");
    EmotionEngine other;
    // An empty game with own index -1 has no name to avoid, so the first character in the folder
    // is taken.
    EXPECT_EQ(other.chooseCharacter({}, -1, dir.path() / "bots"), "C1");
}

TEST_F(ChooseCharacterTest, NothingFreeLoadsNothing) {
    dir.write("bots/one.xml", characterXml("C1"));
    dir.write("bots/two.xml", characterXml("C2"));
    players[1].setName("C2");
    players[2].setName("C1");
    // Records 1 and 2 bear both names the folder offers. Nothing is chosen, and no character is
    // left loaded, not even a path.
    EXPECT_FALSE(choose(3).has_value());
    EXPECT_FALSE(engine.character().loaded());
    EXPECT_TRUE(engine.character().path.empty());
    // A later attempt succeeds once a name is free again.
    players[2].setName("Player 3");
    EXPECT_EQ(choose(3), "C1");
}

TEST_F(ChooseCharacterTest, SkipsWhatIsNoUsableCharacterFile) {
    dir.write("bots/upper.XML", characterXml("Upper"));
    // A folder named like a character file is passed over, as are the upper-case extension and the
    // text file.
    fs::create_directories(dir.path() / "bots" / "folder.xml");
    dir.write("bots/notes.txt", characterXml("Text"));
    dir.write("bots/long.xml", characterXml("NineteenBytesLong19"));  // its MsgName would be refused
    for (const char* fixture : {"broken.xml", "no_name.xml", "other_root.xml"}) {
        fs::copy_file(kFixtures / fixture, dir.path() / "bots" / fixture);
    }
    EXPECT_FALSE(choose(2).has_value());
    EXPECT_EQ(engine.characterIndex().size(), 1u);  // only the long name was readable
    // Its 18-byte name fits where the 19-byte one did not, so the same choice now succeeds.
    dir.write("bots/short.xml", characterXml("EighteenBytesLong8"));
    EXPECT_EQ(choose(2), "EighteenBytesLong8");
}

TEST_F(ChooseCharacterTest, LaterFileOfTheSameNameWins) {
    dir.write("bots/a.xml", characterXml("Twin"));
    dir.write("bots/b.xml", "<character name=\"Twin\"><personality extraversion=\"-1\"/></character>");
    // Of two files bearing one name, the later one in name order, b.xml, is the one loaded, with
    // its extraversion of -1.
    EXPECT_EQ(choose(1), "Twin");
    EXPECT_EQ(engine.character().path, (dir.path() / "bots" / "b.xml").string());
    EXPECT_EQ(engine.character().personality.extraversion, -1.0f);
}

TEST_F(ChooseCharacterTest, MissingFolderChoosesNothing) {
    // Choosing finds nothing when there is no bots folder at all, and again when a regular file
    // stands where the folder should be.
    EXPECT_FALSE(choose(2).has_value());
    dir.write("bots", "a file, not a folder");
    EXPECT_FALSE(choose(2).has_value());
}

// Another process that holds a lock file until it is killed (or this one ends).
class LockHolder {
public:
    // Forks a child that takes the FileLock on lockFile and sends one byte through the ready pipe
    // saying whether it got it. The parent waits for that byte, so holds() is true only once the
    // lock is really held. The child then blocks on the alive_ pipe until every write end is
    // closed, which happens in the destructor or when this process exits.
    explicit LockHolder(const fs::path& lockFile) {
        int ready[2];
        // If either pipe cannot be made, pid_ stays -1 and holds_ stays false. The caller's check
        // of holds() then fails instead of a test running without a holder.
        if (::pipe(ready) != 0 || ::pipe(alive_) != 0) return;
        pid_ = ::fork();
        // In the child, its own copy of the alive_ write end is dropped; otherwise its read would
        // never see end of file.
        if (pid_ == 0) {
            ::close(alive_[1]);
            FileLock lock;
            // 'y' is sent only for the Held outcome; any other result sends 'n'.
            const char held = lock.take(lockFile) == FileLock::Outcome::Held ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            char byte;
            (void)!::read(alive_[0], &byte, 1);  // end of file once the test process is gone
            ::_exit(0);
        }
        ::close(alive_[0]);
        char held = 0;
        // Needs a successful fork, exactly one byte read, and that byte to be 'y'. A failed fork
        // leaves pid_ at -1 and skips the read.
        holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // Kills the child if it still runs, then closes the last write end of alive_.
    ~LockHolder() {
        kill();
        ::close(alive_[1]);
    }
    bool holds() const { return holds_; }
    // Killing and reaping the child ends the process that held the lock. Setting pid_ to -1 makes
    // a second call, as from the destructor after an explicit kill, do nothing.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // Child process id, or -1 when there is none or it has been reaped.
    pid_t pid_ = -1;
    // Pipe whose write end this process keeps open for as long as the child must live.
    int alive_[2] = {-1, -1};
    // Whether the child reported that it took the lock.
    bool holds_ = false;
};

TEST_F(ChooseCharacterTest, AHeldFileIsPassedOverAndAKilledHoldersLockIsFreeAgain) {
    dir.write("bots/one.xml", characterXml("C1"));
    dir.write("bots/two.xml", characterXml("C2"));
    // The lock file sits beside the character file, with ".lock" appended to its name.
    LockHolder other(dir.path() / "bots" / "one.xml.lock");
    ASSERT_TRUE(other.holds());

    // Unlike the fixture's choose, this passes the hold flag. With true, the engine holds the file
    // it picks; with false, it only reads it.
    const auto choose = [&](EmotionEngine& e, bool hold) {
        return e.chooseCharacter(std::span(players.data(), 2), 0, dir.path() / "bots", hold);
    };
    // one.xml is held by the other process, so the holding engine passes it over for C2, which it
    // now holds itself.
    EXPECT_EQ(choose(engine, true), "C2");
    EmotionEngine third;
    // C1 is held by the other process and C2 by engine, so third finds nothing. The shortage it
    // reports is AllHeld rather than AllNamesTaken.
    EXPECT_FALSE(choose(third, true));
    EXPECT_EQ(third.shortage(), CharacterShortage::AllHeld);
    // Without holding, a file is only read: held or not, it is free to take.
    EmotionEngine reader;
    EXPECT_EQ(choose(reader, false), "C1");

    // Once the holder is killed its lock counts as free, and third, which failed before, now takes
    // C1.
    other.kill();
    EXPECT_EQ(choose(third, true), "C1");
}

// Five cases: no bots folder; only a .txt file; only a file whose name is too long; a single name
// borne by player 2; and one free character, which gives None.
TEST_F(ChooseCharacterTest, ShortageSaysWhyNothingWasChosen) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        const char* takenName;  // borne by player 2, or null
        CharacterShortage expected;
    } cases[] = {
        {{}, nullptr, CharacterShortage::NoFolder},
        {{{"bots/notes.txt", characterXml("C1")}}, nullptr, CharacterShortage::NoUsableFile},
        {{{"bots/long.xml", characterXml("NineteenBytesLong19")}}, nullptr, CharacterShortage::NoUsableFile},
        {{{"bots/one.xml", characterXml("C1")}}, "C1", CharacterShortage::AllNamesTaken},
        {{{"bots/one.xml", characterXml("C1")}}, nullptr, CharacterShortage::None},
    };
    // Each case gets its own folder and a fresh engine, so one case's files or choice cannot show
    // up in the next.
    for (const Case& c : cases) {
        testing::TempDir folder;
        for (const auto& [path, text] : c.files) folder.write(path, text);
        // The fixture's player records outlive each case, so record 1 is set every time, back to
        // its default name when the case takes none.
        players[1].setName(c.takenName ? c.takenName : "Player 2");
        EmotionEngine fresh;
        fresh.chooseCharacter(std::span(players.data(), 2), 0, folder.path() / "bots", true);
        // The streamed text names the case's first file, so a failure says which case it was.
        EXPECT_EQ(fresh.shortage(), c.expected) << (c.files.empty() ? "no folder" : c.files[0].first);
    }
}

TEST(LoadCharacter, BadValuesKeepWhatWasThere) {
    EmotionEngine engine;
    // Preset values that the loaded file does not replace, like the 0.3, the 0.7 and the mood's
    // 0.05, come through unchanged, as the expected values below show.
    engine.TEST_character().personality = {0, 0, 0.3f, 0, 0.7f};
    engine.TEST_character().mood = {0, 0.05f, 0};
    // A relation that exists before loading must be gone afterwards, since loading clears
    // relations.
    engine.relationFor("Old").numExp = 5;
    ASSERT_TRUE(engine.loadCharacter(kFixtures / "odd_values.xml"));
    const Character& c = engine.character();
    EXPECT_EQ(c.name, "Odd");
    EXPECT_EQ(c.personality, (Personality{-0.25f, 0.5f, 0.3f, 0.1f, 0.7f}));
    EXPECT_EQ(c.mood, (PadPoint{0.2f, 0.05f, -0.3f}));
    ASSERT_EQ(c.relations.size(), 2u);  // "Old" cleared, the relation without "with" skipped
    EXPECT_EQ(c.relations.at("Bo"), (Relation{2, 0, 0.4f, {0.1f, 0.2f, 0.3f}}));
    EXPECT_EQ(c.relations.at("Cy"), (Relation{0, 0.4f, 0.2f, {}}));
}

// An unusable file loads nothing; one that is well-formed XML (whatever its
// root) still clears the relations, which are cleared before the root is
// looked at.
TEST(LoadCharacter, UnusableFilesLoadNothingAndWellFormedOnesClearTheRelations) {
    struct Case {
        const char* file;
        bool wellFormed;
    } cases[] = {{"broken.xml", false}, {"no_name.xml", true},  {"other_root.xml", true},
                 {"empty.xml", false},  {"garbage.xml", false}, {"missing.xml", false}};
    // Each case first loads odd_values.xml so the engine has a name, path and relations. It then
    // loads the bad file and compares against that snapshot.
    for (const Case& c : cases) {
        EmotionEngine engine;
        ASSERT_TRUE(engine.loadCharacter(kFixtures / "odd_values.xml"));
        // A copy, not a reference, because the failed load may still change the engine's
        // relations.
        const Character before = engine.character();
        ASSERT_FALSE(before.relations.empty());
        EXPECT_FALSE(engine.loadCharacter(kFixtures / c.file)) << c.file;
        EXPECT_EQ(engine.character().path, before.path) << c.file;
        EXPECT_EQ(engine.character().name, before.name) << c.file;
        EXPECT_EQ(engine.character().personality, before.personality) << c.file;
        EXPECT_EQ(engine.character().mood, before.mood) << c.file;
        // Well-formed files clear the relations even though they load nothing; broken, empty,
        // garbage and missing files leave them as they were.
        if (c.wellFormed) {
            EXPECT_TRUE(engine.character().relations.empty()) << c.file;
        } else {
            EXPECT_EQ(engine.character().relations, before.relations) << c.file;
        }
    }
}

// Builds a character with a relation to itself and names holding markup and non-ASCII bytes. Its
// values use all six decimals, like 2.123456, or fall below them, like 1e-7, which is written as
// 0.000000.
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

// The expected text shows the layout. Personality attributes are in alphabetical order, mood is p,
// a, d, and relations come in name order, Bo before Mara. Every number has six decimals and each
// child element is indented four spaces.
TEST(SaveCharacter, WritesTheDocumentedLayout) {
    testing::TempDir dir;
    EmotionEngine engine;
    engine.TEST_character() = sampleCharacter(dir.path() / "mara.xml");
    // The two relations with unusual names are removed so the expected text holds only plain
    // names.
    engine.TEST_character().relations.erase("Cy & \"Dee\" <x>");
    engine.TEST_character().relations.erase("\xc3\x85sa");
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
    // Only the character file remains; the save leaves no temporary copy beside it.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mara.xml"});
}

TEST(SaveCharacter, RoundTripKeepsEverythingToSixDecimals) {
    testing::TempDir dir;
    // An existing file at the path is replaced by the save.
    dir.write("mara.xml", "old contents");
    EmotionEngine engine;
    engine.TEST_character() = sampleCharacter(dir.path() / "mara.xml");
    ASSERT_TRUE(engine.saveCharacter());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mara.xml"});

    EmotionEngine again;
    ASSERT_TRUE(again.loadCharacter(dir.path() / "mara.xml"));
    const Character& a = again.character();
    const Character& b = engine.character();
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.path, b.path);
    // Six decimals round to within 5e-7. The 1e-7 colour value, saved as 0.000000, is 1e-7 off and
    // still passes.
    const auto near = [](float x, float y) { return std::abs(x - y) <= 5e-7f; };
    EXPECT_TRUE(near(a.personality.extraversion, b.personality.extraversion));
    EXPECT_TRUE(near(a.personality.agreeableness, b.personality.agreeableness));
    EXPECT_TRUE(near(a.personality.neuroticism, b.personality.neuroticism));
    EXPECT_TRUE(near(a.personality.openness, b.personality.openness));
    EXPECT_TRUE(near(a.mood.p, b.mood.p) && near(a.mood.a, b.mood.a) && near(a.mood.d, b.mood.d));
    ASSERT_EQ(a.relations.size(), b.relations.size());
    for (const auto& [name, r] : b.relations) {
        // Checking count first makes a missing relation fail the assertion instead of making at()
        // throw.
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
    // Only a path is set. With no character loaded, saveCharacter refuses and creates nothing.
    engine.TEST_character().path = (dir.path() / "nobody.xml").string();
    EXPECT_FALSE(engine.saveCharacter());
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// A folder standing at the target path cannot be replaced by a file. The save fails, the folder
// and its contents are untouched, and no temporary copy is left in the parent folder.
TEST(SaveCharacter, FailedWriteLeavesTheOldFileAndNoLeftovers) {
    testing::TempDir dir;
    fs::create_directories(dir.path() / "mara.xml");  // cannot be replaced by a file
    dir.write("mara.xml/keep.txt", "kept");
    EmotionEngine engine;
    engine.TEST_character() = sampleCharacter(dir.path() / "mara.xml");
    EXPECT_FALSE(engine.saveCharacter());
    EXPECT_EQ(dir.read("mara.xml/keep.txt"), "kept");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"mara.xml"});

    // A path whose folder does not exist fails as well.
    engine.TEST_character().path = (dir.path() / "no such folder" / "mara.xml").string();
    EXPECT_FALSE(engine.saveCharacter());
}

TEST(LoadCharacter, AbsurdValuesComeWithinTheSafetyBoundsAndAreSavedSo) {
    testing::TempDir dir;
    dir.write("odd.xml", R"(<character name="Odd">
        <personality agreeableness="50" conscientiousness="-1e30" extraversion="0.5" neuroticism="2" openness="-3"/>
        <mood p="-6.4e20" a="0.25" d="4"/>
        <relation with="Bo" numExp="3" intensity="2e26" totalIntensity="1e38" p="-9" a="0.5" d="1e10"/>
        <relation with="Cy" numExp="1" intensity="-4" totalIntensity="-4" p="0.1" a="0.2" d="0.3"/>
    </character>)");
    EmotionEngine engine;
    // Loading bounds each value. Personality and colour go into -1..1 and mood into plus or minus
    // kMoodLimit. Intensity goes up to kRelationLimit, total intensity up to 4 × kIntensityLimit,
    // and negative intensities become 0.
    ASSERT_TRUE(engine.loadCharacter(dir.path() / "odd.xml"));
    const Character& c = engine.character();
    EXPECT_EQ(c.personality, (Personality{0.5f, 1.0f, 1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(c.mood, (PadPoint{-kMoodLimit, 0.25f, kMoodLimit}));
    EXPECT_EQ(c.relations.at("Bo"), (Relation{3, 4 * kIntensityLimit, kRelationLimit, {-1.0f, 0.5f, 1.0f}}));
    EXPECT_EQ(c.relations.at("Cy"), (Relation{1, 0, 0, {0.1f, 0.2f, 0.3f}}));
    EXPECT_FALSE(testing::characterProblem(c));

    // Values set in memory by whoever plays the character are bounded as written.
    engine.TEST_character().mood = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -1e30f};
    engine.TEST_character().relations["Bo"].intensity = std::numeric_limits<float>::infinity();
    // Saving bounds non-finite values too: NaN becomes 0, infinity the upper limit and -1e30 the
    // lower one, as the reload below shows.
    ASSERT_TRUE(engine.saveCharacter());
    const auto problem = testing::characterFileProblem(dir.read("odd.xml"));
    EXPECT_FALSE(problem) << *problem;
    EmotionEngine again;
    ASSERT_TRUE(again.loadCharacter(dir.path() / "odd.xml"));
    EXPECT_EQ(again.character().mood, (PadPoint{0, kMoodLimit, -kMoodLimit}));
    EXPECT_EQ(again.character().relations.at("Bo").intensity, kRelationLimit);
}

TEST(RememberedName, ControlCharactersBecomeTheirPicturesAndOtherBytesLatin1) {
    struct Case {
        std::string raw;
        std::string remembered;
    } cases[] = {
        {"Bo", "Bo"},
        {"\xc3\x85sa \"&<>", "\xc3\x85sa \"&<>"},  // UTF-8 and markup stay (the writer escapes markup)
        {"A\rB",
         "A\xe2\x90\x8d"
         "B"},  // U+240D
        {std::string("\0\t\n\x1f", 4), "\xe2\x90\x80\xe2\x90\x89\xe2\x90\x8a\xe2\x90\x9f"},
        {"del\x7f", "del\xe2\x90\xa1"},                              // U+2421
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},                          // Latin-1
        {"\xff\x85", "\xc3\xbf\xc2\x85"},                            // Latin-1; U+0085 is a character XML holds
        {"\xef\xbf\xbe\xef\xbf\xbfx", "\xef\xbf\xbd\xef\xbf\xbdx"},  // non-characters
    };
    // Each raw name is mapped, and mapping the result again must leave it unchanged, so a name
    // that is saved and loaded keeps a single form.
    for (const Case& c : cases) {
        EXPECT_EQ(rememberedName(c.raw), c.remembered) << c.raw;
        EXPECT_EQ(rememberedName(c.remembered), c.remembered) << c.raw;
    }
}

TEST(SaveCharacter, AnyNameStaysWellFormedAndIsRecognisedAfterLoading) {
    // A hex escape runs on over following hex digits, so "\xc2\x85" and "C1" are separate literals
    // to keep C1 out of the escape. The NUL name needs its length given to the string constructor,
    // or it would end at the NUL.
    const std::string names[] = {"Car\riage",
                                 "Line\nfeed",
                                 "Tab\t",
                                 "\x01\x02\x1b[31m",
                                 "\x7f",
                                 "\xe9l\xe9ment",
                                 "\xff\xfe\xfd",
                                 "\xc2\x85"
                                 "C1",
                                 "\xef\xbf\xbf",
                                 " blank ",
                                 "a&b<c>\"d'",
                                 std::string("nul\0in", 6)};
    testing::TempDir dir;
    EmotionEngine engine;
    // The bot's own name holds a control byte, which comes back from loading in its remembered
    // form.
    engine.TEST_character().name = "Ma\x01ra";
    engine.TEST_character().path = (dir.path() / "mara.xml").string();
    for (std::size_t i = 0; i < std::size(names); ++i)
        engine.updateRelation(names[i], 0.1f * static_cast<float>(i + 1), emotionPoint(Joy));
    // Every raw name stays a key of its own; none is merged with another.
    ASSERT_EQ(engine.character().relations.size(), std::size(names));
    ASSERT_TRUE(engine.saveCharacter());
    EXPECT_TRUE(testing::wellFormedXml(dir.read("mara.xml"))) << dir.read("mara.xml");

    EmotionEngine again;
    ASSERT_TRUE(again.loadCharacter(dir.path() / "mara.xml"));
    EXPECT_EQ(again.character().name, "Ma\xe2\x90\x81ra");
    EXPECT_EQ(again.character().relations.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // relationFor is given the raw name and must find the relation that was stored under its
        // remembered form.
        const Relation& r = again.relationFor(names[i]);
        EXPECT_EQ(r.numExp, 1) << names[i];
        EXPECT_NEAR(r.intensity, 0.1f * static_cast<float>(i + 1), 1e-6) << names[i];
    }
    EXPECT_EQ(again.character().relations.size(), std::size(names)) << "a lookup created a new relation";
    // Saved again after loading, the file is the same: nothing drifts.
    const std::string first = dir.read("mara.xml");
    ASSERT_TRUE(again.saveCharacter());
    EXPECT_EQ(dir.read("mara.xml"), first);
}

// A file that holds more than its character (tinyxml2 takes a document with
// several roots) is played, but never rewritten: the rest would be lost.
TEST(SaveCharacter, AFileNotReadWholeIsNeverRewritten) {
    struct Case {
        const char* what;
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {"two characters", "<character name=\"A\"/>\n<character name=\"B\"/>\n", false},
        {"another element after the character", "<character name=\"A\"/><notes>kept</notes>", false},
        {"another element before it", "<notes/><character name=\"A\"/>", false},
        {"a declaration and a comment beside it", "<?xml version=\"1.0\"?><!-- a -->\n<character name=\"A\"/>\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        dir.write("a.xml", c.text);
        EmotionEngine engine;
        ASSERT_TRUE(engine.loadCharacter(dir.path() / "a.xml")) << "it is played all the same";
        EXPECT_EQ(engine.character().name, "A");
        // wholeFile is false when the file holds more elements than the character root; a
        // declaration or a comment does not count.
        EXPECT_EQ(engine.character().wholeFile, c.whole);
        // saveCharacter refuses exactly when the file was not read whole.
        EXPECT_EQ(engine.saveCharacter(), c.whole);
        if (!c.whole) {
            // A refused file still has its original text.
            EXPECT_EQ(dir.read("a.xml"), c.text);
        }
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a.xml"});
    }
}

// A bot killed during its save leaves "<file>.tmpXXXXXX" beside the file; the
// next bot to hold that character removes it, and nothing else: not another
// character's copy (its bot may be saving it now), not a file of another form.
TEST(SaveCharacter, StaleCopiesAreRemovedByTheNextHolder) {
    struct Case {
        const char* file;
        bool removed;
    };
    // Only Greta's copies with exactly six letters or digits after ".tmp" are removed. Five or
    // seven characters, a dash, a prefix before the name, another suffix, or Ilse's copy all stay.
    const Case cases[] = {
        {"Greta.xml.tmpAb12Cd", true},   {"Greta.xml.tmp000000", true},   {"Ilse.xml.tmpAb12Cd", false},
        {"Greta.xml.tmpAb12C", false},   {"Greta.xml.tmp-b12Cd", false},  {"Greta.xml.backup", false},
        {"Greta.xml.tmpAb12Cde", false}, {"xGreta.xml.tmpAb12Cd", false},
    };
    testing::TempDir dir;
    dir.write("bots/Greta.xml", characterXml("Greta"));
    dir.write("bots/Ilse.xml", characterXml("Ilse"));

    // While another holds the character, its copies stay: that bot may be saving.
    EmotionEngine other;
    ASSERT_TRUE(other.holdCharacterFile(dir.path() / "bots/Greta.xml"));
    // The copies are written after other took its hold, so they exist when engine tries to hold
    // the same file.
    for (const Case& c : cases) dir.write(fs::path("bots") / c.file, "<character name=\"Greta\"/>");
    EmotionEngine engine;
    // engine cannot hold the file while other does, and its failed attempt removes nothing.
    EXPECT_FALSE(engine.holdCharacterFile(dir.path() / "bots/Greta.xml"));
    for (const Case& c : cases) EXPECT_TRUE(fs::exists(dir.path() / "bots" / c.file)) << c.file;

    other.releaseCharacterFile();
    // After the release, the hold succeeds and removes the stale copies of Greta's file.
    ASSERT_TRUE(engine.holdCharacterFile(dir.path() / "bots/Greta.xml"));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.path() / "bots" / c.file), !c.removed) << c.file;

    // A save leaves no copy of its own behind.
    ASSERT_TRUE(engine.loadCharacter(dir.path() / "bots/Greta.xml"));
    const std::vector<std::string> before = filesIn(dir.path() / "bots");
    ASSERT_TRUE(engine.saveCharacter());
    // The listing after the save matches the one before, so the save's own copy is gone as well.
    EXPECT_EQ(filesIn(dir.path() / "bots"), before);
}

}  // namespace
}  // namespace tolvane::bot
