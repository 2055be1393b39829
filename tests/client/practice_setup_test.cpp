/*
 * Tests the helpers behind a practice game against bots: finding the server and bot programs,
 * finding the sample data, rewriting the config for a private port, and laying out one folder per
 * bot. Every test works inside a temporary directory. The fixture writes stub programs there and
 * sample data folders holding a config, a chat file and numbered character files under bots/.
 */
#include "practice_setup.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "rules.h"
#include "test_support.h"

namespace tolvane::testing {

using namespace tolvane::client;
namespace fs = std::filesystem;
namespace {

class PracticeSetupTest : public ::testing::Test {
protected:
    void program(const fs::path& relative, bool executable = true) {
        dir.write(relative, "#!/bin/sh\n");
        // Only the owner-execute bit is added, which is enough for the file to count as a program.
        if (executable) fs::permissions(dir.path() / relative, fs::perms::owner_exec, fs::perm_options::add);
    }
    // A sample data folder with `characters` character files.
    void data(const fs::path& relative, int characters) {
        // The shipped rules are read back by the config test: port 8080, at least 2 players, 4
        // start cards.
        dir.write(relative / "config.cfg", "Port 8080\nMinPlayers 2\nStartCards 4\n");
        dir.write(relative / "chat.xml", "<chat><chatChoice>Hi</chatChoice></chat>\n");
        for (int i = 0; i < characters; ++i)
            dir.write(relative / "bots" / ("c" + std::to_string(i) + ".xml"),
                      "<character name=\"C" + std::to_string(i) + "\"/>\n");
    }
    TempDir dir{"practice-setup"};
};

// A name is looked up beside the client first, then along the PATH string. The PATH skips
// "/nonexistent" and an empty entry, and there the bot is found only under its tolvane- name
// because the bot beside the client is not executable. An empty PATH finds nothing, and "client"
// exists nowhere.
TEST_F(PracticeSetupTest, ProgramsBesideTheClientComeFirstThenThePath) {
    program("build/bin/server");
    program("build/bin/bot", false);  // not executable: does not count
    program("usr/bin/tolvane-bot");
    program("opt/bin/tolvane-server");
    const fs::path bin = dir.path() / "build/bin";
    const std::string path =
        "/nonexistent::" + (dir.path() / "usr/bin").string() + ":" + (dir.path() / "opt/bin").string();
    struct Case {
        const char* name;
        std::string path;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"server", path, bin / "server"},
        {"bot", path, dir.path() / "usr/bin/tolvane-bot"},
        {"bot", "", std::nullopt},
        {"client", path, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(findProgram(bin, c.name, c.path), c.expected) << c.name << " " << c.path;

    program("prefix/bin/tolvane-server");  // an installed client finds its siblings by their installed names
    EXPECT_EQ(findProgram(dir.path() / "prefix/bin", "server", ""), dir.path() / "prefix/bin/tolvane-server");
}

// Data installed under prefix/share/tolvane beside bin wins over the given source folder, but only
// once it holds bots/; a missing source folder yields nullopt.
TEST_F(PracticeSetupTest, InstalledDataComesBeforeTheSourceData) {
    data("source/data", 2);
    const fs::path bin = dir.path() / "prefix/bin";
    EXPECT_EQ(findSampleData(bin, dir.path() / "source/data"), dir.path() / "source/data");
    EXPECT_EQ(findSampleData(bin, dir.path() / "nowhere"), std::nullopt);
    dir.write("prefix/share/tolvane/config.cfg", "Port 1\n");  // no bots/: not sample data
    EXPECT_EQ(findSampleData(bin, dir.path() / "source/data"), dir.path() / "source/data");
    data("prefix/share/tolvane", 1);
    EXPECT_EQ(findSampleData(bin, dir.path() / "source/data"), dir.path() / "prefix/share/tolvane");
}

TEST_F(PracticeSetupTest, ConfigurationKeepsTheShippedRulesOnItsOwnPort) {
    // Port 8080 becomes 40123 and MinPlayers 2 becomes 4, while StartCards 4 is kept.
    std::istringstream in(practiceConfig("Port 8080\nMinPlayers 2\nStartCards 4", 40123, 4));
    GameConfig config = defaultConfig();
    loadConfig(config, in);
    EXPECT_EQ(config.port, 40123);
    EXPECT_EQ(config.rules.minPlayers, 4);
    EXPECT_EQ(config.rules.startCards, 4);
}

TEST_F(PracticeSetupTest, EachBotGetsItsOwnFolderAndCharacter) {
    data("data", 8);
    const fs::path root = dir.path() / "game";
    // The arguments are the game folder, the data folder, the port, the number of bots (3) and the
    // seed (7); an empty string means success.
    ASSERT_EQ(preparePracticeFolders(root, dir.path() / "data", 40123, 3, 7), "");
    std::set<std::string> characters;
    for (int i = 1; i <= 3; ++i) {
        const fs::path bot = root / ("bot" + std::to_string(i));
        // Each bot is pointed at the server on the loopback address and the chosen port.
        EXPECT_EQ(dir.read(bot / "hosts.cfg"), "127.0.0.1:40123\n");
        EXPECT_TRUE(fs::exists(bot / "chat.xml"));
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(bot / "bots")) files.push_back(entry.path().filename());
        ASSERT_EQ(files.size(), 1u);
        characters.insert(files[0].string());
    }
    // Three bots drawn from eight characters get three different characters, and no fourth folder
    // is made.
    EXPECT_EQ(characters.size(), 3u);
    EXPECT_FALSE(fs::exists(root / "bot4"));
    GameConfig config = defaultConfig();
    loadConfig(config, root / "server" / "config.cfg");
    EXPECT_EQ(config.port, 40123);
    EXPECT_EQ(config.rules.minPlayers, 4);  // the person and three bots

    // The same seed draws the same characters; more bots than characters share them.
    EXPECT_EQ(practiceCharacters(dir.path() / "data", 3, 7), practiceCharacters(dir.path() / "data", 3, 7));
    data("few", 2);
    const auto shared = practiceCharacters(dir.path() / "few", 5, 1);
    ASSERT_EQ(shared.size(), 5u);
    // Five bots drawn from two characters must reuse them, so the five paths hold only two
    // distinct ones.
    EXPECT_EQ(std::set<fs::path>(shared.begin(), shared.end()).size(), 2u);
    // With no data folder the setup fails and returns a non-empty message.
    EXPECT_NE(preparePracticeFolders(dir.path() / "none", dir.path() / "missing", 1, 1, 1), "");
}

}  // namespace
}  // namespace tolvane::testing
